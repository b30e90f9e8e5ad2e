#include "framework/filterform/FilterForm.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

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

void TCustomFilterForm::prepare() {
    m_prepared = true;
    m_items->AfterFill = [this](TFilterEditList&) { AfterFill(); };
    m_items->AfterValidate = [this](TFilterEditList&) { AfterValidate(); };
    m_items->BeforeLoad = [this](TFilterEditList&) { BeforeLoad(); };
    m_items->AfterLoad = [this](TFilterEditList&) { AfterLoad(); };
    m_items->AfterApply = [this](TFilterEditList&) { AfterApply(); };
    m_items->AfterClear = [this](TFilterEditList&) { AfterClear(); };
    RegisterItems();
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
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(ScrollBox);
    content->setObjectName(QStringLiteral("ScrollContent"));
    ScrollBox->setWidget(content);
    layout->addWidget(ScrollBox);
    ScrollBox->viewport()->installEventFilter(this);
}

QWidget* TFilterForm::ScrollContent() const {
    return ScrollBox->widget();
}

bool TFilterForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        QScrollBar* bar = ScrollBox->verticalScrollBar();
        // Integer division truncates toward zero.
        bar->setValue(bar->value() - delta / 2);
        event->accept();
        return true;
    }
    return TCustomFilterForm::eventFilter(watched, event);
}

// TInViewFilterForm --------------------------------------------------------------------

TInViewFilterForm::TInViewFilterForm(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                                     quint8 fillParam)
    : TCustomFilterForm(panel, values, dataClass, subClass, fillParam), m_panel(panel) {
    setParent(panel, Qt::Widget);
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setModal(false);
    if (panel) {
        setGeometry(panel->rect());
        panel->installEventFilter(this);
    }
    hide();
}

bool TInViewFilterForm::Apply() {
    const bool applied = TCustomFilterForm::Apply();
    if (applied && OnApplied)
        OnApplied(this);
    return applied;
}

void TInViewFilterForm::setPanelHeight(int height) {
    if (m_panel)
        m_panel->setFixedHeight(ScaleValue(height));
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
    const TInViewFilterFormClass cls = panel ? GetFormClass(dataClass, subClass) : nullptr;
    if (!panel || !cls) {
        Close();
        return false;
    }
    if (m_form && (m_form->DataClass != dataClass || m_form->SubClass != subClass))
        Close();
    if (!m_form) {
        m_form = cls(panel, &conditions, dataClass, subClass, quint8(fillParam));
        m_form->OnApplied = OnApplied;
        try {
            m_form->show();
        } catch (...) {
            Close();
            throw;
        }
    } else {
        m_form->ReloadValues();
    }
    return true;
}

void TInViewFilter::SetOnApplied(std::function<void()> onApplied) {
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
    m_form->OnApplied = nullptr;
    delete m_form.data();
    m_form = nullptr;
}
