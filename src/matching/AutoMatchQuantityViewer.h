#pragma once

class QTabBar;
class TAutoMatchQuantityList;

// The match window's tab row: one tab per entry of the count list, in its order, reading
// "Мои (12)".
class TAutoMatchQuantityViewer {
public:
    // Neither is owned.
    TAutoMatchQuantityViewer(QTabBar* tabs, const TAutoMatchQuantityList* list)
        : m_tabs(tabs), m_list(list) {}

    // The tabs made anew from the list.
    void BuildTabs();
    // The texts rewritten from the list; the tabs and the selected one stay.
    void UpdateTabs();
    // The source of the selected tab; 0 when none is.
    int CurrentSource() const;
    // Selects the tab of the source; a source the list lacks changes nothing.
    void SelectSource(int source);

private:
    QTabBar* m_tabs;
    const TAutoMatchQuantityList* m_list;
};
