#pragma once

#include "editing/contacts/EditForm.h"
#include "editing/contacts/NameParts.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

// Where the numbers of a phones text go in the new-client dialog.
struct TNewContactPhones {
    QString Work;
    QString Home;
    QString Mobile;
};

// Splits a phones text at ", " and uses its first 10 numbers: one longer than 14 characters goes to
// the first empty of mobile, work, home; a shorter one to the first empty of home, work, mobile; a
// number with all three filled is dropped.
TNewContactPhones SplitNewContactPhones(const QString& phones);

// "Новый клиент": a client attached to an offer or demand in a small dialog: the status on that side
// of the deal, the name and three phones. The name and the phones are looked up among the agency's
// clients, the name in the terrorist list.
class TfmNewContact : public TEditForm {
    Q_OBJECT
public:
    // sideCode: the reference attribute of the statuses of the side; statusId: the status to
    // start with; phones: numbers separated by ", ".
    TfmNewContact(QWidget* owner, int sideCode, qint64 statusId, const QString& phones);
    ~TfmNewContact() override;

    static QString Select();

    // The client chosen in a duplicate dialog (0: none).
    qint64 ExistingId() const { return m_existingId; }
    qint64 StatusId() const { return m_statusId; }
    const QString& StatusText() const { return m_statusText; }
    const TNameParts& NameParts() const { return m_name; }

    // The handlers of the dialog's controls.
    void edNameChange();
    void edNameExit();
    void btNameClick();
    void PhoneExit(QLineEdit* edit);
    void btOkClick();
    void btCancelClick();

    QComboBox* cbStatus = nullptr;
    QPushButton* btName = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edPHONE_WORK_1 = nullptr;
    QLineEdit* edPHONE_HOME_1 = nullptr;
    QLineEdit* edPHONE_MOBILE_1 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void AfterOpenNew() override;
    void AfterOpened() override;
    bool event(QEvent* event) override;

private:
    void installEvents();
    // The duplicate dialog's answer: an id is remembered and opened; it or -1 closes the dialog.
    bool handleDuplicate(qint64 answer);
    void checkPhonesOnce();
    void takeStatus();

    int m_sideCode;
    qint64 m_statusId;
    QString m_statusText;
    QString m_phones;
    TNameParts m_name;
    QString m_nameAs;
    bool m_nameModified = false;
    qint64 m_existingId = 0;
    bool m_closing = false;
    bool m_opened = false;
    bool m_activated = false;
    bool m_phonesChecked = false;
};

// The dialog, modal: the new client's id on "Добавить", else the id of an existing client chosen in
// a duplicate dialog, else 0. With an id, statusId and statusText are the status chosen (the one
// handed in for an existing client).
qint64 ShowNewContact(QWidget* owner, int sideCode, qint64& statusId, const QString& phones, QString& statusText);
