#pragma once

#include "core/base/DataClasses.h"
#include "core/ui/DVForm.h"
#include "platform/MessageBox.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// Result codes of the message dialogs; closing a dialog answers MsgDlgCancel.
enum : int { MsgDlgOk = 1, MsgDlgCancel = 2, MsgDlgYes = 3, MsgDlgNo = 4, MsgDlgRetry = 5 };

// What a message dialog asked, for the answerer of tests: the buttons as shown (own or
// default captions) with their result codes.
struct TMessageDlgRequest {
    QString text;
    QString caption;
    QStringList buttons;
    QList<int> results;
    MsgIcon icon = MsgIcon::None;
    bool withCheck = false;
};

struct TMessageDlgAnswer {
    int result = MsgDlgCancel;
    bool ticked = false;
};

// Tests answer the program's own dialogs instead of a person, as they answer the system
// message boxes (SetMessageBoxAnswerer); an empty answerer restores the real dialogs.
using MessageDlgAnswerer = std::function<TMessageDlgAnswer(const TMessageDlgRequest&)>;
void SetMessageDlgAnswerer(MessageDlgAnswerer answerer);

// The message dialog with the buttons it is given, laid out around its text and icon.
class TfmMessage : public TParentedForm {
    Q_OBJECT
public:
    // One button per result code (at most 15); a button without its own caption shows the
    // default caption of its code.
    TfmMessage(QWidget* owner, const QString& text, const QString& caption, const QStringList& captions,
               const QList<int>& results, MsgIcon icon, bool withCheck);

    static QString DefaultCaption(int result);
    bool Ticked() const;

    QLabel* imICO = nullptr;
    QLabel* laText = nullptr;
    QCheckBox* CheckBox = nullptr; // with the check box only
    QList<QPushButton*> Buttons;

public slots:
    // Closing the dialog answers "Отмена".
    void reject() override;
};

// The result code of the pressed button.
int ShowMessageDlg(QWidget* owner, const QString& text, const QString& caption, const QStringList& captions,
                   const QList<int>& results, MsgIcon icon);
// The same dialog with the check box "Не выводить в дальнейшем это сообщение."; its state
// is returned in ticked.
int ShowMessageDlgCheck(QWidget* owner, const QString& text, const QString& caption,
                        const QStringList& captions, const QList<int>& results, MsgIcon icon, bool& ticked);

// The notice that the private advert a record was made from has been removed.
class TfmDeleteOwnMessage : public TParentedForm {
    Q_OBJECT
public:
    enum : int { ResultConfirm = 6, ResultDeactivate = 7 };

    TfmDeleteOwnMessage(QWidget* owner, DataClass dataClass, int deleteType, qint64 id);

    // The texts of the notice for the kind of the data class (offer or demand).
    static QString NoticeText(DataClass dataClass);
    static QString ConfirmCaption(DataClass dataClass);
    static QString DeactivateCaption(DataClass dataClass);

    DataClass GetDataClass() const { return m_dataClass; }
    int DeleteType() const { return m_deleteType; }
    qint64 ObjectId() const { return m_id; }

    QLabel* laObject = nullptr;
    QLabel* laText = nullptr;
    QPushButton* btConfirm = nullptr;
    QPushButton* btDeactivate = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataClass m_dataClass;
    int m_kind;
    int m_deleteType;
    qint64 m_id;
    bool m_noteLoaded = false;
};

// 1 the record is confirmed, 2 it is to be taken off the market, 3 the dialog was cancelled.
int ShowDeleteOwnMessage(QWidget* owner, DataClass dataClass, int deleteType, qint64 id);
