#pragma once

#include "framework/list/ViewForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The select of the phone search: the records that carry the number (:PHONE, in the stored
// form) and the objects linked to a client that carries it, with the description for the user
// (:DBUSER_ID) and the record's agent.
extern const char* const kSearchPhoneSql;

// "Проверить номер телефона": every record that has the number (clients, companies, offers,
// demands, private adverts) and every object of a client that has it, with its agent's name,
// phone and e-mail.
class TfmSearchPhone : public TViewForm {
    Q_OBJECT
public:
    explicit TfmSearchPhone(QWidget* owner);

    // "Проверить" (and Enter in the edit): the records of the number as entered; the error box
    // when the list fails.
    void Search();
    // The double click on a row: the record's edit window (or its card), for the kinds of
    // records that have one; not for a client without a description.
    void OpenFocused();
    // The number searched last, in the stored form.
    const QString& SearchedPhone() const { return m_phone; }

    QLabel* laPhone;
    QLineEdit* edPhone;
    QPushButton* btSearch;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The description takes what the other columns leave of the grid's width.
    void fitDescription();

    QString m_phone;
    bool m_shown = false;
};

// Shows the window modally over the owner's window with the text in its edit; a text that is
// not empty is searched at once.
void ShowSearchPhone(QWidget* owner, const QString& phone);
