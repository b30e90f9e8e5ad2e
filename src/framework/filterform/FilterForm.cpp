/*
 * Implements the filter forms built around a TFilterEditList: a modal dialog with a scrolling body
 * and a remembered size, and an in-view form laid over a panel whose height it sets. The base form
 * wires the list's events to its own virtual hooks and runs registration, filling, loading and
 * FirstShown once, just before its first show; Apply and ReloadValues pass straight to the list.
 * TInViewFilter keeps at most one in-view form. It creates the form for a data class and subclass
 * pair, reloads it when the pair is unchanged, and deletes it when the pair changes.
 */
#include "framework/filterform/FilterForm.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

// TCustomFilterForm -------------------------------------------------------------------

TCustomFilterForm::TCustomFilterForm(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                                     quint8 fillParam)
    : TParentedForm(owner), DataClass(dataClass), SubClass(subClass),
      m_items(std::make_unique<TFilterEditList>(this, values, fillParam)) {}

TCustomFilterForm::~TCustomFilterForm() = default;

bool TCustomFilterForm::Apply() {
    return m_items->Apply();
}

void TCustomFilterForm::ReloadValues() {
    m_items->LoadValues();
}

void TCustomFilterForm::setVisible(bool visible) {
    // Prepared before the first show, so that a failure leaves the form unshown.
    if (visible && !m_prepared)
        prepare();
    TParentedForm::setVisible(visible);
}

// The flag is set before any step can fail, so a later show never runs these steps a second time.
void TCustomFilterForm::prepare() {
    m_prepared = true;
    // Hooks are wired before RegisterItems and Fill, so AfterFill and AfterLoad already reach the
    // form during this first pass.
    m_items->AfterFill = [this](TFilterEditList&) { AfterFill(); };
    m_items->AfterValidate = [this](TFilterEditList&) { AfterValidate(); };
    m_items->BeforeLoad = [this](TFilterEditList&) { BeforeLoad(); };
    m_items->AfterLoad = [this](TFilterEditList&) { AfterLoad(); };
    m_items->AfterApply = [this](TFilterEditList&) { AfterApply(); };
    m_items->AfterClear = [this](TFilterEditList&) { AfterClear(); };
    RegisterItems();
    // Fill comes before LoadValues because stored conditions select entries that the choice
    // controls must already hold.
    m_items->Fill();
    m_items->LoadValues();
    FirstShown();
}

// TFilterForm --------------------------------------------------------------------------

TFilterForm::TFilterForm(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                         quint8 fillParam)
    : TCustomFilterForm(owner, values, dataClass, subClass, fillParam) {
    setModal(true);
    setProperty("helpContext", 206);
    auto* layout = new QVBoxLayout(this);
    // The controls go into ScrollContent inside a resizable scroll area, so a form taller than the
    // screen scrolls.
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(ScrollBox);
    content->setObjectName(QStringLiteral("ScrollContent"));
    ScrollBox->setWidget(content);
    layout->addWidget(ScrollBox);
    // Wheel events on the viewport are taken over in eventFilter.
    ScrollBox->viewport()->installEventFilter(this);
}

QString TFilterForm::WindowSizeKey() const {
    // One stored size per form class, e.g. a class TFlatFilter uses the key FILTER_TFLATFILTER.
    return QStringLiteral("FILTER_") + QString::fromLatin1(metaObject()->className()).toUpper();
}

void TFilterForm::showEvent(QShowEvent* event) {
    TCustomFilterForm::showEvent(event);
    // The stored or computed size is applied only on the first show; later shows keep the size the
    // user left.
    if (m_sizeLoaded)
        return;
    m_sizeLoaded = true;
    TDM* dm = TDM::instance();
    TWindowSize stored;
    // A stored size counts only when both of its sides are positive.
    if (dm && dm->LoadWindowSize(dm->DBTransaction, CurrentUser().Id, WindowSizeKey(), stored) && stored.Width > 0 &&
        stored.Height > 0) {
        resize(stored.Width, stored.Height);
    } else if (QScreen* screen = this->screen()) {
        // The first time: as much of the form as the screen shows, without a sideways scroll.
        const QSize content = ScrollContent()->sizeHint() + QSize(ScrollBox->verticalScrollBar()->sizeHint().width(), 0);
        const QMargins margins = layout()->contentsMargins();
        // The chrome is the space the form uses beyond the scroll area: its side margins, and its
        // height minus the scroll area's height.
        const QSize chrome(margins.left() + margins.right(), height() - ScrollBox->height());
        const QRect available = screen->availableGeometry();
        // The wanted size is capped at nine tenths of the available screen in each direction, and
        // the form only grows toward it, never shrinks.
        const QSize wanted = (content + chrome).boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
        resize(size().expandedTo(wanted));
        QRect frame = geometry();
        // Centred over the parent's window, or else the screen, then pushed right or down if its
        // top-left corner would leave the available area.
        frame.moveCenter(parentWidget() ? parentWidget()->window()->geometry().center() : available.center());
        move(frame.topLeft().x() < available.left() ? available.left() : frame.left(),
             frame.top() < available.top() ? available.top() : frame.top());
    }
    // Kept as the baseline that done passes to SaveWindowSize along with the current size.
    m_storedSize = TWindowSize{width(), height(), false};
}

void TFilterForm::done(int result) {
    TDM* dm = TDM::instance();
    // Saved only after showEvent has run and while the form is still visible, so a form that was
    // never shown stores nothing.
    if (dm && m_sizeLoaded && isVisible()) {
        const TWindowSize current{width(), height(), false};
        dm->SaveWindowSize(dm->DBUpdateTransaction, WindowSizeKey(), current, m_storedSize);
        m_storedSize = current;
    }
    TCustomFilterForm::done(result);
}

QWidget* TFilterForm::ScrollContent() const {
    return ScrollBox->widget();
}

bool TFilterForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        // Half the wheel delta is scrolled: a notch of 120 toward the user moves the bar 60 toward
        // the top.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        QScrollBar* bar = ScrollBox->verticalScrollBar();
        // Integer division truncates toward zero.
        bar->setValue(bar->value() - delta / 2);
        event->accept();
        // Returning true keeps the scroll area's own wheel handling from scrolling a second time.
        return true;
    }
    return TCustomFilterForm::eventFilter(watched, event);
}

// TInViewFilterForm --------------------------------------------------------------------

TInViewFilterForm::TInViewFilterForm(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                                     quint8 fillParam)
    : TCustomFilterForm(panel, values, dataClass, subClass, fillParam), m_panel(panel) {
    // Made a frameless child of the panel, so it lies inside the panel instead of opening as a
    // window.
    setParent(panel, Qt::Widget);
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setModal(false);
    if (panel) {
        // It covers the whole panel and stays hidden until TInViewFilter shows it.
        setGeometry(panel->rect());
        panel->installEventFilter(this);
    }
    hide();
}

bool TInViewFilterForm::Apply() {
    const bool applied = TCustomFilterForm::Apply();
    // OnApplied runs only after a successful apply.
    if (applied && OnApplied)
        OnApplied(this);
    return applied;
}

void TInViewFilterForm::setPanelHeight(int height) {
    if (!m_panel)
        return;
    // The design's height, grown to the end of a row of controls that it would cut: the rows
    // are laid out first at the form's full height, where they keep their places.
    int target = ScaleValue(height);
    setGeometry(0, 0, m_panel->width(), std::max(target, sizeHint().height()));
    if (QLayout* l = layout())
        l->activate();
    // Nested layouts are activated too, because controls inside child widgets get their positions
    // only from those layouts.
    for (QWidget* w : findChildren<QWidget*>())
        if (QLayout* l = w->layout())
            l->activate();
    // Repeated until no control straddles the target, since moving the target down can cut a lower
    // control: a control from 90 to 115 with a target of 100 moves the target to 117.
    for (bool grown = true; grown;) {
        grown = false;
        for (QWidget* w : findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QAbstractSpinBox*>(w);
            // Only visible leaf controls count; the inner parts of edits, spin boxes and combo
            // boxes are skipped.
            if (!control || !w->isVisibleTo(this) || qobject_cast<QLineEdit*>(w->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            const int top = w->mapTo(this, QPoint()).y();
            const int bottom = top + w->height();
            if (top < target && bottom > target) {
                target = bottom + 2;
                grown = true;
            }
        }
    }
    m_panel->setFixedHeight(target);
    setGeometry(m_panel->rect());
}

void TInViewFilterForm::FirstShown() {
    setPanelHeight(BasicHeight());
}

void TInViewFilterForm::ToggleExtended() {
    Extended = !Extended;
    setPanelHeight(Extended ? ExtendedHeight() : BasicHeight());
    SetToggleCaption(Extended ? QStringLiteral("Базовый") : QStringLiteral("Подробный"));
}

bool TInViewFilterForm::eventFilter(QObject* watched, QEvent* event) {
    // The form covers its panel whatever the panel's size.
    if (watched == m_panel && event->type() == QEvent::Resize)
        setGeometry(m_panel->rect());
    return TCustomFilterForm::eventFilter(watched, event);
}

// TInViewFilter ------------------------------------------------------------------------

TInViewFilter::~TInViewFilter() {
    Close();
}

bool TInViewFilter::Show(QWidget* panel, TFilterValueList& conditions, quint8 dataClass, quint8 subClass,
                         int fillParam) {
    // Without a panel, or a form class for the pair, any open form is closed and false is
    // returned.
    const TInViewFilterFormClass cls = panel ? GetFormClass(dataClass, subClass) : nullptr;
    if (!panel || !cls) {
        Close();
        return false;
    }
    // A form built for another class pair is not reused.
    if (m_form && (m_form->DataClass != dataClass || m_form->SubClass != subClass))
        Close();
    if (!m_form) {
        // The form keeps the address of conditions, so they must outlive the open form.
        m_form = cls(panel, &conditions, dataClass, subClass, quint8(fillParam));
        m_form->OnApplied = OnApplied;
        try {
            // If showing throws, for example during prepare, the half-built form is deleted before
            // the exception goes on.
            m_form->show();
        } catch (...) {
            Close();
            throw;
        }
    } else {
        // An open form for the same pair keeps its controls and only reloads the conditions.
        m_form->ReloadValues();
    }
    return true;
}

void TInViewFilter::SetOnApplied(std::function<void()> onApplied) {
    // The callback without arguments is wrapped to the form's signature and is also handed to an
    // open form.
    if (onApplied)
        OnApplied = [onApplied](TInViewFilterForm*) { onApplied(); };
    else
        OnApplied = nullptr;
    if (m_form)
        m_form->OnApplied = OnApplied;
}

void TInViewFilter::Close() {
    if (!m_form)
        return;
    // The callback is cleared first, so the form holds no copy of it while it is destroyed.
    m_form->OnApplied = nullptr;
    // Deleted through data() because m_form is a QPointer, which does not own the form.
    delete m_form.data();
    m_form = nullptr;
}
