/*
 * Shows the progress of a long operation either in its own progress window or in a status bar. The
 * form viewer creates a simple or two-level progress form on Show and passes start, position,
 * caption and text on to it, doing nothing while no form exists. The status bar viewer adds a text
 * label and a 0..100 gauge to the bar when it is shown and removes them when it is detached. Its
 * MessageBox shows an icon with a time-stamped tooltip instead of a dialog and always answers 0.
 * In both viewers, Show has to come first for the other calls to show anything.
 */
#include "sync/ProgressViewer.h"

#include "core/base/FormatSettings.h"
#include "core/data/Pictures.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgressForm.h"
#include "platform/Exceptions.h"
#include "sync/WebTransferProgress.h"

#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <cmath>

// The pictures live in a static library: they are registered before the first use (outside
// any namespace, as the resource's function is global).
static void initResources() {
    Q_INIT_RESOURCE(sync);
}

namespace {

int scaled(const QWidget* w, int n) {
    // Scales by the widget's logical DPI against 96, so at 144 DPI scaled(w, 200) = lround(200 *
    // 1.5) = 300. A null widget returns n unchanged.
    return int(std::lround(n * (w ? w->logicalDpiX() / 96.0 : 1.0)));
}

QPixmap resourcePicture(const QString& name) {
    initResources();
    try {
        // A picture that fails to load gives an empty pixmap instead of an exception.
        return QPixmap::fromImage(LoadResourceBitmap(name));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// --- TProgressViewerForm --------------------------------------------------------------------

TProgressViewerForm::TProgressViewerForm() : TProgressViewer(KindWindow) {}

TProgressViewerForm::~TProgressViewerForm() {
    delete m_form.data();
}

bool TProgressViewerForm::IsCancelled() const {
    // With no form there is no cancel button to press, so the answer is false.
    return m_form && m_form->CancelPressed();
}

void TProgressViewerForm::Show(QWidget* owner, bool twoLevels) {
    // The first call needs a top-level window as owner. On later calls, an owner that is not a
    // window keeps the previous owner instead of throwing.
    const bool isForm = owner && owner->isWindow();
    if (!m_owner && !isForm)
        throw EInvalidArgument(QStringLiteral("Can't show ProgressForm with not TForm owner."));
    if (!m_owner || isForm)
        m_owner = owner;
    // A form of the other kind is deleted so that the block below creates one of the requested
    // kind.
    if (twoLevels != m_twoLevels && m_form)
        delete m_form.data();
    m_twoLevels = twoLevels;
    if (!m_form) {
        if (twoLevels)
            m_form = new TProgressFormTwoLevels(m_owner);
        else
            m_form = new TProgressFormSimple(m_owner);
        // The form is shown only when it is created; later Show calls reuse it as it is.
        m_form->show();
    }
}

void TProgressViewerForm::Start(const TProgress& progress) {
    if (m_form)
        m_form->ApplyStart(progress);
}

void TProgressViewerForm::Position(const TProgress& progress) {
    if (m_form)
        m_form->ShowProgress(progress);
}

void TProgressViewerForm::SetCaption(const QString& text) {
    if (m_form)
        m_form->SetCaption(text);
}

void TProgressViewerForm::SetText(const QString& text) {
    if (m_form)
        m_form->SetOperationText(text);
}

int TProgressViewerForm::MessageBox(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                                    const QList<int>& buttonResults, int icon) {
    // The message box is parented to the progress form while it exists, otherwise to the owner.
    QWidget* owner = m_form ? static_cast<QWidget*>(m_form.data()) : m_owner.data();
    return ShowMessageDlg(owner, text, caption, buttonCaptions, buttonResults, MessageIconOf(icon));
}

// --- TProgressViewerStatusbar ---------------------------------------------------------------

TProgressViewerStatusbar::TProgressViewerStatusbar() : TProgressViewer(KindStatusBar) {
    // The order of loading fixes the indices that IconPicture returns: 0 INFORMATION, 1 ERROR, 2
    // QUESTION, 3 WARNING.
    m_pictures = {resourcePicture(QStringLiteral("INFORMATION")), resourcePicture(QStringLiteral("ERROR")),
                  resourcePicture(QStringLiteral("QUESTION")), resourcePicture(QStringLiteral("WARNING"))};
}

TProgressViewerStatusbar::~TProgressViewerStatusbar() {
    detach();
}

void TProgressViewerStatusbar::Show(QWidget* owner, bool twoLevels) {
    // Takes either a status bar itself or the status bar of a main window; anything else throws.
    auto* bar = qobject_cast<QStatusBar*>(owner);
    if (!bar)
        if (auto* window = qobject_cast<QMainWindow*>(owner))
            bar = window->statusBar();
    if (!bar)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    // Moving to a different bar first removes and deletes the widgets from the old one, so build
    // then adds fresh ones to the new bar.
    if (m_bar && m_bar != bar)
        detach();
    m_twoLevels = twoLevels;
    m_bar = bar;
    m_owner = bar;
    // The gauge marks whether the widgets already exist; detach deletes it, and that leads to a
    // rebuild.
    if (!m_gauge)
        build();
}

void TProgressViewerStatusbar::build() {
    m_label = new QLabel(m_bar);
    m_label->setObjectName(QStringLiteral("BGProgressText"));
    m_label->setFixedWidth(scaled(m_bar, 200));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bar->addPermanentWidget(m_label);

    m_gauge = new QProgressBar(m_bar);
    m_gauge->setObjectName(QStringLiteral("BGProgressGauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setFixedHeight(scaled(m_bar, 21));
    m_gauge->setFixedWidth(scaled(m_bar, 150));
    m_bar->addPermanentWidget(m_gauge);

    // The icon label is not created here, only looked up by name among the bar's children. If none
    // is found, MessageBox and Start leave it alone.
    m_icon = m_bar->findChild<QLabel*>(QStringLiteral("BGProgressIcon"));
}

void TProgressViewerStatusbar::detach() {
    if (m_bar) {
        if (m_label)
            m_bar->removeWidget(m_label);
        if (m_gauge)
            m_bar->removeWidget(m_gauge);
    }
    delete m_label.data();
    delete m_gauge.data();
    // The icon label is only forgotten, not deleted, since it belongs to the bar.
    m_icon = nullptr;
    m_bar = nullptr;
    m_owner = nullptr;
}

void TProgressViewerStatusbar::Start(const TProgress& progress) {
    SetCaption(progress.Caption());
    SetText(progress.Text());
    Position(progress);
    // Hides the icon of an earlier message when a new operation starts.
    if (m_icon)
        m_icon->hide();
}

void TProgressViewerStatusbar::Position(const TProgress& progress) {
    if (m_gauge)
        m_gauge->setValue(progress.GetPercents()[0]);
}

void TProgressViewerStatusbar::SetCaption(const QString& text) {
    showLabelText(text);
    // The caption is kept for MessageBox's tooltip. SetText writes to the same label, so a later
    // text replaces the caption on screen.
    m_caption = text;
}

void TProgressViewerStatusbar::SetText(const QString& text) {
    showLabelText(text);
}

void TProgressViewerStatusbar::showLabelText(const QString& text) {
    if (!m_label)
        return;
    // The label keeps its width: a long text ends in an ellipsis, whole in the tooltip.
    const int room = m_label->width() - 2 * m_label->margin() - m_label->contentsMargins().left() -
                     m_label->contentsMargins().right();
    // For example, a 200-pixel label with no margins gives 200 pixels of room for the shortened
    // text.
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideRight, room));
    m_label->setToolTip(text);
}

const QPixmap& TProgressViewerStatusbar::IconPicture(int icon) const {
    switch (icon) {
    // 32513 selects the ERROR picture, 32514 QUESTION and 32515 WARNING; any other code selects
    // INFORMATION.
    case 32513:
        return m_pictures[1];
    case 32514:
        return m_pictures[2];
    case 32515:
        return m_pictures[3];
    default:
        return m_pictures[0];
    }
}

int TProgressViewerStatusbar::MessageBox(const QString& text, const QString&, const QStringList&, const QList<int>&,
                                         int icon) {
    // The buttons are ignored, and the answer is 0 whether or not an icon was shown.
    if (!m_icon)
        return 0;
    const TFormatSettings& f = SystemFormatSettings();
    m_icon->setPixmap(IconPicture(icon));
    // The tooltip reads: date and time in the system short date and long time formats, ": ", the
    // last caption, " - ", then the message text.
    m_icon->setToolTip(QDateTime::currentDateTime().toString(f.shortDateFormat + u' ' + f.longTimeFormat) +
                       QStringLiteral(": ") + m_caption + QStringLiteral(" - ") + text);
    m_icon->show();
    return 0;
}
