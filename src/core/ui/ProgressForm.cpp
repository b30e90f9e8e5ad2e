/*
 * Builds the windows of a long operation: a base that follows a TProgress through its Changed
 * signal, and two layouts of it, one bar with an output pane, or a step counter with two bars.
 * Each update sets a widget and then calls ProcessPendingEvents, which repaints and runs the event
 * loop once, so the window stays live while the work holds the main thread. A click on cancel only
 * sets a flag. ProgressChanged passes that flag on to the progress after the event it shows, so
 * the cancel takes effect at the operation's next report. Follow runs in the derived constructors
 * once their widgets exist, because ApplyStart reaches the overridden ShowProgress and
 * SetOperationText.
 */
#include "core/ui/ProgressForm.h"

#include "core/base/CoreServices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The button's caption until ShowCancel is given a non-empty one.
const QString kCancelCaption = QStringLiteral("Отмена");

// Bars show a percentage from 0 to 100 with no text. Their fixed height keeps the layout from
// stretching them when the window grows.
QProgressBar* makeBar(QWidget* parent, const QString& name, int height) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}

QLabel* makeLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A long text is cut at the window's edge instead of widening the window.
    label->setMinimumWidth(1);
    return label;
}

// Text size and minimum width follow the DPI factor: at 1.5, 15 × 1.5 = 22.5 rounds to 23 pixels
// and 97 × 1.5 = 145.5 rounds to 146. With autoDefault off, the button does not become the default
// button when it takes the focus.
QPushButton* makeCancel(QWidget* parent, double scale) {
    auto* button = new QPushButton(kCancelCaption, parent);
    button->setObjectName(QStringLiteral("btCancel"));
    QFont f = button->font();
    f.setPixelSize(int(std::lround(15 * scale)));
    button->setFont(f);
    button->setMinimumWidth(int(std::lround(97 * scale)));
    button->setAutoDefault(false);
    return button;
}

// Margins of 8 and the button row, which goes with its button: the row and the gap above it
// make the 32 pixels the window loses when the button hides.
QVBoxLayout* makeLayout(TParentedForm* form) {
    // Margins and spacing scale with the form: 8 and 7 pixels at factor 1.
    auto* layout = new QVBoxLayout(form);
    const int m = form->ScaleValue(8);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(form->ScaleValue(7));
    return layout;
}

// The stretch ahead of the button pushes it to the row's right edge.
void addButtonRow(QVBoxLayout* layout, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
}

} // namespace

TProgressForm::TProgressForm(QWidget* owner) : TParentedForm(owner) {
    // Blocks its owner's window only; without one the whole program.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // The title bar keeps its caption but loses the close, help and minimise/maximise buttons, so
    // the window has no close control of its own.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMinMaxButtonsHint);
}

TProgressForm::~TProgressForm() {
    // The owner was blocked while the work ran: it takes the focus back.
    hide();
    QWidget* owner = parentWidget();
    if (owner && owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
}

void TProgressForm::SetCancelButton(QPushButton* button) {
    // The button is not owned here. The lambda's context is this form, so the connection ends with
    // the form.
    m_cancelButton = button;
    connect(button, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TProgressForm::CancelClick() {
    // Only recorded. ProgressChanged hands it to the progress at the next event.
    m_cancelPressed = true;
}

void TProgressForm::SetCaption(const QString& text) {
    setWindowTitle(text);
    // Processes events so the new title appears at once rather than at the next return to the
    // event loop.
    ProcessPendingEvents();
}

void TProgressForm::ProcessPendingEvents() {
    // The repaint is forced because the work gives the loop no turn to paint. A hidden window
    // skips it.
    if (isVisible())
        repaint();
    // Lets clicks and Escape reach the cancel button while the work runs.
    QCoreApplication::processEvents();
}

void TProgressForm::ShowCancel(bool visible, const QString& caption) {
    if (!m_cancelButton)
        return;
    if (!caption.isEmpty())
        m_cancelButton->setText(caption);
    // isVisibleTo reads the button's own state even before the window is shown, so a repeated call
    // does not resize the window a second time.
    if (m_cancelButton->isVisibleTo(this) == visible)
        return;
    // The new height is computed from the current one: at factor 1, hiding the button from a
    // 137-pixel window gives 105.
    const int target = height() + (visible ? ScaleValue(32) : -ScaleValue(32));
    m_cancelButton->setVisible(visible);
    int wanted = target;
    if (layout()) {
        // Activates the layout so that its size hint already counts the button's new visibility.
        layout()->activate();
        // Never below what the content asks for, whatever the style's button height.
        wanted = qMax(target, layout()->sizeHint().height());
    }
    resize(width(), wanted);
}

void TProgressForm::ApplyStart(const TProgress& progress) {
    // The button comes first, so the resize happens before the texts and bars are filled in.
    ShowCancel(progress.CanCancel(), progress.CancelCaption());
    SetCaption(progress.Caption());
    SetOperationText(progress.Text());
    ShowProgress(progress);
}

void TProgressForm::ProgressChanged(TProgressChangeKind kind, TProgress& progress) {
    switch (kind) {
    case pcStart:
        ApplyStart(progress);
        break;
    case pcCaption:
        SetCaption(progress.Caption());
        break;
    case pcText:
        SetOperationText(progress.Text());
        break;
    case pcPosition:
        ShowProgress(progress);
        break;
    }
    // Checked after every event, so a click that arrived during this update's event processing
    // cancels the run.
    if (m_cancelPressed)
        progress.Cancel();
}

void TProgressForm::Follow(TProgress& progress) {
    // The connection's context is this form, so the events stop reaching it once it is destroyed.
    connect(&progress, &TProgress::Changed, this,
            [this, &progress](TProgressChangeKind kind) { ProgressChanged(kind, progress); });
    ApplyStart(progress);
}

void TProgressForm::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // The work starts right after the window is shown, without returning to the event loop:
    // let the window system map it first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The window goes with its operation; the cancel button is the one way to stop it.
void TProgressForm::closeEvent(QCloseEvent* event) {
    // Spontaneous closes, those sent by the window system, are ignored. A close() from code passes
    // on to the base.
    if (event->spontaneous())
        event->ignore();
    else
        TParentedForm::closeEvent(event);
}

void TProgressForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        TParentedForm::keyPressEvent(event);
        return;
    }
    // Escape acts as a click on cancel only while the button shows. Otherwise it is swallowed and
    // never reaches the base handler.
    if (m_cancelButton && m_cancelButton->isVisible())
        m_cancelButton->click();
}

TProgressFormSimple::TProgressFormSimple(QWidget* owner) : TProgressForm(owner) {
    setObjectName(QStringLiteral("fmProgressSimple"));
    laOperation = makeLabel(this, QStringLiteral("laOperation"));
    ProgressBar = makeBar(this, QStringLiteral("ProgressBar"), ScaleValue(20));
    btCancel = makeCancel(this, ScaleFactor());
    mmLines = new QPlainTextEdit(this);
    mmLines->setObjectName(QStringLiteral("mmLines"));
    mmLines->setReadOnly(true);
    // Once 1000 lines are reached, the oldest lines are dropped.
    mmLines->setMaximumBlockCount(1000);
    mmLines->hide();

    QVBoxLayout* layout = makeLayout(this);
    layout->addWidget(laOperation);
    layout->addWidget(ProgressBar);
    // The stretch factor of 1 gives the output pane all the extra height once it shows.
    layout->addWidget(mmLines, 1);
    addButtonRow(layout, btCancel);
    SetCancelButton(btCancel);
    layout->activate();
    // 657 scaled pixels wide, and at least 89 high or the layout's hint if that is larger.
    resize(ScaleValue(657), qMax(ScaleValue(89), sizeHint().height()));
}

TProgressFormSimple::TProgressFormSimple(QWidget* owner, TProgress& progress) : TProgressFormSimple(owner) {
    // Connected before Follow, so that no line is missed once the window is following the
    // progress.
    connect(&progress, &TProgress::LineAdded, this, &TProgressFormSimple::AddLine);
    Follow(progress);
}

void TProgressFormSimple::Register() {
    TCoreServices core = CoreServices();
    // Only this member is replaced in the copy; the others are written back unchanged.
    core.CreateProgressForm = [](QWidget* owner, TProgress& progress) {
        return new TProgressFormSimple(owner, progress);
    };
    SetCoreServices(std::move(core));
}

void TProgressFormSimple::ShowProgress(const TProgress& progress) {
    // Only the first level's percentage is shown here, clamped to the bar's range.
    ProgressBar->setValue(qBound(0, progress.GetPercents()[0], 100));
    ProcessPendingEvents();
}

void TProgressFormSimple::SetOperationText(const QString& text) {
    laOperation->setText(text);
    ProcessPendingEvents();
}

// The output of a service run opens below the bar with its first line.
void TProgressFormSimple::AddLine(const QString& line) {
    if (!mmLines->isVisibleTo(this)) {
        mmLines->show();
        // Grows the window by 200 scaled pixels once, on the first line.
        resize(width(), height() + ScaleValue(200));
    }
    mmLines->appendPlainText(line);
    ProcessPendingEvents();
}

TProgressFormTwoLevels::TProgressFormTwoLevels(QWidget* owner) : TProgressForm(owner) {
    setObjectName(QStringLiteral("fmProgressTwoLevels"));
    laOperationsCounter = makeLabel(this, QStringLiteral("laOperationsCounter"));
    OneLevelProgress = makeBar(this, QStringLiteral("OneLevelProgress"), ScaleValue(20));
    laOperation = makeLabel(this, QStringLiteral("laOperation"));
    TwoLevelProgress = makeBar(this, QStringLiteral("TwoLevelProgress"), ScaleValue(20));
    btCancel = makeCancel(this, ScaleFactor());

    QVBoxLayout* layout = makeLayout(this);
    layout->addWidget(laOperationsCounter);
    layout->addWidget(OneLevelProgress);
    layout->addSpacing(ScaleValue(5));
    layout->addWidget(laOperation);
    layout->addWidget(TwoLevelProgress);
    addButtonRow(layout, btCancel);
    SetCancelButton(btCancel);
    layout->activate();
    resize(ScaleValue(657), qMax(ScaleValue(137), sizeHint().height()));
}

void TProgressFormTwoLevels::ShowProgress(const TProgress& progress) {
    const int max = progress.GetMax(1);
    // The position is shown counted from 1 and capped at the maximum: position 2 of 5 shows
    // "Операция 3 из 5", and position 5 of 5 still shows 5 of 5.
    const int n = qMin(max, progress.GetPosition(1) + 1);
    laOperationsCounter->setText(QStringLiteral("Операция %1 из %2").arg(n).arg(max));
    const auto percents = progress.GetPercents();
    // Index 0 is the level-1 percentage and index 1 the level-2 percentage, each clamped to 0–100.
    OneLevelProgress->setValue(qBound(0, percents[0], 100));
    TwoLevelProgress->setValue(qBound(0, percents[1], 100));
    ProcessPendingEvents();
}

void TProgressFormTwoLevels::SetOperationText(const QString& text) {
    laOperation->setText(text);
    ProcessPendingEvents();
}
