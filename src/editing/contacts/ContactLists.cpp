/*
 * Shows records related to a contact or a company as single-column rows in a tree. A contact gets
 * its offers and demands with their notes; a company gets its contacts, each with its post there,
 * phones and e-mail. TRelatedRecordList attaches a TRelatedRecordsModel to the tree it is a child
 * of. Load runs the subclass's Read in the shared transaction and turns any exception into the
 * Error flag; each Read runs its select and refills the model. A double click opens the row's
 * record through the form manager.
 */
#include "editing/contacts/ContactLists.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// A row as high as its lines, at least the tree's usual row, and 5 pixels more.
class TRelatedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A row's line count is its newlines plus one. With two newlines and a line spacing of 16,
        // textHeight is 48; it is compared as 50 with the usual height plus 4, and 5 is added to
        // the larger.
        const int lines = index.data().toString().count(u'\n') + 1;
        const int textHeight = option.fontMetrics.lineSpacing() * lines;
        const int defaultHeight = option.fontMetrics.height() + 4;
        size.setHeight(qMax(textHeight + 2, defaultHeight) + 5);
        return size;
    }
};

// The five selects of one side, joined by UNION, each through the kind's note procedure.
QString notesSelect(const std::array<DataClass, 5>& classes, const char* const (&procedures)[5]) {
    // All five parts select the same four columns, so they can be joined by UNION, which also
    // drops duplicate rows. The LEFT JOIN on 1=1 keeps a link row with a null note when its
    // procedure returns nothing.
    QString sql;
    for (size_t i = 0; i < classes.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral("UNION ");
        sql += QStringLiteral("SELECT OC.data_class, oc.object_id, OC.contact_status_id, n.note_str FROM "
                              "object_contact oc LEFT JOIN %1(oc.object_id, :DBUSER_ID) n on 1=1 WHERE "
                              "OC.data_class=%2 AND OC.contact_id=:CONTACT_ID ")
                   .arg(QLatin1String(procedures[i]))
                   .arg(classes[i]);
    }
    return sql;
}

} // namespace

QString CompanyContactLine(const TRelatedRecord& contact, qint64 companyId) {
    // The line starts with the contact's name. The post comes only from the first company slot
    // that matches companyId; if no slot matches, no post is added.
    QString line = contact.NameAs;
    const QString separator = QStringLiteral(", ");
    for (size_t slot = 0; slot < contact.CompanyIds.size(); ++slot) {
        if (contact.CompanyIds[slot] != companyId)
            continue;
        if (!contact.CompanyPosts[slot].isEmpty())
            AppendDelimited(line, QStringLiteral("должность: ") + contact.CompanyPosts[slot], separator);
        break;
    }
    if (!contact.PhoneWork.isEmpty())
        AppendDelimited(line, QStringLiteral("раб.тел.: ") + contact.PhoneWork, separator);
    if (!contact.PhoneMobile.isEmpty())
        AppendDelimited(line, QStringLiteral("сот.тел.: ") + contact.PhoneMobile, separator);
    if (!contact.Email.isEmpty())
        AppendDelimited(line, QStringLiteral("e-mail: ") + contact.Email, separator);
    return line;
}

// TRelatedRecordsModel ------------------------------------------------------------------------

int TRelatedRecordsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TRelatedRecordsModel::data(const QModelIndex& index, int role) const {
    // Only column 0 has data, and At returns null for rows out of range.
    const TRelatedRecord* row = index.isValid() && index.column() == 0 ? At(index.row()) : nullptr;
    if (!row || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    // Contacts show their composed line and other records their note; the tooltip shows the same
    // text.
    return row->RecordDataClass == DC_CONTACT ? CompanyContactLine(*row, m_companyId) : row->Note;
}

void TRelatedRecordsModel::SetRows(std::vector<TRelatedRecord> rows, qint64 companyId) {
    beginResetModel();
    m_rows = std::move(rows);
    m_companyId = companyId;
    endResetModel();
}

void TRelatedRecordsModel::Append(TRelatedRecord row) {
    const int at = int(m_rows.size());
    // Inserting one row at the end lets views update that row instead of resetting the whole
    // model.
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void TRelatedRecordsModel::Clear() {
    // Clearing keeps the company id already set.
    SetRows({}, m_companyId);
}

const TRelatedRecord* TRelatedRecordsModel::At(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

// TRelatedRecordList -----------------------------------------------------------------------

TRelatedRecordList::TRelatedRecordList(fb::Transaction& tr, qint64 ownerId, QTreeView* tree)
    : QObject(tree), m_model(new TRelatedRecordsModel(this)), m_tr(tr), m_ownerId(ownerId), m_tree(tree),
      m_treeObject(tree) {
    tree->setModel(m_model);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    // The delegate gives rows different heights, so uniform row heights must stay off.
    tree->setUniformRowHeights(false);
    tree->setWordWrap(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setItemDelegate(new TRelatedRowDelegate(tree));
    tree->header()->setStretchLastSection(true);
    // The double click has already made the clicked row current, so OpenFocused opens that row.
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OpenFocused();
    });
}

TRelatedRecordList::~TRelatedRecordList() {
    // As the tree's child this mostly dies inside the tree's own destruction, when the tree is no
    // tree any more and must not be called; the tree lets go of the model when the model goes.
    if (parent() != m_treeObject && m_tree && m_tree->model() == m_model)
        m_tree->setModel(nullptr);
}

bool TRelatedRecordList::Load() {
    // Error is reset on each load, so a successful reload clears an earlier failure.
    Error = false;
    try {
        Read(m_tr);
    } catch (const std::exception& e) {
        // The exception is logged and not rethrown; the caller only sees false.
        WriteErrorLog(e);
        Error = true;
    }
    return !Error;
}

void TRelatedRecordList::OpenFocused() {
    if (!m_tree)
        return;
    // An invalid current index has row -1, for which At returns null and nothing opens.
    const TRelatedRecord* row = m_model->At(m_tree->currentIndex().row());
    TFormManager* manager = TFormManager::instance();
    if (!row || !manager)
        return;
    manager->OpenEditForm(m_tree->window(), row->RecordDataClass, row->Id, false);
}

// Offers and demands of a contact ---------------------------------------------------------

namespace {

void readNotes(fb::Transaction& tr, const QString& sql, qint64 contactId, TRelatedRecordsModel& model) {
    fb::Query q(tr, sql);
    // Each parameter is set once and serves all five UNION parts, which use the same names.
    q.setParam(QStringLiteral("CONTACT_ID"), contactId);
    q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
    q.open();
    // The model is cleared only after the query has opened, so a failing open leaves the old rows
    // in place.
    model.Clear();
    while (q.next()) {
        TRelatedRecord row;
        row.RecordDataClass = DataClass(q.field(QStringLiteral("DATA_CLASS")).asInt());
        row.Id = q.field(QStringLiteral("OBJECT_ID")).asInt64();
        row.Note = q.field(QStringLiteral("NOTE_STR")).asString();
        model.Append(std::move(row));
    }
}

} // namespace

QString TContactObjectList::Select() {
    // kOfferDataClasses must list the kinds in the same order as these procedures, since
    // notesSelect pairs them by position.
    return notesSelect(kOfferDataClasses,
                       {"get_commerce_note", "get_flat_note", "get_house_note", "get_garage_note", "get_land_note"});
}

void TContactObjectList::Read(fb::Transaction& tr) {
    readNotes(tr, Select(), OwnerId(), *m_model);
}

QString TContactDemandList::Select() {
    return notesSelect(
        {DC_COMMERCE_DEMAND, DC_FLAT_DEMAND, DC_HOUSE_DEMAND, DC_GARAGE_DEMAND, DC_LAND_DEMAND},
        {"get_commerce_demand_note", "get_flat_demand_note", "get_house_demand_note",
         "get_garage_demand_note", "get_land_demand_note"});
}

void TContactDemandList::Read(fb::Transaction& tr) {
    readNotes(tr, Select(), OwnerId(), *m_model);
}

// Contacts of a company ---------------------------------------------------------------------

QString TCompanyContactList::Select() {
    // DECODE picks each contact's default number; for example, PHONE_MOBILE_DEFAULT_NUM 3 gives
    // PHONE_MOBILE_3, and any value not listed, null included, gives the first column.
    return QStringLiteral(
        "SELECT ID, NAME_AS, AGENCY_ID, AGENT_ID, FILIAL_ID, ACCESS_AGENT_IDS, COMPANY_1_ID, COMPANY_2_ID, "
        "COMPANY_3_ID, COMPANY_4_ID, COMPANY_5_ID, COMPANY_POST_1, COMPANY_POST_2, COMPANY_POST_3, "
        "COMPANY_POST_4, COMPANY_POST_5, "
        "DECODE(PHONE_WORK_DEFAULT_NUM, 2, PHONE_WORK_2, PHONE_WORK_1) PHONE_WORK, "
        "DECODE(PHONE_MOBILE_DEFAULT_NUM, 2, PHONE_MOBILE_2, 3, PHONE_MOBILE_3, PHONE_MOBILE_1) PHONE_MOBILE, "
        "DECODE(EMAIL_DEFAULT_NUM, 2, EMAIL_2, 3, EMAIL_3, EMAIL_1) EMAIL "
        "FROM CONTACT WHERE COMPANY_1_ID=:COMPANY_ID OR COMPANY_2_ID=:COMPANY_ID OR COMPANY_3_ID=:COMPANY_ID "
        "OR COMPANY_4_ID=:COMPANY_ID OR COMPANY_5_ID=:COMPANY_ID ORDER BY NAME_AS");
}

void TCompanyContactList::Read(fb::Transaction& tr) {
    const qint64 companyId = OwnerId();
    fb::Query q(tr, Select());
    q.setParam(QStringLiteral("COMPANY_ID"), companyId);
    q.open();
    // Clears the rows and also stores the company id that CompanyContactLine uses to find the
    // post.
    m_model->SetRows({}, companyId);
    const TDM* dm = TDM::instance();
    while (q.next()) {
        // Contacts the user may not fully see are skipped, and without a data module instance
        // every row is skipped.
        if (!dm || !dm->CheckQueryFullAccess(q))
            continue;
        TRelatedRecord row;
        row.RecordDataClass = DC_CONTACT;
        row.Id = q.field(QStringLiteral("ID")).asInt64();
        row.NameAs = q.field(QStringLiteral("NAME_AS")).asString();
        row.PhoneWork = q.field(QStringLiteral("PHONE_WORK")).asString();
        row.PhoneMobile = q.field(QStringLiteral("PHONE_MOBILE")).asString();
        row.Email = q.field(QStringLiteral("EMAIL")).asString();
        // All five slots are read so CompanyContactLine can find which slot holds this company.
        for (int slot = 0; slot < 5; ++slot) {
            row.CompanyIds[size_t(slot)] = q.field(QStringLiteral("COMPANY_%1_ID").arg(slot + 1)).asInt64();
            row.CompanyPosts[size_t(slot)] = q.field(QStringLiteral("COMPANY_POST_%1").arg(slot + 1)).asString();
        }
        m_model->Append(std::move(row));
    }
}
