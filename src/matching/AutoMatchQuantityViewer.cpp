/*
 * Keeps a QTabBar in step with a quantity list by position: tab i shows entry i as its caption and
 * count. BuildTabs rebuilds the tabs; UpdateTabs only relabels them. Source lookups map a tab
 * index to a list entry and back.
 */
#include "matching/AutoMatchQuantityViewer.h"

#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchSource.h"

#include <QTabBar>

#include <algorithm>

namespace {

QString TabText(const TAutoMatchQuantity& q) {
    return MatchSourceCaption(q.MatchSource) + QStringLiteral(" (") + QString::number(q.Count) +
           QStringLiteral(")");
}

} // namespace

void TAutoMatchQuantityViewer::BuildTabs() {
    // Tabs are removed from the end, so the remaining indexes never shift.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < m_list->Count(); ++i)
        m_tabs->addTab(TabText(m_list->Items(i)));
}

void TAutoMatchQuantityViewer::UpdateTabs() {
    // The bound keeps both sides in range when the bar and the list differ in length.
    const int n = std::min(m_tabs->count(), m_list->Count());
    for (int i = 0; i < n; ++i)
        m_tabs->setTabText(i, TabText(m_list->Items(i)));
}

int TAutoMatchQuantityViewer::CurrentSource() const {
    const int i = m_tabs->currentIndex();
    return i >= 0 && i < m_list->Count() ? m_list->Items(i).MatchSource : 0;
}

void TAutoMatchQuantityViewer::SelectSource(int source) {
    // The first entry of the source decides the tab.
    const int i = m_list->IndexOf(source);
    if (i >= 0 && i < m_tabs->count())
        m_tabs->setCurrentIndex(i);
}
