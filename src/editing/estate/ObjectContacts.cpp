/*
 * Keeps the list of contacts linked to one record (an object id and a data class), shows them in a
 * tree view as custom-drawn cards of varying height, and writes them back. TViewObjectContacts
 * owns a TObjectContactList and the TObjectContactModel over it, and installs that model and a
 * TObjectContactDelegate on the grid. LoadClients fills the list, and AddClient,
 * ChangeFocusedClientStatus, RemoveFocusedClient and drag and drop change it, each telling the
 * model so the view stays in step. Each list change sets Modified, and SaveClients sends the whole
 * list in its current order as one id=status string. The delegate both sizes and paints a card
 * from LayoutObjectContactRow, so measuring and drawing share one geometry.
 */
#include "editing/estate/ObjectContacts.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/choice/DefaultStringEdit.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace {

// The MIME type of dragged rows; readRows refuses data without it, so rows from other sources
// never drop here.
const char* const kMimeType = "application/x-dv-object-contacts";
// The reference kind whose names give a contact's status text in LoadClients.
const int kStatusKind = 36;
// Shared by measuring and drawing, so the wrapped heights LayoutObjectContactRow computes match
// what paint draws.
const int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Gives an empty string when the query has no such column or the value is null, which lets
// ReadObjectContact serve queries with different column sets.
QString text(const fb::Query& q, const char* name) {
    const int i = q.fieldIndex(QLatin1String(name));
    return i < 0 || q.field(i).isNull() ? QString() : q.field(i).asString();
}

QFont boldOf(QFont font) {
    font.setBold(true);
    return font;
}

// The wrapped height of a text in that width; 0 for none.
int textHeight(const QFont& font, int width, const QString& s) {
    if (s.isEmpty())
        return 0;
    // The 100000 height leaves room for any number of wrapped lines; a width below 1 is raised to
    // 1.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000), kTextFlags, s).height();
}

} // namespace

// --- TObjectContact -------------------------------------------------------------------------

const QImage& TObjectContact::Thumbnail() const {
    // Decodes lazily on the first request and only once, even when decoding fails.
    if (!m_decoded) {
        m_decoded = true;
        // Bytes that are no picture leave it empty.
        m_thumbnail = QImage::fromData(m_jpeg);
    }
    return m_thumbnail;
}

void TObjectContact::SetThumbnailJpeg(const QByteArray& jpeg) {
    m_jpeg = jpeg;
    m_thumbnail = QImage();
    // Empty bytes count as decoded, so Thumbnail returns the null image without calling the
    // decoder; other bytes wait for the next Thumbnail call.
    m_decoded = jpeg.isEmpty();
}

// Fills the card fields common to both contact queries; Id, StatusId and StatusText are left to
// the caller.
void ReadObjectContact(const fb::Query& q, TObjectContact& c) {
    c.Name = text(q, "NAME_AS");
    c.Company = text(q, "COMPANY");
    for (int i = 0; i < 5; ++i)
        c.Companies[i] = text(q, QStringLiteral("COMPANY_%1").arg(i + 1).toLatin1().constData());
    const int num = text(q, "COMPANY_DEFAULT_NUM").toInt();
    // A missing or out-of-range default number falls back to 1: "" or "7" gives 1, "3" gives 3.
    // LayoutObjectContactRow leaves the company of this number out of the others.
    c.CompanyDefaultNum = quint8(num >= 1 && num <= 5 ? num : 1);
    c.PhoneWork = text(q, "PHONE_WORK");
    c.PhoneMobile = text(q, "PHONE_MOBILE");
    c.PhoneHome = text(q, "PHONE_HOME");
    c.Email = text(q, "EMAIL");
    const int photo = q.fieldIndex(QStringLiteral("PHOTO_THUMB"));
    c.SetThumbnailJpeg(photo >= 0 && !q.field(photo).isNull() ? q.field(photo).asBytes() : QByteArray());
}

// --- TObjectContactList ---------------------------------------------------------------------

int TObjectContactList::IndexOf(qint64 id) const {
    // Linear search that returns the first row with that id, or -1.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Id == id)
            return i;
    return -1;
}

// Takes ownership. The returned pointer stays valid while the item is listed, since the vector
// holds unique_ptrs and moving them keeps the objects in place.
TObjectContact* TObjectContactList::Add(std::unique_ptr<TObjectContact> contact) {
    m_items.push_back(std::move(contact));
    Modified = true;
    return m_items.back().get();
}

TObjectContact* TObjectContactList::Add(qint64 id, const QString& note) {
    auto contact = std::make_unique<TObjectContact>();
    contact->Id = id;
    contact->Note = note;
    return Add(std::move(contact));
}

// An id not in the list is ignored.
void TObjectContactList::Remove(qint64 id) {
    const int i = IndexOf(id);
    if (i >= 0)
        RemoveAt(i);
}

// The index must be a valid row.
void TObjectContactList::RemoveAt(int index) {
    m_items.erase(m_items.begin() + index);
    Modified = true;
}

// Removes the item and reinserts it so it ends at index to of the final list: with A B C D,
// Move(0, 2) gives B C A D and Move(3, 1) gives A D B C. Both indexes must be valid.
void TObjectContactList::Move(int from, int to) {
    if (from == to)
        return;
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Modified = true;
}

void TObjectContactList::Clear() {
    m_items.clear();
    Modified = true;
}

// The text SaveClients passes to SET_OBJECT_CONTACT: id=status pairs in list order joined by '|'.
// For example, contacts 12 (status 3) and 40 (status 5) give "12=3|40=5", and an empty list gives
// an empty string.
QString TObjectContactList::ArgumentText() const {
    QStringList parts;
    for (const auto& c : m_items)
        parts << QStringLiteral("%1=%2").arg(c->Id).arg(c->StatusId);
    return parts.join(u'|');
}

// --- TObjectContactModel --------------------------------------------------------------------

TObjectContactModel::TObjectContactModel(TObjectContactList& list, QObject* parent)
    : QAbstractListModel(parent), m_list(list) {}

// Returns null for an invalid index, one of another model, or a row past the end, so callers can
// pass any index from the view or a drop.
TObjectContact* TObjectContactModel::ContactAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() >= m_list.Count())
        return nullptr;
    return m_list.Item(index.row());
}

// Removing and Removed must bracket the list removal in that order, so attached views see the row
// leave in step with the list.
void TObjectContactModel::Removing(int row) {
    beginRemoveRows(QModelIndex(), row, row);
}

void TObjectContactModel::Removed() {
    endRemoveRows();
}

// Moves the sorted rows one by one to the current place of the target contact. Each contact is
// looked up again by id before its move, because earlier moves shift indexes. An empty set, any
// row out of range, or a first row equal to the target is refused; other rows already at the
// target are skipped.
bool TObjectContactModel::MoveRows(QList<int> rows, int targetRow) {
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() || rows.first() == targetRow || targetRow < 0 || targetRow >= m_list.Count() ||
        rows.first() < 0 || rows.last() >= m_list.Count())
        return false;
    QList<TObjectContact*> moving;
    for (const int r : rows)
        moving << m_list.Item(r);
    TObjectContact* target = m_list.Item(targetRow);
    for (TObjectContact* c : moving) {
        const int from = m_list.IndexOf(c->Id);
        const int to = m_list.IndexOf(target->Id);
        if (from == to)
            continue;
        // Qt names the row the moved one goes before.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        // The list takes the final index: moving row 0 to row 2 tells Qt 3 above but calls Move(0,
        // 2).
        m_list.Move(from, to);
        endMoveRows();
    }
    m_list.Modified = true;
    return true;
}

// A flat list: only the root has rows.
int TObjectContactModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.Count();
}

QVariant TObjectContactModel::data(const QModelIndex& index, int role) const {
    const TObjectContact* c = ContactAt(index);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Display and tooltip give only the name; the delegate draws the other fields itself.
        return c->Name;
    case ContactIdRole:
        return c->Id;
    default:
        return {};
    }
}

Qt::ItemFlags TObjectContactModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Items accept drops onto themselves; canDropMimeData allows only such drops, not drops
    // between rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemNeverHasChildren;
}

Qt::DropActions TObjectContactModel::supportedDropActions() const {
    return Qt::MoveAction;
}

Qt::DropActions TObjectContactModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QStringList TObjectContactModel::mimeTypes() const {
    return {QLatin1String(kMimeType)};
}

// Packs the source model's address and the distinct valid rows; a row's several indexes count
// once.
QMimeData* TObjectContactModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The model itself, so that only its own grid accepts the rows.
    out << quint64(reinterpret_cast<quintptr>(this));
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        if (ContactAt(i) && !rows.contains(i.row()))
            rows << i.row();
    out << rows;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kMimeType), bytes);
    return data;
}

namespace {

// Succeeds only for kMimeType data written by this same model that holds a readable, non-empty row
// list.
bool readRows(const QMimeData* data, const QAbstractItemModel* model, QList<int>& rows) {
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return false;
    QByteArray bytes = data->data(QLatin1String(kMimeType));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    quint64 source = 0;
    in >> source >> rows;
    return in.status() == QDataStream::Ok && source == quint64(reinterpret_cast<quintptr>(model)) && !rows.isEmpty();
}

} // namespace

bool TObjectContactModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                          const QModelIndex& parent) const {
    QList<int> rows;
    // Only a move dropped onto an existing contact (row < 0 with a valid parent) is taken; a drop
    // between rows or past the end is refused.
    if (action != Qt::MoveAction || row >= 0 || !ContactAt(parent) || !readRows(data, this, rows))
        return false;
    // Dropping onto the first dragged row is refused, as MoveRows would refuse it.
    return *std::min_element(rows.begin(), rows.end()) != parent.row();
}

bool TObjectContactModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QList<int> rows;
    // The rows were already checked by canDropMimeData, so the read is not tested again.
    readRows(data, this, rows);
    return MoveRows(rows, parent.row());
}

// --- Drawing --------------------------------------------------------------------------------

TObjectContactRowLayout LayoutObjectContactRow(const TObjectContact& c, const QFont& font, int width,
                                               int margin) {
    // Stacks blocks from y = 5: status, name, company, other companies, then phones beside the
    // thumbnail. Each non-empty text block adds its height plus 2; an empty one gets a zero-height
    // rect at the current y and adds nothing.
    TObjectContactRowLayout l;
    const QFont bold = boldOf(font);
    const int textWidth = std::max(1, width - 2 * margin);
    int y = 5;
    auto block = [&](QRect& rect, const QFont& f, const QString& s, int w) {
        const int h = textHeight(f, w, s);
        rect = QRect(margin, y, w, h);
        if (h > 0)
            y += h + 2;
    };
    block(l.Status, bold, c.StatusText, textWidth);
    block(l.Name, font, c.Name, textWidth);
    block(l.Company, bold, c.Company, textWidth);
    // The companies other than the default one, one per line, skipping empty slots.
    QStringList others;
    for (int i = 0; i < 5; ++i)
        if (i + 1 != c.CompanyDefaultNum && !c.Companies[i].isEmpty())
            others << c.Companies[i];
    l.OtherCompaniesText = others.join(u'\n');
    block(l.OtherCompanies, font, l.OtherCompaniesText, textWidth);

    QStringList phones;
    for (const QString& s : {c.PhoneWork, c.PhoneMobile, c.PhoneHome, c.Email})
        if (!s.isEmpty())
            phones << s;
    l.PhonesText = phones.join(u'\n');
    const QImage& thumb = c.Thumbnail();
    // Phones wrap in the width left beside the thumbnail and its 2-pixel gap. For example, width
    // 200, margin 4 and a 60-wide thumbnail give a text width of 192 and a phones width of 130.
    const int thumbWidth = thumb.isNull() ? 0 : thumb.width() + 2;
    const int phonesWidth = std::max(1, textWidth - thumbWidth);
    const int h = textHeight(font, phonesWidth, l.PhonesText);
    l.Phones = QRect(margin, y, phonesWidth, h);
    if (!thumb.isNull())
        l.Thumbnail = QRect(width - thumb.width() - 2, y, thumb.width(), thumb.height());
    // The last line is as tall as the taller of phones and thumbnail and always adds 2, so a card
    // with no texts and no picture is 7 pixels high.
    y += std::max(h, thumb.isNull() ? 0 : thumb.height()) + 2;
    l.Height = y;
    return l;
}

void TObjectContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    auto* model = qobject_cast<const TObjectContactModel*>(index.model());
    const TObjectContact* c = model ? model->ContactAt(index) : nullptr;
    if (!c) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Draws the styled background (selection, focus) with the text cleared, so the default text
    // does not overlap the card.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    // On a selected row every text uses the highlighted-text colour; otherwise each block gets its
    // own colour below.
    const QColor canvas = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    // The layout is in row-local coordinates, hence the translate after save; restore undoes it.
    const TObjectContactRowLayout l = LayoutObjectContactRow(*c, option.font, option.rect.width(), kMargin);
    painter->save();
    painter->translate(option.rect.topLeft());
    const QFont bold = boldOf(option.font);

    painter->setFont(bold);
    painter->setPen(selected ? canvas : pal.color(QPalette::Link));
    painter->drawText(l.Status, kTextFlags, c->StatusText);
    if (!c->StatusText.isEmpty()) {
        // A rule from the end of the status to the right edge, at half the text's height.
        const int end = l.Status.left() + QFontMetrics(bold).horizontalAdvance(c->StatusText) + 4;
        const int mid = l.Status.top() + QFontMetrics(bold).height() / 2;
        // The rule is drawn only when the status text ends before the right margin.
        if (end < option.rect.width() - kMargin)
            painter->drawLine(end, mid, option.rect.width() - kMargin, mid);
    }
    painter->setFont(option.font);
    painter->setPen(selected ? canvas : pal.color(QPalette::WindowText));
    painter->drawText(l.Name, kTextFlags, c->Name);
    painter->setFont(bold);
    painter->drawText(l.Company, kTextFlags, c->Company);
    painter->setFont(option.font);
    // Other companies are drawn in a fixed grey unless the row is selected.
    painter->setPen(selected ? canvas : QColor(128, 128, 128));
    painter->drawText(l.OtherCompanies, kTextFlags, l.OtherCompaniesText);
    painter->setPen(selected ? canvas : pal.color(QPalette::WindowText));
    painter->drawText(l.Phones, kTextFlags, l.PhonesText);
    // l.Thumbnail is null when the contact has no picture, so drawImage runs only with a decoded
    // image.
    if (!l.Thumbnail.isNull())
        painter->drawImage(l.Thumbnail.topLeft(), c->Thumbnail());
    painter->restore();
}

QSize TObjectContactDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* model = qobject_cast<const TObjectContactModel*>(index.model());
    const TObjectContact* c = model ? model->ContactAt(index) : nullptr;
    if (!c)
        return QStyledItemDelegate::sizeHint(option, index);
    // The column's width, as the row is drawn in it.
    int width = option.rect.width();
    // In a tree view the first column's width is used; the option's rect serves elsewhere, and 200
    // serves when neither gives a positive width.
    if (auto* view = qobject_cast<const QTreeView*>(option.widget))
        width = view->columnWidth(0);
    if (width <= 0)
        width = 200;
    return {width, LayoutObjectContactRow(*c, option.font, width, kMargin).Height};
}

// --- TViewObjectContacts --------------------------------------------------------------------

TViewObjectContacts::TViewObjectContacts(QTreeView* grid, quint8 mode, qint64 objectId, DataClass dataClass,
                                         fb::Transaction& tr)
    : QObject(grid), m_grid(grid), m_tr(tr), m_objectId(objectId), m_dataClass(dataClass), m_mode(mode) {
    // The model is a child of this object, which is a child of the grid; the destructor takes the
    // model off the grid first.
    m_model = new TObjectContactModel(m_list, this);
    grid->setModel(m_model);
    grid->setItemDelegate(new TObjectContactDelegate(grid));
    grid->setHeaderHidden(true);
    grid->setRootIsDecorated(false);
    // Cards differ in height, so uniform heights are off, and ChangeFocusedClientStatus re-lays
    // out the rows after a change.
    grid->setUniformRowHeights(false);
    grid->setWordWrap(true);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setDragEnabled(true);
    grid->setAcceptDrops(true);
    grid->setDropIndicatorShown(true);
    grid->setDragDropMode(QAbstractItemView::InternalMove);
    // Overwrite mode makes the view drop onto items rather than between them, which is the only
    // drop canDropMimeData accepts.
    grid->setDragDropOverwriteMode(true);
    grid->setDefaultDropAction(Qt::MoveAction);
    grid->header()->setStretchLastSection(true);
    connect(grid, &QTreeView::doubleClicked, this, &TViewObjectContacts::openFocused);
}

TViewObjectContacts::~TViewObjectContacts() {
    // m_grid is null once the grid is gone. Otherwise the model is taken off the grid before this
    // object, the model's parent, deletes it.
    if (m_grid) {
        disconnect(m_grid, nullptr, this, nullptr);
        m_grid->setModel(nullptr);
    }
}

QTreeView* TViewObjectContacts::Grid() const {
    return m_grid.data();
}

QWidget* TViewObjectContacts::owner() const {
    return m_grid ? m_grid->window() : nullptr;
}

// The row of the grid's current index, or -1 when there is none, it is no contact, or the grid is
// gone.
int TViewObjectContacts::focusedRow() const {
    if (!m_grid)
        return -1;
    const QModelIndex i = m_grid->currentIndex();
    return m_model->ContactAt(i) ? i.row() : -1;
}

// Replaces the list with the record's stored links in NPP order, resets the view around the change
// and clears Modified; on error it logs and returns false.
bool TViewObjectContacts::LoadClients() {
    m_error = false;
    bool resetting = false;
    try {
        // Every link when the user may see the record fully, else those of the clients he may.
        fb::Query q(m_tr,
                    QStringLiteral(
                        "SELECT c.* FROM V_OBJECT_CONTACT c LEFT JOIN GET_OBJECT_RIGHT(11, c.contact_id, :DBUSER_ID) r "
                        "on 1=1 WHERE c.OBJECT_ID=:OBJECT_ID and c.DATA_CLASS=:DATA_CLASS and (r.allow_full_view=1 "
                        "or EXISTS(SELECT * FROM GET_OBJECT_RIGHT(:DATA_CLASS, :OBJECT_ID, :DBUSER_ID) r WHERE "
                        "r.allow_full_view=1)) ORDER BY c.NPP"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.open();
        // The reset begins only after the query opened, and resetting records that: a failure in
        // open needs no EndReset, while one during reading must close the reset.
        m_model->BeginReset();
        resetting = true;
        m_list.Clear();
        const TReferenceList* refs = TReferenceList::instance();
        while (q.next()) {
            auto c = std::make_unique<TObjectContact>();
            c->Id = q.field(QStringLiteral("CONTACT_ID")).asInt64();
            ReadObjectContact(q, *c);
            c->StatusId = q.field(QStringLiteral("CONTACT_STATUS_ID")).asInt();
            if (refs)
                c->StatusText = refs->GetValueText(UserSettings().CityId, kStatusKind, c->StatusId, rfNAME);
            m_list.Add(std::move(c));
        }
        // Add marks the list modified, but a fresh load is not a change.
        m_list.Modified = false;
        m_model->EndReset();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        m_error = true;
        // A failure while reading leaves the rows read so far.
        if (resetting)
            m_model->EndReset();
    }
    return !m_error;
}

// Writes the whole list in its current order through one procedure call in the view's transaction;
// no commit happens here.
bool TViewObjectContacts::SaveClients() {
    m_error = false;
    try {
        fb::Query q(m_tr, QStringLiteral("EXECUTE PROCEDURE SET_OBJECT_CONTACT(:DATA_CLASS, :OBJECT_ID, :CONTACTS)"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        q.setParam(QStringLiteral("CONTACTS"), m_list.ArgumentText());
        q.execute();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        m_error = true;
    }
    return !m_error;
}

// Returns the new row, or -1 when the contact is already listed, the status dialog is cancelled,
// the contact is not found, or the query fails; only a failing query sets the error flag. A status
// of 0 asks the user for one.
int TViewObjectContacts::AddClient(int statusId, const QString& statusText, qint64 contactId) {
    m_error = false;
    if (m_list.IndexOf(contactId) >= 0)
        return -1;
    int status = statusId;
    QString statusName = statusText;
    if (status == 0 && !ChooseClientStatus(owner(), m_mode, status, statusName))
        return -1;
    try {
        // Picks each default company, phone and email by its default number under the column names
        // ReadObjectContact reads.
        fb::Query q(
            m_tr,
            QStringLiteral(
                "select c.name_as, oph.photo_thumb, case c.company_default_num when 2 then c.company_2 when 3 then "
                "c.company_3 when 4 then c.company_4 when 5 then c.company_5 else c.company_1 end company, "
                "c.company_1, c.company_2, c.company_3, c.company_4, c.company_5, c.company_default_num, case "
                "c.phone_work_default_num when 2 then c.phone_work_2 when 3 then c.phone_work_3 else c.phone_work_1 "
                "end phone_work, case c.phone_mobile_default_num when 2 then c.phone_mobile_2 when 3 then "
                "c.phone_mobile_3 else c.phone_mobile_1 end phone_mobile, case c.phone_home_default_num when 2 then "
                "c.phone_home_2 else c.phone_home_1 end phone_home, case c.email_default_num when 2 then c.email_2 "
                "when 3 then c.email_3 else c.email_1 end email from v_contact c left join object_photo oph on "
                "oph.object_id = c.id and oph.photo_type=1 and oph.npp=1 and oph.data_class=11 where c.id=:ID"));
        q.setParam(QStringLiteral("ID"), contactId);
        q.open();
        if (!q.next())
            return -1;
        auto c = std::make_unique<TObjectContact>();
        c->Id = contactId;
        c->StatusId = status;
        c->StatusText = statusName;
        ReadObjectContact(q, *c);
        // BeginAppend and EndAppend bracket the append so the view inserts the row.
        m_model->BeginAppend();
        m_list.Add(std::move(c));
        m_model->EndAppend();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        m_error = true;
        return -1;
    }
    if (m_grid)
        m_grid->setCurrentIndex(QModelIndex());
    return m_list.Count() - 1;
}

// Lets the user choose a new status for the focused contact; a cancelled choice or no focused row
// leaves everything unchanged.
void TViewObjectContacts::ChangeFocusedClientStatus() {
    const int row = focusedRow();
    if (row < 0)
        return;
    TObjectContact* c = m_list.Item(row);
    int status = c->StatusId;
    QString name = c->StatusText;
    if (!ChooseClientStatus(owner(), m_mode, status, name))
        return;
    c->StatusId = status;
    c->StatusText = name;
    m_list.Modified = true;
    const QModelIndex index = m_model->index(row, 0);
    emit m_model->dataChanged(index, index);
    // The status may take another number of lines.
    if (m_grid)
        m_grid->doItemsLayout();
}

// Removes the focused contact, or does nothing without one; the removal reaches the database only
// through SaveClients.
void TViewObjectContacts::RemoveFocusedClient() {
    m_error = false;
    const int row = focusedRow();
    if (row < 0)
        return;
    m_model->Removing(row);
    m_list.RemoveAt(row);
    m_model->Removed();
}

void TViewObjectContacts::openFocused(const QModelIndex& index) {
    const TObjectContact* c = m_model->ContactAt(index);
    if (!c)
        return;
    // Opens the contact's own edit form over this window; without a form manager nothing opens.
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(owner(), DC_CONTACT, c->Id, false);
}

// Shows a one-combo dialog of the contact statuses for mode, preselecting statusId. On OK it
// writes the chosen id and name back and returns true; otherwise it returns false and leaves both
// unchanged.
bool TViewObjectContacts::ChooseClientStatus(QWidget* owner, quint8 mode, int& statusId, QString& statusText) {
    TStringListTarget names;
    TIdList ids;
    TReferenceStrings::FillContactStatuses(names, &ids, 0, mode);
    // -1 when statusId is not among the ids: the combo then starts with no choice, and validate
    // refuses OK until one is made.
    const int current = ids.IndexOf(statusId);
    QStringList values{current >= 0 ? names.Lines.value(current) : QString()};
    const auto fill = [&names, current](TDefaultFieldList& fields) {
        auto* combo = qobject_cast<QComboBox*>(fields.GetItem(0)->Control());
        if (!combo)
            return;
        combo->clear();
        combo->setEditable(false);
        combo->addItems(names.Lines);
        combo->setCurrentIndex(current);
    };
    const auto validate = [](TfmDefaultStringEdit* dialog, TDefaultFieldList& fields) {
        auto* combo = qobject_cast<QComboBox*>(fields.GetItem(0)->Control());
        if (combo && combo->currentIndex() >= 0)
            return true;
        // The first letter of 'Cтатус' is a Latin C, as the program always wrote it.
        ShowSystemMessageBox(dialog, QStringLiteral("Необходимо ввести поле 'Cтатус'"), QStringLiteral("Ошибка"),
                             MsgIcon::Error);
        return false;
    };
    if (!AskFieldValues(owner, QStringLiteral("Изменение статуса"), QString(), validate, fill, {}, {dfkCombo}, values,
                        {QStringLiteral("Статус")}))
        return false;
    // The dialog returns the combo's text, which is mapped back to the first status of that name.
    const int chosen = int(names.Lines.indexOf(values.value(0)));
    // A name not found in the list gives false.
    if (chosen < 0 || chosen >= ids.count())
        return false;
    statusId = int(ids.GetId(chosen));
    statusText = names.Lines.at(chosen);
    return true;
}
