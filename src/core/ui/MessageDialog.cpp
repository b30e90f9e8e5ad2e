/*
 * Shows modal message dialogs with up to fifteen result buttons and an optional check box, plus a
 * three-button notice for a record whose source advert was removed. Every entry point first copies
 * a process-wide answerer function; if one is set, it receives a TMessageDlgRequest describing the
 * dialog, and its answer is returned without any window appearing. Otherwise TfmMessage lays out
 * icon, text, check box and centred buttons by hand, and each button ends the dialog with its own
 * result code. ShowDeleteOwnMessage then maps the notice's result onto 1, 2 or 3.
 */
#include "core/ui/MessageDialog.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the answerer's request and the dialog keep only the first fifteen result codes; later codes
// and captions are dropped.
constexpr int kMaxButtons = 15;
const QString kDontShowAgain = QStringLiteral("Не выводить в дальнейшем это сообщение.");

// The mutex guards only setting and copying the answerer. currentAnswerer returns a copy, so the
// answerer runs without the lock held.
QMutex answererMutex;
MessageDlgAnswerer& answerer() {
    static MessageDlgAnswerer a;
    return a;
}

MessageDlgAnswerer currentAnswerer() {
    QMutexLocker lock(&answererMutex);
    return answerer();
}

// The captions shown: a button's own, else the default of its result code.
QStringList effectiveCaptions(const QStringList& captions, const QList<int>& results) {
    QStringList shown;
    // Captions past the results are ignored. A missing or empty caption takes its code's default:
    // captions {"", "Save"} with results {MsgDlgYes, MsgDlgNo, MsgDlgCancel} show "Да", "Save",
    // "Отмена".
    for (qsizetype i = 0; i < std::min<qsizetype>(results.size(), kMaxButtons); ++i) {
        const QString own = captions.value(i);
        shown << (own.isEmpty() ? TfmMessage::DefaultCaption(results[i]) : own);
    }
    return shown;
}

QStyle::StandardPixmap standardIcon(MsgIcon icon) {
    // An icon value with no case here maps to SP_CustomBase.
    switch (icon) {
    case MsgIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case MsgIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_CustomBase;
    }
}

int runMessageDlg(QWidget* owner, const QString& text, const QString& caption, const QStringList& captions,
                  const QList<int>& results, MsgIcon icon, bool withCheck, bool* ticked) {
    // With an answerer set, no window is made and owner is not used. The answer's ticked flag is
    // passed on only when the caller gave a place for it.
    if (MessageDlgAnswerer a = currentAnswerer()) {
        const QList<int> codes = results.mid(0, kMaxButtons);
        const TMessageDlgAnswer answer =
            a(TMessageDlgRequest{text, caption, effectiveCaptions(captions, codes), codes, icon, withCheck});
        if (ticked)
            *ticked = answer.ticked;
        return answer.result;
    }
    TfmMessage dialog(owner, text, caption, captions, results, icon, withCheck);
    // exec returns the code given to done(). Escape or closing the window goes through reject,
    // which gives MsgDlgCancel.
    const int result = dialog.exec();
    if (ticked)
        *ticked = dialog.Ticked();
    return result;
}

} // namespace

// Setting an answerer that tests false brings back real dialogs, because runMessageDlg then fails
// its test on the copy.
void SetMessageDlgAnswerer(MessageDlgAnswerer a) {
    QMutexLocker lock(&answererMutex);
    answerer() = std::move(a);
}

// --- TfmMessage ----------------------------------------------------------------------

QString TfmMessage::DefaultCaption(int result) {
    // A code outside these five gives an empty caption, so its button shows no text unless the
    // caller supplies one.
    switch (result) {
    case MsgDlgOk:
        return QStringLiteral("OK");
    case MsgDlgCancel:
        return QStringLiteral("Отмена");
    case MsgDlgYes:
        return QStringLiteral("Да");
    case MsgDlgNo:
        return QStringLiteral("Нет");
    case MsgDlgRetry:
        return QStringLiteral("Повтор");
    default:
        return {};
    }
}

TfmMessage::TfmMessage(QWidget* owner, const QString& text, const QString& caption,
                       const QStringList& captions, const QList<int>& results, MsgIcon icon, bool withCheck)
    : TParentedForm(owner) {
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
    setWindowTitle(caption);
    const QFontMetrics fm(font());
    // u is the scaled spacing unit that every margin and gap below is measured in.
    const int u = ScaleValue(10);

    imICO = new QLabel(this);
    imICO->setObjectName(QStringLiteral("imICO"));
    QSize iconSize(0, 0);
    // With MsgIcon::None, or a null pixmap, iconSize stays 0×0. The icon label is then hidden, and
    // the text starts at 3u from the left.
    if (icon != MsgIcon::None) {
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QPixmap pixmap = style()->standardIcon(standardIcon(icon), nullptr, this).pixmap(side, side);
        if (!pixmap.isNull()) {
            imICO->setPixmap(pixmap);
            iconSize = pixmap.deviceIndependentSize().toSize();
        }
    }
    imICO->setGeometry(u, u, iconSize.width(), iconSize.height());
    imICO->setVisible(!iconSize.isEmpty());

    laText = new QLabel(this);
    laText->setObjectName(QStringLiteral("laText"));
    laText->setTextFormat(Qt::PlainText);
    laText->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The size hint is taken before word wrap is on, so it is the width of the text's longest
    // unbroken line. Only when that exceeds the scaled 550 is the label narrowed to 550 and given
    // the height of its wrapped lines.
    QSize labelSize = laText->sizeHint();
    laText->setWordWrap(true);
    const int maxWidth = ScaleValue(550);
    if (labelSize.width() > maxWidth)
        labelSize = QSize(maxWidth, laText->heightForWidth(maxWidth));
    // Text shorter than the icon is centred against it: an icon 32 high and text 16 high put the
    // text at 8 + u.
    laText->setGeometry(iconSize.width() + 3 * u,
                        std::max(0, (iconSize.height() - labelSize.height()) / 2) + u, labelSize.width(),
                        labelSize.height());

    int contentWidth = iconSize.width() + u + labelSize.width();
    // y is the top of the row under the taller of icon and text, after a gap of u.
    int y = std::max(iconSize.height(), labelSize.height()) + 2 * u;
    if (withCheck) {
        CheckBox = new QCheckBox(kDontShowAgain, this);
        // The design's width, or what the style's box and its text take.
        const int width = std::max(ScaleValue(20) + fm.horizontalAdvance(kDontShowAgain), CheckBox->sizeHint().width());
        const int height = CheckBox->sizeHint().height();
        CheckBox->setGeometry(u, y, width, height);
        y += u + height;
        contentWidth = std::max(contentWidth, width);
    }
    y += u;

    const QStringList shown = effectiveCaptions(captions, results);
    int buttonsWidth = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto* button = new QPushButton(shown[i], this);
        const int code = results[i];
        button->setProperty("resultCode", code);
        // Each button is at least the scaled 75 wide. Its x is set once the total width is known.
        button->setGeometry(0, y,
                            std::max({ScaleValue(75), fm.horizontalAdvance(shown[i]) + 2 * u,
                                      button->sizeHint().width()}),
                            ScaleValue(25));
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        buttonsWidth += button->width();
        Buttons << button;
    }
    if (!Buttons.isEmpty())
        buttonsWidth += u * int(Buttons.size() - 1);

    // With u = 10, two buttons 75 wide give buttonsWidth 160. If the content is 300 wide, the
    // client is 340 and the first button starts at (340 - 160) / 2 = 90.
    const int clientWidth = std::max(buttonsWidth, contentWidth) + 4 * u;
    // The height is the scaled button height plus the rows above it and a bottom margin of u.
    setFixedSize(clientWidth, ScaleValue(25) + y + u);
    int left = (clientWidth - buttonsWidth) / 2;
    for (QPushButton* button : std::as_const(Buttons)) {
        button->move(left, y);
        left += button->width() + u;
    }
    // The first button gets the focus, so Enter picks it.
    if (!Buttons.isEmpty())
        Buttons.first()->setFocus();
}

bool TfmMessage::Ticked() const {
    // False when the dialog was made without a check box.
    return CheckBox && CheckBox->isChecked();
}

void TfmMessage::reject() {
    done(MsgDlgCancel);
}

int ShowMessageDlg(QWidget* owner, const QString& text, const QString& caption, const QStringList& captions,
                   const QList<int>& results, MsgIcon icon) {
    // No check box is asked for here, and no ticked result is reported.
    return runMessageDlg(owner, text, caption, captions, results, icon, false, nullptr);
}

int ShowMessageDlgCheck(QWidget* owner, const QString& text, const QString& caption,
                        const QStringList& captions, const QList<int>& results, MsgIcon icon, bool& ticked) {
    // ticked is written on both paths: from the answerer's answer or from the dialog's check box.
    return runMessageDlg(owner, text, caption, captions, results, icon, true, &ticked);
}

// --- TfmDeleteOwnMessage -------------------------------------------------------------

namespace {

QString recordWord(DataClass dataClass) {
    return IsOfferDataClass(dataClass) ? QStringLiteral("предложение") : QStringLiteral("заявку");
}

} // namespace

QString TfmDeleteOwnMessage::NoticeText(DataClass dataClass) {
    return QStringLiteral("Объявление, из которого ") +
           (IsOfferDataClass(dataClass) ? QStringLiteral("был создан этот объект")
                               : QStringLiteral("была создана эта заявка")) +
           QStringLiteral(" убрано оператором из базы данных частных объявлений.");
}

QString TfmDeleteOwnMessage::ConfirmCaption(DataClass dataClass) {
    return QStringLiteral("Подтвердить ") + recordWord(dataClass);
}

QString TfmDeleteOwnMessage::DeactivateCaption(DataClass dataClass) {
    return QStringLiteral("Снять ") + recordWord(dataClass);
}

TfmDeleteOwnMessage::TfmDeleteOwnMessage(QWidget* owner, DataClass dataClass, int deleteType, qint64 id)
    : TParentedForm(owner), m_dataClass(dataClass), m_kind(GetDataClassKind(dataClass)),
      m_deleteType(deleteType), m_id(id) {
    setObjectName(QStringLiteral("fmDeleteOwnMessage"));
    setWindowTitle(QStringLiteral("Информация"));

    laObject = new QLabel(this);
    laObject->setObjectName(QStringLiteral("laObject"));
    laObject->setTextFormat(Qt::PlainText);
    laObject->setWordWrap(true);
    QFont bold = laObject->font();
    bold.setBold(true);
    laObject->setFont(bold);
    // The filter catches a double click on the record's note and opens the record.
    laObject->installEventFilter(this);

    laText = new QLabel(NoticeText(dataClass), this);
    laText->setObjectName(QStringLiteral("laText"));
    laText->setWordWrap(true);
    laText->setMinimumWidth(ScaleValue(400));

    btConfirm = new QPushButton(ConfirmCaption(dataClass), this);
    btConfirm->setObjectName(QStringLiteral("btConfirm"));
    btConfirm->setDefault(true);
    btDeactivate = new QPushButton(DeactivateCaption(dataClass), this);
    btDeactivate->setObjectName(QStringLiteral("btDeactivate"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btConfirm, &QPushButton::clicked, this, [this] { done(ResultConfirm); });
    connect(btDeactivate, &QPushButton::clicked, this, [this] { done(ResultDeactivate); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(MsgDlgCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btConfirm);
    buttons->addWidget(btDeactivate);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laObject);
    layout->addWidget(laText);
    layout->addLayout(buttons);
    // The fixed-size constraint keeps the dialog at its layout's size hint, so the note's length
    // sets the height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmDeleteOwnMessage::showEvent(QShowEvent* event) {
    // The note is read from the database on the first showing only. If that read throws, the error
    // is logged and the label stays empty. With no TDM instance, nothing is read.
    if (!m_noteLoaded) {
        m_noteLoaded = true;
        if (TDM* dm = TDM::instance()) {
            try {
                laObject->setText(dm->GetObjectNote(m_dataClass, m_id));
            } catch (const std::exception& e) {
                WriteErrorLog(QString(), &e, true);
            }
        }
    }
    TParentedForm::showEvent(event);
}

bool TfmDeleteOwnMessage::eventFilter(QObject* watched, QEvent* event) {
    // A double click is consumed even when there is no form manager to open the record.
    if (watched == laObject && event->type() == QEvent::MouseButtonDblClick) {
        if (TFormManager* manager = TFormManager::instance())
            manager->OpenEditForm(nullptr, m_dataClass, m_id, false);
        return true;
    }
    return TParentedForm::eventFilter(watched, event);
}

int ShowDeleteOwnMessage(QWidget* owner, DataClass dataClass, int deleteType, qint64 id) {
    int result = MsgDlgCancel;
    if (MessageDlgAnswerer a = currentAnswerer()) {
        // The answerer is given the notice text, the three captions and codes, no icon and no
        // check box.
        result =
            a(TMessageDlgRequest{
                  TfmDeleteOwnMessage::NoticeText(dataClass),
                  QStringLiteral("Информация"),
                  {TfmDeleteOwnMessage::ConfirmCaption(dataClass),
                   TfmDeleteOwnMessage::DeactivateCaption(dataClass), QStringLiteral("Отмена")},
                  {TfmDeleteOwnMessage::ResultConfirm, TfmDeleteOwnMessage::ResultDeactivate, MsgDlgCancel},
                  MsgIcon::None,
                  false})
                .result;
    } else {
        TfmDeleteOwnMessage dialog(owner, dataClass, deleteType, id);
        result = dialog.exec();
    }
    // ResultConfirm gives 1 and ResultDeactivate gives 2. Cancel, closing the window or any other
    // code an answerer returns all give 3.
    if (result == TfmDeleteOwnMessage::ResultConfirm)
        return 1;
    return result == TfmDeleteOwnMessage::ResultDeactivate ? 2 : 3;
}
