#pragma once

// The side panel of the match window: the buttons "В работу", "Не подходит" and "Спам", the
// phones of the selected row's contact (a double click on a national number calls it through
// the cloud PBX and then asks how the call went) and the contact text.

#include "core/base/IdList.h"
#include "editing/phones/PhoneNumber.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TAutoMatchObject;
class TCloudPBX;

class TAutoMatchObjectEditor : public QObject {
    Q_OBJECT
public:
    // None of the controls is owned.
    TAutoMatchObjectEditor(QListWidget* phones, QPushButton* spam, QPushButton* notApplicable,
                           QPushButton* inWork, QWidget* buttonsPanel, QPlainTextEdit* contactMemo);

    // With a row the controls show its contact; without one they are empty and disabled.
    void SetRow(TAutoMatchObject* row);
    TAutoMatchObject* Row() const { return m_row; }
    void ShowButtons();
    void HideButtons();

    // A read-only window: the buttons stay disabled and a call asks nothing afterwards.
    bool ReadOnly = false;
    // The provider calls go through; nullptr: the program's (CloudPbx()).
    TCloudPBX* Pbx = nullptr;
    // Raised with the row that a button or the call dialog changed.
    std::function<void(TAutoMatchObject*)> OnRowChanged;

    // The ten-digit national numbers are the ones that can be called.
    static bool IsCallable(const TPhoneNumber& phone);
    // Places a call to the phone of the list's line; after a placed call in a window that
    // writes, the call-result dialog follows.
    void CallPhone(int line);
    // The call-result dialog; true when it changed the row (and raised OnRowChanged).
    bool AskCallResult();

private:
    void ButtonClicked(int what);
    void SetEnabled(bool on);

    QPointer<QListWidget> m_phones;
    QPointer<QPushButton> m_spam;
    QPointer<QPushButton> m_notApplicable;
    QPointer<QPushButton> m_inWork;
    QPointer<QWidget> m_buttonsPanel;
    QPointer<QPlainTextEdit> m_contactMemo;
    TIdList m_statusIds;
    QStringList m_statusNames;
    TIdList m_resultIds;
    QStringList m_resultNames;
    TAutoMatchObject* m_row = nullptr;
    TPhoneList m_phoneList{QStringLiteral(",")};
};
