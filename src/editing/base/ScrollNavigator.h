#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QWheelEvent;
class QWidget;

// The tree beside an editor's scrolling data area: a node per group box (and per heading inside
// one) that scrolls its control to the top when clicked, and a selection that follows the
// scrolling. It also scrolls the area by the mouse wheel over any of its controls but the one
// being edited, so that turning the wheel over a combo or a spin box never changes its value.
class TScrollNavigator : public QObject {
    Q_OBJECT
public:
    // The editor expands (or collapses) the group box it is given.
    using TGroupCallback = std::function<void(QWidget* groupBox)>;

    // A child of the editor, freed with it.
    TScrollNavigator(QTreeWidget* tree, const TGroupCallback& groupCallback, QWidget* editor,
                     QScrollArea* box);
    ~TScrollNavigator() override;

    // A root node named after the control.
    QTreeWidgetItem* AddGroup(QWidget* control);
    // A node under a group node for a heading inside the group.
    QTreeWidgetItem* AddSubGroup(QTreeWidgetItem* node, QWidget* label);
    // A label's or radio button's caption; a group box's title or, untitled, the caption of its
    // last child (the header that the group draws); otherwise empty.
    static QString NodeCaption(QWidget* control);

    QWidget* NodeControl(QTreeWidgetItem* node) const { return m_controls.value(node); }

    // Expands the group of a hidden control and scrolls the control to the top.
    void NavigatorClick(QTreeWidgetItem* node);
    // Selects the last node whose control lies less than 30 pixels below the area's top.
    void SyncNavigator();
    // False (not handled) over the control being edited or while its list is dropped down.
    bool WheelScroll(QWidget* receiver, QWheelEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, QWidget* control);
    bool isShownInBox(const QWidget* control) const;
    // The control's top relative to the top of the area's visible part.
    int topOffset(const QWidget* control) const;
    // The control at the point, found through the panels and boxes that hold it.
    QWidget* controlAt(const QPoint& viewportPos) const;

    QTreeWidget* m_tree;
    TGroupCallback m_groupCallback;
    QWidget* m_editor;
    QScrollArea* m_box;
    QHash<QTreeWidgetItem*, QPointer<QWidget>> m_controls;
    bool m_scrollHooked = true;
    bool m_clickHooked = true;
};
