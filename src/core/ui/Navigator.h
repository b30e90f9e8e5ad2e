#pragma once

#include "core/base/DataClasses.h"

#include <QObject>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The navigator: the tree in the main window's left pane. It shows one section at a time as a
// small tree of data classes and their subsets with their record counts, and opens the list
// view of the chosen subset in the central panel through the window manager. Each node keeps
// its data class, sub-kind and count in the item data roles below; the first column is the
// node's text, the second its count.
class TDataClassNavigator : public QObject {
    Q_OBJECT
public:
    enum Role { DataClassRole = Qt::UserRole, SubKindRole, CountRole };

    // Takes over the tree's events until it is destroyed.
    TDataClassNavigator(QWidget* centralPanel, QLabel* captionPanel, QTreeWidget* tree);
    // The panel the lists are shown in.
    QWidget* CentralPanel() const { return m_centralPanel; }
    ~TDataClassNavigator() override;

    // Builds the section's tree (1 commercial, 255 living, 11 contacts, 254 private adverts)
    // unless it is the current data class; refresh re-shows the current one instead.
    void ShowSection(SectionDataClass section, bool refresh);
    // Re-shows the current view and its counts.
    void Refresh();
    // Shows the view of the focused node and refreshes the counts.
    void SelectCurrent();
    // The counts of the current section from its count procedure, filtered by the selectors;
    // a failure is logged and the counts stay.
    void RefreshCounts();

    int CurrentDataClass() const { return m_currentDataClass; }
    int CurrentSubKind() const { return m_currentSubKind; }

    // The first column's text of a node; empty for an unknown sub-kind.
    static QString NodeText(DataClass dataClass, int subKind);
    // The second column's text: "(n)", and for sub-kind 0 nothing when the count is 0.
    static QString CountText(int subKind, int count);

private:
    void attachExpandEvents();
    void detachExpandEvents();
    void rebuild(SectionDataClass section);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, DataClass dataClass, int subKind);
    void setCount(QTreeWidgetItem* node, int count);
    void showNonEmptyNodes();
    void focusChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void expandedChanged(QTreeWidgetItem* node, bool expanded);

    QWidget* m_centralPanel;
    QLabel* m_captionPanel;
    QTreeWidget* m_tree;
    int m_currentDataClass = 0; // a data class, or a section code while a section is built
    int m_currentSubKind = 0;
    bool m_refresh = false;
    QMetaObject::Connection m_onExpanded, m_onCollapsed, m_onClick, m_onFocus, m_onPress;
};
