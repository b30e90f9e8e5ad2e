#pragma once

#include "framework/edit/EditWidgets.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TGroup;

// The long edit windows are panels stacked in a scroll area: a group panel per topic holding
// a group box, the box holding a content panel, the content panel one line panel per line of
// controls. Group and line panels are TPanels aligned to the top. A collapsible group shows
// a header button in place of the box's title; collapsed, it keeps only the lines that must
// stay (always visible, or holding a value).

// One line of controls.
class TSubGroup {
public:
    TSubGroup(TPanel* panel, TGroup* group) : Panel(panel), Group(group) {}

    QObject* GetControl(int position) const { return Controls.value(position); }
    int Count() const { return int(Controls.size()); }
    void AddControl(QObject* control) { Controls.append(control); }
    // The line shows when visible and not hidden; the group closes up.
    void SetHidden(bool hidden, bool visible);
    bool IsHidden() const { return Hidden; }

    QPointer<TPanel> Panel;
    TGroup* Group;
    QList<QObject*> Controls;
    bool Hidden = false;
};

// The header of a collapsible group: a flat button with the caption on the left.
class THeaderButton : public QToolButton {
    Q_OBJECT
public:
    explicit THeaderButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TGroup {
public:
    using TExpandHandler = std::function<void(QToolButton* sender)>;

    // With an expand handler, a box that is a group box gets the header.
    TGroup(TPanel* panel, const TExpandHandler& expandHandler, const QList<QIcon>& images);
    ~TGroup();
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;

    void SetCollapsed(bool collapsed);
    bool HasHeader() const { return HeaderButton != nullptr; }
    bool AnyVisibleSubGroup() const;
    // Stacks the visible lines and fits the box and the group panel to them.
    void Layout();
    // Layout, then the group shows when it has a header or a visible line.
    void Update();
    // By the tab order of the line panels.
    void SortSubGroups();

    QPointer<TPanel> Panel;
    // The group panel's first child (a group box).
    QPointer<QWidget> Box;
    // The box's panel that holds the lines; nullptr when the box has none.
    QPointer<TPanel> Content;
    std::vector<std::unique_ptr<TSubGroup>> SubGroups;
    QPointer<QToolButton> HeaderButton;
    QPointer<QLabel> StateLabel;
    bool Collapsed = false;
    // The box's height beyond its lines.
    int HeaderHeight = 0;

private:
    QList<QIcon> m_images;
    std::unique_ptr<QObject> m_anchors;
};

// Finds the group and line of every bound control from the panels around it, building the
// groups as controls are bound.
class TControlGroupManager {
public:
    using TExpandHandler = TGroup::TExpandHandler;

    TControlGroupManager(const QList<QIcon>& images, const TExpandHandler& expandHandler, QWidget* window);
    ~TControlGroupManager();

    // EInvalidCast when no panel aligned to the top holds the control.
    TSubGroup* FindOrCreateSubGroup(QWidget* control);
    // EListError for a box of no group.
    TGroup* FindGroupByBox(const QWidget* box) const;
    // Groups by the tab order of their panels, each group's lines by theirs.
    void Arrange();

    std::vector<std::unique_ptr<TGroup>> Groups;
    QList<QIcon> Images;
    TExpandHandler ExpandHandler;
    QWidget* Window;
};

// The images of the header buttons: 0 expanded, 1 collapsed.
QList<QIcon> CollapseImages();
