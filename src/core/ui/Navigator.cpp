/*
 * Builds and drives the navigator tree of the main window's left pane. rebuild fills one section
 * through addNode, where each node carries its data class, sub-kind and count in item roles; it
 * then applies the counts, hides empty nodes where needed, restores the saved expand flags and
 * focuses a first node. SelectCurrent opens the focused node's view through the form manager and
 * reloads the counts through RefreshCounts. Signal handlers keep the focus off group nodes and
 * save each expand or collapse, both in the user settings and in the database.
 */
#include "core/ui/Navigator.h"

#include "core/ui/ProgramLook.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "core/ui/Quantities.h"
#include "core/ui/Selectors.h"

#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <initializer_list>

namespace {

// The config section for the expand flags; each key is "dataClass|subKind".
const QString kExpandSection = QStringLiteral("DC_EXPAND_STATE");

DataClass nodeClass(const QTreeWidgetItem* node) {
    return DataClass(node->data(0, TDataClassNavigator::DataClassRole).toInt());
}
int nodeSubKind(const QTreeWidgetItem* node) {
    return node->data(0, TDataClassNavigator::SubKindRole).toInt();
}
int nodeCount(const QTreeWidgetItem* node) {
    return node->data(0, TDataClassNavigator::CountRole).toInt();
}

// The flag table covers data classes 1-29 and sub-kinds 0-16.
bool* expandFlag(const QTreeWidgetItem* node) {
    const int dc = nodeClass(node);
    const int sub = nodeSubKind(node);
    // Nodes outside the table, such as sub-kind 17 or class 30, get nullptr, so their expand state
    // is neither restored nor saved.
    if (dc < 1 || dc > 29 || sub < 0 || sub > 16)
        return nullptr;
    // The pointer goes into the live user settings, so writing through it changes the in-memory
    // flag directly.
    return &UserSettings().ExpandStates[size_t(dc)][size_t(sub)];
}

} // namespace

// Sub-kind 0 is a section or group caption, sub-kinds 1-3 depend on offer versus demand, and 4-15
// are fixed labels; 5, 10 and 13 fall to the empty default.
QString TDataClassNavigator::NodeText(DataClass dataClass, int subKind) {
    const bool offer = IsOfferDataClass(dataClass);
    switch (subKind) {
    case 0:
        return DataClassSectionCaption(dataClass);
    case 1:
        return offer ? QStringLiteral("Объекты") : QStringLiteral("Заявки");
    case 2:
        return offer ? QStringLiteral("Продажа") : QStringLiteral("Купить");
    case 3:
        return offer ? QStringLiteral("Аренда") : QStringLiteral("Арендовать");
    case 4:
        return QStringLiteral("Архив");
    case 6:
        return QStringLiteral("По категориям");
    case 7:
        return QStringLiteral("По организациям");
    case 8:
        return QStringLiteral("Организации");
    case 9:
        return QStringLiteral("Активные");
    case 11:
        return QStringLiteral("Продажа");
    case 12:
        return QStringLiteral("Покупка");
    case 14:
        return QStringLiteral("Аренда (сдам)");
    case 15:
        return QStringLiteral("Аренда (сниму)");
    default:
        return {};
    }
}

// For example, (0, 0) gives "", (0, 5) gives "(5)" and (2, 0) gives "(0)", so only group rows hide
// a zero count.
QString TDataClassNavigator::CountText(int subKind, int count) {
    if (subKind == 0 && count == 0)
        return {};
    return QStringLiteral("(%1)").arg(count);
}

TDataClassNavigator::TDataClassNavigator(QWidget* centralPanel, QLabel* captionPanel, QTreeWidget* tree)
    : m_centralPanel(centralPanel), m_captionPanel(captionPanel), m_tree(tree) {
    // Column 1 holds the count text written by setCount.
    if (m_tree->columnCount() < 2)
        m_tree->setColumnCount(2);
    // This also fires on the row that is already current, so clicking it opens its view again.
    m_onClick = connect(m_tree, &QTreeWidget::itemClicked, this, [this] { SelectCurrent(); });
    m_onFocus = connect(m_tree, &QTreeWidget::currentItemChanged, this, &TDataClassNavigator::focusChanged);
    // A press on a group node selects that row after its focus went to the child: the
    // selection follows the focus again.
    m_onPress = connect(m_tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* pressed) {
        if (QTreeWidgetItem* current = m_tree->currentItem(); current && current != pressed)
            m_tree->setCurrentItem(current);
    });
    attachExpandEvents();
}

// Each connection is cut so the tree's signals no longer reach a destroyed navigator.
TDataClassNavigator::~TDataClassNavigator() {
    detachExpandEvents();
    disconnect(m_onClick);
    disconnect(m_onFocus);
    disconnect(m_onPress);
}

void TDataClassNavigator::attachExpandEvents() {
    m_onExpanded = connect(m_tree, &QTreeWidget::itemExpanded, this,
                           [this](QTreeWidgetItem* node) { expandedChanged(node, true); });
    m_onCollapsed = connect(m_tree, &QTreeWidget::itemCollapsed, this,
                            [this](QTreeWidgetItem* node) { expandedChanged(node, false); });
}

void TDataClassNavigator::detachExpandEvents() {
    disconnect(m_onExpanded);
    disconnect(m_onCollapsed);
}

void TDataClassNavigator::ShowSection(SectionDataClass section, bool refresh) {
    if (section == m_currentDataClass && !refresh)
        return;
    // Without this, the setExpanded calls that rebuild makes to restore flags and open the first
    // node's parents would be saved as if the user had made them.
    detachExpandEvents();
    m_refresh = refresh;
    // With refresh set and the same section, only the view reopens, passing refresh through
    // m_refresh.
    if (section == m_currentDataClass)
        SelectCurrent();
    else
        rebuild(section);
    attachExpandEvents();
}

void TDataClassNavigator::Refresh() {
    ShowSection(SectionDataClass(m_currentDataClass), true);
}

void TDataClassNavigator::rebuild(SectionDataClass section) {
    // Contacts get no counts because RefreshCounts returns early for them, so the count column is
    // hidden.
    m_tree->setColumnHidden(1, section == SECTION_CONTACTS);
    const QString caption = DataClassSectionCaption(section);
    if (m_captionPanel)
        m_captionPanel->setText(caption);
    m_tree->window()->setWindowTitle(caption + QStringLiteral(" - ") + CurrentUser().Name +
                                     QStringLiteral(" - Дорванта"));
    // This holds the section code until SelectCurrent replaces it with the focused node's data
    // class.
    m_currentDataClass = section;
    m_tree->clear();

    QTreeWidgetItem* first = nullptr;
    // A node with the given sub-kinds as its children.
    auto addWithChildren = [this](QTreeWidgetItem* parent, DataClass dc, int sub,
                                  std::initializer_list<int> children) {
        QTreeWidgetItem* node = addNode(parent, dc, sub);
        for (int child : children)
            addNode(node, dc, child);
        return node;
    };
    switch (section) {
    case SECTION_COMMERCE:
        // There are two top-level nodes, offers and demands, each with the children Sale, Rent and
        // Archive; the offers node is focused.
        first = addWithChildren(nullptr, DC_COMMERCE, 1, {2, 3, 4});
        addWithChildren(nullptr, DC_COMMERCE_DEMAND, 1, {2, 3, 4});
        break;
    case SECTION_LIVING:
        // Each estate kind gets a sub-kind 0 group that holds its offer subtree and its
        // counterpart demand subtree; the flat offers node is focused.
        for (DataClass offer : {DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND}) {
            QTreeWidgetItem* group = addNode(nullptr, offer, 0);
            QTreeWidgetItem* objects = addWithChildren(group, offer, 1, {2, 3, 4});
            addWithChildren(group, CounterpartDataClass(offer), 1, {2, 3, 4});
            if (offer == DC_FLAT)
                first = objects;
        }
        break;
    case SECTION_CONTACTS: {
        QTreeWidgetItem* contacts = addNode(nullptr, DC_CONTACT, 0);
        first = addNode(contacts, DC_CONTACT, 9);
        addNode(contacts, DC_CONTACT, 6);
        addNode(contacts, DC_CONTACT, 7);
        addNode(nullptr, DC_COMPANY, 8);
        break;
    }
    case SECTION_OWN:
        for (DataClass own : {DC_OWN_FLAT, DC_OWN_HOUSE, DC_OWN_GARAGE, DC_OWN_LAND, DC_OWN_COMMERCE}) {
            // Each private kind gets the sub-kinds 11, 12, 14 and 15; the first child of own flats
            // is focused.
            QTreeWidgetItem* kind = addWithChildren(nullptr, own, 0, {11, 12, 14, 15});
            if (own == DC_OWN_FLAT)
                first = kind->child(0);
        }
        break;
    default:
        break;
    }
    // Bold for the top level and for every node with children.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // Only nested leaves keep the normal font.
        if ((*it)->parent() && (*it)->childCount() == 0)
            continue;
        QFont bold = (*it)->font(0);
        bold.setBold(true);
        (*it)->setFont(0, bold);
        (*it)->setFont(1, bold);
    }
    if (section == SECTION_COMMERCE || section == SECTION_LIVING || section == SECTION_OWN)
        RefreshCounts();
    if (section == SECTION_OWN)
        showNonEmptyNodes();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (const bool* flag = expandFlag(*it))
            (*it)->setExpanded(*flag);
    }
    // The parents are opened whatever their saved flags say, so the first node is visible before
    // it takes the focus.
    if (first) {
        for (QTreeWidgetItem* p = first->parent(); p; p = p->parent())
            p->setExpanded(true);
        m_tree->setCurrentItem(first);
        m_tree->scrollToItem(first);
    }
    // With no current item, for example in an unknown section, this only resets m_refresh and the
    // counts.
    SelectCurrent();
}

QTreeWidgetItem* TDataClassNavigator::addNode(QTreeWidgetItem* parent, DataClass dataClass, int subKind) {
    // The item is owned by its parent or by the tree, and it is freed by m_tree->clear().
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setData(0, DataClassRole, int(dataClass));
    node->setData(0, SubKindRole, subKind);
    node->setText(0, NodeText(dataClass, subKind));
    node->setIcon(0, CommandIcon(NodePicture(dataClass)));
    // Every node starts at 0, so group rows show nothing until counts arrive.
    setCount(node, 0);
    return node;
}

void TDataClassNavigator::setCount(QTreeWidgetItem* node, int count) {
    node->setData(0, CountRole, count);
    node->setText(1, CountText(nodeSubKind(node), count));
}

void TDataClassNavigator::showNonEmptyNodes() {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        (*it)->setHidden(nodeCount(*it) == 0);
}

void TDataClassNavigator::SelectCurrent() {
    if (QTreeWidgetItem* node = m_tree->currentItem()) {
        m_currentDataClass = nodeClass(node);
        m_currentSubKind = nodeSubKind(node);
        if (TFormManager* manager = TFormManager::instance())
            manager->ShowView(m_centralPanel, nodeClass(node), m_currentSubKind, m_refresh);
    }
    // The refresh request applies to one ShowView call only.
    m_refresh = false;
    RefreshCounts();
    // Private sections hide zero-count nodes again after every new count.
    if (IsOwnEstateDataClass(m_currentDataClass))
        showNonEmptyNodes();
}

void TDataClassNavigator::RefreshCounts() {
    TDM* dm = TDM::instance();
    // Before the first section there is nothing to count.
    if (m_currentDataClass == 0 || !dm)
        return;
    try {
        // The contacts section has no count procedure.
        const SectionDataClass section = ParentDataClass(m_currentDataClass);
        if (section == SECTION_CONTACTS)
            return;
        const TViewSelectors& s = ViewSelectors();
        const bool own = section == SECTION_OWN;
        TDataClassQuantityList counts;
        TFIBDataClassQuantityProvider provider(dm->DBTransaction);
        // Private adverts are filtered by processed mode and advert type; the other sections are
        // filtered by owner mode and the current user's id.
        provider.Load(counts, section, own ? s.ProcessedMode : s.OwnerMode,
                      own ? s.AdvertType : CurrentUser().Id);
        // Each quantity goes to the first node with the same class and sub-kind. A quantity with
        // no matching node is dropped, and a node with no matching quantity keeps its earlier
        // count.
        for (qsizetype i = 0; i < counts.Count(); ++i) {
            const TDataClassQuantity& q = counts.Item(i);
            for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
                if (nodeClass(*it) == q.dataClass && nodeSubKind(*it) == q.subKind) {
                    setCount(*it, q.count);
                    break;
                }
            }
        }
        m_tree->viewport()->update();
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
    }
}

void TDataClassNavigator::focusChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // Only sub-kind 0 nodes are redirected; for example, moving onto the flats group sends the
    // focus to its offers child, whose sub-kind is not 0, so the handler stops there.
    if (!current || nodeSubKind(current) != 0)
        return;
    // A group node never takes the focus: its first child does, or the focus stays.
    if (current->childCount() > 0)
        m_tree->setCurrentItem(current->child(0));
    else
        m_tree->setCurrentItem(previous);
}

void TDataClassNavigator::expandedChanged(QTreeWidgetItem* node, bool expanded) {
    bool* flag = expandFlag(node);
    if (!flag)
        return;
    *flag = expanded;
    // For example, expanding a node of class 3 and sub-kind 1 writes key "3|1" with the setting
    // form of true.
    if (TDM* dm = TDM::instance())
        dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kExpandSection,
                            QStringLiteral("%1|%2").arg(nodeClass(node)).arg(nodeSubKind(node)),
                            BoolToSetting(expanded));
}
