#include "editing/base/ScrollNavigator.h"

#include "editing/base/EditFrame.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/DVControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

namespace {

// Nodes closer than this to the area's top count as reached.
constexpr int kReachedOffset = 30;

QString captionOf(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return QString();
}

// Panels, group boxes, frames and plain containers hold the controls; the wheel looks through them.
bool isContainer(const QWidget* w) {
    return qobject_cast<const TPanel*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const TEditFrame*>(w) || w->metaObject() == &QWidget::staticMetaObject ||
           w->metaObject() == &QFrame::staticMetaObject;
}

// Layout requests of expanded groups are posted; the offsets must see their result now.
void settleLayouts() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

TScrollNavigator::TScrollNavigator(QTreeWidget* tree, const TGroupCallback& groupCallback, QWidget* editor,
                                   QScrollArea* box)
    : QObject(editor), m_tree(tree), m_groupCallback(groupCallback), m_editor(editor), m_box(box) {
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (m_clickHooked)
            NavigatorClick(node);
    });
    connect(m_box->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_scrollHooked)
            SyncNavigator();
    });
    // The node of the place shown stays marked while the user works in the data area.
    QPalette palette = m_tree->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_tree->setPalette(palette);
    // The wheel reaches the controls of the area before they take it.
    qApp->installEventFilter(this);
}

TScrollNavigator::~TScrollNavigator() {
    qApp->removeEventFilter(this);
}

QTreeWidgetItem* TScrollNavigator::addNode(QTreeWidgetItem* parent, QWidget* control) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, NodeCaption(control));
    m_controls.insert(node, control);
    return node;
}

QTreeWidgetItem* TScrollNavigator::AddGroup(QWidget* control) {
    return addNode(nullptr, control);
}

QTreeWidgetItem* TScrollNavigator::AddSubGroup(QTreeWidgetItem* node, QWidget* label) {
    return addNode(node, label);
}

QString TScrollNavigator::NodeCaption(QWidget* control) {
    if (qobject_cast<QLabel*>(control) || qobject_cast<QRadioButton*>(control))
        return captionOf(control);
    auto* box = qobject_cast<QGroupBox*>(control);
    if (!box)
        return QString();
    if (!box->title().isEmpty())
        return box->title();
    // A collapsible group moved its title onto its header.
    const QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (qobject_cast<THeaderButton*>(*it))
            return captionOf(*it);
    return children.isEmpty() ? QString() : captionOf(children.last());
}

bool TScrollNavigator::isShownInBox(const QWidget* control) const {
    QWidget* content = m_box->widget();
    return control && content && (control == content || content->isAncestorOf(control)) &&
           control->isVisibleTo(content) && !content->isHidden();
}

int TScrollNavigator::topOffset(const QWidget* control) const {
    return control->mapTo(m_box->viewport(), QPoint(0, 0)).y();
}

void TScrollNavigator::NavigatorClick(QTreeWidgetItem* node) {
    QWidget* control = NodeControl(node);
    if (!control)
        return;
    m_scrollHooked = false;
    if (m_groupCallback && !isShownInBox(control)) {
        if (auto* group = FindParentOfClass<QGroupBox>(control))
            m_groupCallback(group);
        settleLayouts();
    }
    QScrollBar* bar = m_box->verticalScrollBar();
    bar->setValue(bar->value() + topOffset(control));
    m_scrollHooked = true;
    m_box->setFocus();
}

void TScrollNavigator::SyncNavigator() {
    QTreeWidgetItem* reached = nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QWidget* control = NodeControl(*it);
        if (!isShownInBox(control))
            continue;
        if (topOffset(control) >= kReachedOffset)
            break;
        reached = *it;
    }
    if (!reached)
        return;
    // Selecting must not scroll the area back to the node.
    m_clickHooked = false;
    m_tree->setCurrentItem(reached);
    m_clickHooked = true;
}

QWidget* TScrollNavigator::controlAt(const QPoint& viewportPos) const {
    QWidget* content = m_box->widget();
    if (!content)
        return nullptr;
    QWidget* parent = content;
    QPoint pos = content->mapFrom(m_box->viewport(), viewportPos);
    for (;;) {
        QWidget* hit = nullptr;
        const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The last child is drawn on top.
        for (auto it = children.crbegin(); it != children.crend() && !hit; ++it)
            if (!(*it)->isHidden() && !(*it)->isWindow() && (*it)->geometry().contains(pos))
                hit = *it;
        if (!hit || !isContainer(hit))
            return hit ? hit : parent;
        pos -= hit->pos();
        parent = hit;
    }
}

bool TScrollNavigator::WheelScroll(QWidget* receiver, QWheelEvent* event) {
    Q_UNUSED(receiver);
    QWidget* active = m_editor->focusWidget();
    auto* combo = active ? FindParentOfClass<QComboBox>(active) : nullptr;
    if (combo && combo->view() && combo->view()->isVisible())
        return false;
    const QPoint pos = m_box->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    QWidget* control = controlAt(pos);
    // A compound control (a spin box, an editable combo) holds the focus in a part of its own.
    if (active && control && !isContainer(control) && (control == active || control->isAncestorOf(active)))
        return false;
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return false;
    QScrollBar* bar = m_box->verticalScrollBar();
    bar->setValue(bar->value() - delta / 2);
    return true;
}

bool TScrollNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    QWidget* viewport = m_box->viewport();
    if (w != viewport && !viewport->isAncestorOf(w))
        return false;
    if (WheelScroll(w, static_cast<QWheelEvent*>(event)))
        return true;
    // What the control under the mouse leaves reaches the area last: the area scrolls only as
    // above, never by its own steps.
    return w == viewport;
}
