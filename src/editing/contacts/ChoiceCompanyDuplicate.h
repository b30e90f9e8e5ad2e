#pragma once

#include "editing/contacts/ChoiceDuplicate.h"

// "Выбор контакта": the agency's companies any of whose names equals any name of the new one.
// "Обновить" takes a company of the user's own.
class TfmChoiceCompanyDuplicate : public TfmChoiceDuplicate {
    Q_OBJECT
public:
    TfmChoiceCompanyDuplicate(QWidget* owner, const QString& fullName, const QString& shortName,
                              const QString& displayName, qint64 ownId);

protected:
    bool MayOpenFocused() override;
    QString DeniedText() const override;
};

// The dialog, modal: -1 closed or cancelled, 0 "Продолжить", else the company to open.
qint64 ChooseCompanyDuplicate(QWidget* owner, const QString& fullName, const QString& shortName,
                              const QString& displayName, qint64 ownId);
