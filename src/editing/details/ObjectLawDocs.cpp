/*
 * Shows one object's checklist of legal documents: three fixed groups, each document with "Есть"
 * and "Надо" ticks and a "скан-копии" cell. TObjectLawDocModel is a two-level tree of group rows
 * with their documents, whose positions are carried in each index's internal id;
 * TObjectLawDocDelegate draws the group captions and colours the scan cell. TObjectLawDocs reads
 * the list from GET_OBJECT_LAW_DOC and writes each tick click at once to OBJECT_LAW_DOC in the
 * editor's transaction. TObjectLawDocDVC binds it to the editor's detail interface.
 * SetBaseDetailInfo must supply agency and agent before a tick can be written.
 */
#include "editing/details/ObjectLawDocs.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {

// Captions by group index: document type 1 to 3 goes to index 0 to 2.
const char* const kGroupCaptions[] = {"Правоустанавливающие документы", "Прочие документы",
                                      "Документы для проверки достоверности сведений"};

// Group rows carry internal id 0; a document row the row of its group + 1.
constexpr quintptr kGroupRow = 0;

} // namespace

// The model -----------------------------------------------------------------------------------

QModelIndex TObjectLawDocModel::index(int row, int column, const QModelIndex& parent) const {
    // The internal id carries the parent: 0 for a top-level group row, the group's row + 1 for a
    // document, so the third document of group row 1 is row 2 with id 2.
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, kGroupRow) : QModelIndex();
    // Only column-0 indexes of group rows have children.
    if (parent.internalId() != kGroupRow || parent.column() != 0 || parent.row() >= int(m_groups.size()))
        return {};
    if (row >= int(m_groups[size_t(parent.row())].Docs.size()))
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

// A document's group is recovered from its internal id: id 2 gives group row 1, column 0.
QModelIndex TObjectLawDocModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kGroupRow);
}

int TObjectLawDocModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() == kGroupRow && parent.column() == 0)
        return int(m_groups[size_t(parent.row())].Docs.size());
    return 0;
}

// A fixed five columns, addressed by the ldc constants used throughout.
int TObjectLawDocModel::columnCount(const QModelIndex&) const {
    return 5;
}

// Null for an invalid index or one of another model; otherwise the internal id picks the group's
// own node or one of its documents.
TObjectLawDocInfo* TObjectLawDocModel::Node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalId() == kGroupRow)
        return m_groups[size_t(index.row())].Info.get();
    return m_groups[size_t(index.internalId() - 1)].Docs[size_t(index.row())].get();
}

// Group rows give only a bold caption in column 0. Documents give their ticks as check states and
// the name as text, while the scan column always reads "скан-копии"; any other column is empty.
QVariant TObjectLawDocModel::data(const QModelIndex& index, int role) const {
    const TObjectLawDocInfo* node = Node(index);
    if (!node)
        return {};
    if (node->Group) {
        if (index.column() != 0)
            return {};
        if (role == Qt::DisplayRole)
            return node->Name;
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    switch (index.column()) {
    case ldcHave:
    case ldcNeed:
        if (role == Qt::CheckStateRole)
            return (index.column() == ldcHave ? node->Have : node->Need) ? Qt::Checked : Qt::Unchecked;
        return {};
    case ldcName:
        return role == Qt::DisplayRole ? QVariant(node->Name) : QVariant();
    case ldcScans:
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("скан-копии")) : QVariant();
    default:
        return {};
    }
}

QVariant TObjectLawDocModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ldcHave:
        return QStringLiteral("Есть");
    case ldcNeed:
        return QStringLiteral("Надо");
    case ldcName:
        return QStringLiteral("Документ");
    case ldcScans:
        return QStringLiteral("скан-копии");
    default:
        return QString();
    }
}

// Neither checkable nor editable, so ticks change only through the clicked handler, never through
// the view's own check handling.
Qt::ItemFlags TObjectLawDocModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Groups with no documents are dropped, so group rows count only the non-empty ones: if the second
// group is empty, the third caption becomes row 1. Every node is copied into one the model owns.
void TObjectLawDocModel::Reset(std::vector<std::pair<TObjectLawDocInfo, std::vector<TObjectLawDocInfo>>> groups) {
    beginResetModel();
    m_groups.clear();
    for (auto& [info, docs] : groups) {
        if (docs.empty())
            continue;
        TGroup group;
        group.Info = std::make_unique<TObjectLawDocInfo>(info);
        for (const TObjectLawDocInfo& doc : docs)
            group.Docs.push_back(std::make_unique<TObjectLawDocInfo>(doc));
        m_groups.push_back(std::move(group));
    }
    endResetModel();
}

// Repaints every column of the row, since a click changes one tick cell.
void TObjectLawDocModel::Changed(const QModelIndex& index) {
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
}

// True when any document has either tick; group nodes are not counted.
bool TObjectLawDocModel::AnyTick() const {
    for (const TGroup& g : m_groups)
        for (const auto& doc : g.Docs)
            if (doc->Have || doc->Need)
                return true;
    return false;
}

// The delegate --------------------------------------------------------------------------------

TObjectLawDocDelegate::TObjectLawDocDelegate(QTreeView* tree, double scale)
    : QStyledItemDelegate(tree), m_tree(tree), m_scale(scale) {}

// A group caption is drawn bold, indented by the tree's indentation and aligned to the bottom, and
// only in column 0, which Load spans over the row. The scan cell is blue unless its row is the
// current one, compared by row and parent because the current column can differ.
void TObjectLawDocDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* model = qobject_cast<const TObjectLawDocModel*>(index.model());
    const TObjectLawDocInfo* node = model ? model->Node(index) : nullptr;
    if (node && node->Group) {
        if (index.column() != 0)
            return;
        painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        QRect r = option.rect;
        r.setLeft(option.rect.left() + m_tree->indentation());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(r, int(Qt::AlignLeft | Qt::AlignBottom) | Qt::TextSingleLine, node->Name);
        painter->restore();
        return;
    }
    if (node && index.column() == ldcScans) {
        QStyleOptionViewItem blue = option;
        const QModelIndex current = m_tree->currentIndex();
        const bool focused = current.isValid() && current.row() == index.row() && current.parent() == index.parent();
        if (!focused) {
            blue.palette.setColor(QPalette::Text, Qt::blue);
            blue.palette.setColor(QPalette::HighlightedText, Qt::blue);
        }
        QStyledItemDelegate::paint(painter, blue, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

// Group rows get at least 24 pixels scaled by the DPI factor, for example 36 at a scale of 1.5.
QSize TObjectLawDocDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const auto* model = qobject_cast<const TObjectLawDocModel*>(index.model());
    const TObjectLawDocInfo* node = model ? model->Node(index) : nullptr;
    if (node && node->Group)
        size.setHeight(std::max(size.height(), int(std::lround(24 * m_scale))));
    return size;
}

// The checklist -------------------------------------------------------------------------------

TObjectLawDocs::TObjectLawDocs(QWidget* owner, qint64 objectId, DataClass dataClass, QTreeView* tree,
                               fb::Transaction& tr)
    : m_owner(owner), m_objectId(objectId), m_dataClass(dataClass), m_tree(tree), m_tr(tr),
      m_model(new TObjectLawDocModel(this)) {
    tree->setModel(m_model);
    // The scale is the logical DPI over 96, so 144 DPI gives 1.5.
    tree->setItemDelegate(new TObjectLawDocDelegate(tree, tree->logicalDpiX() / 96.0));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The ticks and "скан-копии" keep the width of their captions; the names take the rest.
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(ldcMark, QHeaderView::Fixed);
    // The mark column is exactly as wide as one indentation step.
    tree->setColumnWidth(ldcMark, tree->indentation());
    for (int column : {int(ldcHave), int(ldcNeed), int(ldcScans)})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ldcName, QHeaderView::Stretch);
    // Ticks react to a plain click, because the items are not user-checkable.
    connect(tree, &QAbstractItemView::clicked, this, &TObjectLawDocs::clicked);
}

// Breaks the click connection and detaches the model so the tree neither calls back nor keeps the
// model once this object, its owner, is gone.
TObjectLawDocs::~TObjectLawDocs() {
    if (m_tree) {
        disconnect(m_tree, nullptr, this, nullptr);
        if (m_tree->model() == m_model)
            m_tree->setModel(nullptr);
    }
}

void TObjectLawDocs::SetBaseDetailInfo(int agencyId, int agentId, qint64 objectId) {
    m_agencyId = agencyId;
    m_agentId = agentId;
    m_objectId = objectId;
}

// The three groups are always built and filled by type; a failed query is logged and sets Error,
// yet the model is still reset with whatever rows were read.
void TObjectLawDocs::Load() {
    Error = false;
    std::vector<std::pair<TObjectLawDocInfo, std::vector<TObjectLawDocInfo>>> groups(3);
    for (int g = 0; g < 3; ++g) {
        groups[size_t(g)].first.Group = true;
        groups[size_t(g)].first.Name = QString::fromUtf8(kGroupCaptions[g]);
    }
    try {
        fb::Query q(m_tr, QStringLiteral("SELECT * FROM GET_OBJECT_LAW_DOC(:DATA_CLASS, :OBJECT_ID)"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        q.open();
        while (q.next()) {
            const int type = q.field(QStringLiteral("LAW_DOC_TYPE_ID")).asInt();
            // No group shows a document of any other type.
            if (type < 1 || type > 3)
                continue;
            TObjectLawDocInfo doc;
            doc.Id = q.field(QStringLiteral("ID")).asInt64();
            doc.LawDocId = q.field(QStringLiteral("LAW_DOC_ID")).asInt();
            doc.Have = q.field(QStringLiteral("HAVE")).asInt() != 0;
            doc.Need = q.field(QStringLiteral("NEED")).asInt() != 0;
            doc.Name = q.field(QStringLiteral("NAME")).asString();
            groups[size_t(type - 1)].second.push_back(doc);
        }
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
    m_model->Reset(std::move(groups));
    if (!m_tree)
        return;
    // Spans and expansion are set after each Reset so the new group rows get them; the first group
    // becomes current.
    for (int g = 0; g < m_model->rowCount(); ++g)
        m_tree->setFirstColumnSpanned(g, QModelIndex(), true);
    m_tree->expandAll();
    if (m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
}

// Acts only on a tick cell of a document. It finds the OBJECT_LAW_DOC row of this document and
// object or takes a new id, then writes only the clicked column by ID. The node changes only after
// the write succeeds, so a failure leaves the tick as it was; a missing id sets Error without
// throwing.
void TObjectLawDocs::ToggleTick(const QModelIndex& index) {
    TObjectLawDocInfo* node = m_model->Node(index);
    if (!node || node->Group || (index.column() != ldcHave && index.column() != ldcNeed))
        return;
    if (m_agencyId == 0 || m_agentId == 0)
        throw EInvalidData(QStringLiteral("TObjectLawDocs: не заполнены AgentId и AgencyId"));
    Error = false;
    const bool have = index.column() == ldcHave;
    // The new value is the opposite of the current tick.
    const bool value = !(have ? node->Have : node->Need);
    try {
        fb::Query find(m_tr, QStringLiteral("SELECT ID FROM OBJECT_LAW_DOC WHERE LAW_DOC_ID=:LAW_DOC_ID AND "
                                            "DATA_CLASS=:DATA_CLASS AND OBJECT_ID=:OBJECT_ID"));
        find.setParam(QStringLiteral("LAW_DOC_ID"), node->LawDocId);
        find.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        find.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        find.open();
        qint64 id = find.next() ? find.field(QStringLiteral("ID")).asInt64() : 0;
        find.close();
        if (id == 0) {
            TDM* dm = TDM::instance();
            id = dm ? dm->GenObjectSubDataId() : 0;
            if (id == 0) {
                Error = true;
                return;
            }
        }
        // The column's name is one of two fixed names, never a value.
        const QString field = have ? QStringLiteral("HAVE") : QStringLiteral("NEED");
        fb::Query q(m_tr, QStringLiteral("UPDATE OR INSERT INTO OBJECT_LAW_DOC (ID, LAW_DOC_ID, DATA_CLASS, OBJECT_ID, ") +
                              field +
                              QStringLiteral(", EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:ID, :LAW_DOC_ID, :DATA_CLASS, "
                                             ":OBJECT_ID, :VALUE, :EDIT_DT, :LOCAL_CHANGE_TYPE) MATCHING (ID)"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("LAW_DOC_ID"), node->LawDocId);
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        q.setParam(QStringLiteral("VALUE"), value ? 1 : 0);
        q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
        q.execute();
        node->Id = id;
        (have ? node->Have : node->Need) = value;
        m_model->Changed(index);
        Modified = true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
}

// Every failure of ToggleTick, EInvalidData for missing agency or agent included, is logged here
// and ends in the error box.
void TObjectLawDocs::clicked(const QModelIndex& index) {
    try {
        ToggleTick(index);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
    if (Error)
        ShowErrorMessage(m_owner);
}

// The binding ---------------------------------------------------------------------------------

TObjectLawDocDVC::TObjectLawDocDVC(QWidget* owner, qint64 objectId, DataClass dataClass, QTreeView* tree,
                                   fb::Transaction& tr)
    : TDVDetail(nullptr, QString()), m_docs(std::make_unique<TObjectLawDocs>(owner, objectId, dataClass, tree, tr)) {}

TObjectLawDocDVC::~TObjectLawDocDVC() = default;

QObject* TObjectLawDocDVC::GetControl() const {
    return m_docs->Tree();
}

bool TObjectLawDocDVC::GetEnabled() const {
    return m_docs->Tree() && m_docs->Tree()->isEnabled();
}

void TObjectLawDocDVC::SetEnabled(bool enabled) {
    if (m_docs->Tree())
        m_docs->Tree()->setEnabled(enabled);
}

bool TObjectLawDocDVC::GetVisible() const {
    return m_docs->Tree() && m_docs->Tree()->isVisible();
}

void TObjectLawDocDVC::SetVisible(bool visible) {
    if (m_docs->Tree())
        m_docs->Tree()->setVisible(visible);
}

// Load never throws; it reports a failure only through the returned value.
bool TObjectLawDocDVC::Load() {
    m_docs->Load();
    return !m_docs->Error;
}

void TObjectLawDocDVC::SetBaseDetailInfo(int agencyId, int agentId, qint64 objectId) {
    m_docs->SetBaseDetailInfo(agencyId, agentId, objectId);
}
