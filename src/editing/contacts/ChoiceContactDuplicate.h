#pragma once

#include "editing/contacts/ChoiceDuplicate.h"

// What the clients' duplicate dialog looks for.
enum TContactDuplicateKind : quint8 {
    cdByName = 0,  // texts: surname, first name, patronymic
    cdByPhone = 1, // text: the phone as typed
};

// "Выбор клиента": the agency's clients with the name or the phone of the new one. "Обновить"
// takes a client of the user's own whose rights are not being passed on.
class TfmChoiceContactDuplicate : public TfmChoiceDuplicate {
    Q_OBJECT
public:
    TfmChoiceContactDuplicate(QWidget* owner, quint8 kind, const QStringList& texts, qint64 ownId);

protected:
    bool MayOpenFocused() override;
    QString DeniedText() const override;
};

// The dialog, modal: -1 closed or cancelled, 0 "Продолжить", else the client to open.
qint64 ChooseContactDuplicate(QWidget* owner, quint8 kind, const QStringList& texts, qint64 ownId);
