/*
 * Loads and draws the rich lines of a record's card tree: messages, linked contacts, publication
 * channels, phone numbers, files and web links. TCardObjectDetail keeps a list of text lines with
 * Ids and the subclasses' lists indexed the same way; each subclass's Load runs its query inside
 * LoadLines, which empties the lists, catches failures and derives Text and IsEmpty.
 * MeasureHeight, Paint and LineAt lay lines out alike, so a click lands on the line drawn under
 * it; HotIndex holds that line and DblClick acts on it. TCardObjectNameList draws files and web
 * links as fixed-height single lines instead.
 */
#include "cards/CardObjectDetail.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "editing/details/ObjectFiles.h"
#include "editing/phones/CloudPbx.h"
#include "firebird/Query.h"
#include "framework/itemlist/WebLink.h"
#include "framework/list/ToolbarItems.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kContactStatusBook = 36;
constexpr int kPublishChannelKind = 114;

// Without a tree the application palette stands in.
QPalette treePalette(QTreeView* tree) {
    return tree ? tree->palette() : QApplication::palette();
}

// A node counts as focused when the tree's current index is at the same row under the same parent;
// the column is not compared, so both cells of the row count as focused.
bool isFocusedNode(QTreeView* tree, const QModelIndex& index) {
    if (!tree || !index.isValid())
        return false;
    const QModelIndex current = tree->currentIndex();
    return current.isValid() && current.row() == index.row() && current.parent() == index.parent();
}

// Two pixels over the font height give each name line a little room; the name lists'
// MeasureHeight, Paint and LineAt all use it.
int nameLineHeight(QTreeView* tree) {
    return QFontMetrics(CardTreeFont(tree)).height() + 2;
}

} // namespace

// Without a tree the application font stands in, as the palette does.
QFont CardTreeFont(QTreeView* tree) {
    return tree ? tree->font() : QApplication::font();
}

// --- TCardObjectDetail ------------------------------------------------------------------

TCardObjectDetail::TCardObjectDetail(fb::Transaction* transaction, qint64 id, ::DataClass dataClass)
    : Transaction(transaction) {
    ObjectId = id;
    DataClass = dataClass;
    TextInDocument = true;
}

QWidget* TCardObjectDetail::OwnerOf(QTreeView* tree) const {
    return tree ? tree->window() : nullptr;
}

// Every list is emptied before fill runs, so a reload never mixes old and new lines; after a query
// fails midway, the lines read so far stay, with LoadError set.
void TCardObjectDetail::LoadLines(const std::function<void()>& fill) {
    Ids.Clear();
    Lines.clear();
    ClearLists();
    LoadError = false;
    // The hot line is dropped because an index from the previous load may point past the new
    // lines.
    HotIndex = -1;
    try {
        fill();
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    // Text and IsEmpty come from Lines after fill, whether or not it failed.
    Text = Lines.join(u'\n');
    IsEmpty = Lines.isEmpty();
}

// Both margins are taken off, and the width never drops below 1, so wrapping is never measured in
// a zero width.
int TCardObjectDetail::TextWidth(QTreeView*, const QRect& cell) const {
    return std::max(1, cell.width() - 2 * kCardTextMargin);
}

int TCardObjectDetail::LineHeight(const QFontMetrics& metrics, int width, int index) const {
    const QString& text = Lines.at(index);
    // Without word breaking a line is measured in a huge rect, so only its own line breaks add
    // height; a message of three text lines measures three font lines high.
    if (!WordBreak)
        return metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).height();
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

int TCardObjectDetail::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex&) {
    if (Lines.isEmpty())
        return 0;
    int width = 0;
    // A line without a caption spans the viewport, one with a caption only the value column;
    // without a tree the option's rect is used, or 400 when it is empty.
    if (tree)
        width = Caption.isEmpty() ? tree->viewport()->width() : tree->columnWidth(1);
    else
        width = option.rect.width() > 0 ? option.rect.width() : 400;
    width = std::max(1, width - 2 * kCardTextMargin);
    const QFontMetrics metrics(option.font);
    int height = 0;
    // Each line adds its height plus LineSpacing; e.g. lines of 16 and 32 pixels with spacing 4
    // give 56.
    for (int i = 0; i < Lines.size(); ++i)
        height += LineHeight(metrics, width, i) + LineSpacing;
    return height;
}

TCardLineColors TCardObjectDetail::LineColors(const QPalette& palette, bool focused, int index) const {
    // Only the clicked line of the focused node is highlighted; the other lines are blue on the
    // base colour.
    if (focused && index == HotIndex)
        return {palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight), false};
    return {kCardLineBlue, palette.color(QPalette::Base), false};
}

TCardLineColors TCardObjectDetail::ActionLineColors(const QPalette& palette, bool focused, int index,
                                                    bool active) const {
    TCardLineColors colors = TCardObjectDetail::LineColors(palette, focused, index);
    // A line with no action is drawn in the plain text colour, while the hot line keeps its
    // highlight even when it has none.
    if (!active && !(focused && index == HotIndex))
        colors.Font = palette.color(QPalette::Text);
    return colors;
}

void TCardObjectDetail::SetLineColors(QPainter* painter, const QPalette& palette, bool focused, int index) const {
    const TCardLineColors colors = LineColors(palette, focused, index);
    // The strike-out is toggled on the painter's current font, so the tree font Paint set is kept.
    QFont font = painter->font();
    font.setStrikeOut(colors.StrikeOut);
    painter->setFont(font);
    painter->setPen(colors.Font);
    painter->setBrush(colors.Background);
}

void TCardObjectDetail::Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int, const QModelIndex& index) {
    const QPalette palette = treePalette(tree);
    const bool focused = isFocusedNode(tree, index);
    // The focused node's cell, widened one pixel on each side, is filled with the base colour
    // before the lines are drawn over it.
    if (focused)
        painter->fillRect(cell.adjusted(-1, 0, 1, 0), palette.color(QPalette::Base));
    painter->setFont(CardTreeFont(tree));
    const int width = TextWidth(tree, cell);
    int top = cell.top();
    for (int i = 0; i < Lines.size(); ++i) {
        SetLineColors(painter, palette, focused, i);
        // Metrics are taken after SetLineColors because the strike-out may have changed the
        // painter's font.
        const QFontMetrics metrics(painter->font());
        const int height = LineHeight(metrics, width, i);
        // The band covers the spacing below the line, so the background has no gaps between lines.
        const QRect band(cell.left(), top, cell.width(), height + LineSpacing);
        painter->fillRect(band, painter->brush());
        painter->drawText(QRect(cell.left() + kCardTextMargin, top, width, height),
                          WordBreak ? Qt::TextWordWrap : Qt::TextSingleLine, Lines.at(i));
        top += height + LineSpacing;
    }
}

int TCardObjectDetail::LineAt(QTreeView* tree, const QRect& cell, int y) const {
    // Uses the tree font and Paint's width and spacing, so the y ranges match the drawn bands; a
    // point below the last band gives -1.
    const QFontMetrics metrics(CardTreeFont(tree));
    const int width = TextWidth(tree, cell);
    int top = cell.top();
    for (int i = 0; i < Lines.size(); ++i) {
        const int bottom = top + LineHeight(metrics, width, i) + LineSpacing;
        if (y >= top && y < bottom)
            return i;
        top = bottom;
    }
    return -1;
}

void TCardObjectDetail::Click(QTreeView* tree, const QPoint& point, const QRect& cell) {
    // Clicks left or right of the cell are ignored, and a click on no line keeps the previous hot
    // line.
    if (point.x() < cell.left() || point.x() > cell.right())
        return;
    const int line = LineAt(tree, cell, point.y());
    if (line >= 0)
        HotIndex = line;
    // The viewport is repainted so the highlight moves at once.
    if (tree)
        tree->viewport()->update();
}

QString TCardObjectDetail::GetDocumentText() {
    // A spacing over 3 pixels becomes an empty line between entries in the document.
    return Lines.join(LineSpacing > 3 ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n"));
}

// --- Messages ----------------------------------------------------------------------------

void TCardObjectCommentObject::ClearLists() {
    Viewed.clear();
    Processed.clear();
    AgentIds.clear();
    ToAgentIds.clear();
}

void TCardObjectCommentObject::Load() {
    LoadLines([this] {
        // Ordered by edit time, so lines run from oldest to newest; each row fills one entry of
        // Lines, Ids and the four lists below.
        fb::Query q(*Transaction, QStringLiteral("SELECT m.* FROM OBJECT_COMMENT m WHERE m.data_class=:DATA_CLASS "
                                                 "and m.object_id=:OBJECT_ID ORDER BY edit_dt"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.open();
        while (q.next()) {
            const int agentId = q.field(QStringLiteral("AGENT_ID")).asInt();
            // Each message is three text lines: the author's user name, the comment and the edit
            // time.
            Lines << GetRefName(0, RefKind::Users, agentId) + u'\n' + q.field(QStringLiteral("COMMENT")).asString() +
                         u'\n' + DateTimeColumnText(q.field(QStringLiteral("EDIT_DT")).asDateTime(), true);
            Ids.Add(q.field(QStringLiteral("ID")).asInt64());
            Viewed << (q.field(QStringLiteral("VIEWED")).asInt() == 1);
            Processed << (q.field(QStringLiteral("PROCESSED")).asInt() == 1);
            AgentIds << agentId;
            ToAgentIds << q.field(QStringLiteral("TO_AGENT_ID")).asInt();
        }
    });
}

TCardLineColors TCardObjectCommentObject::LineColors(const QPalette& palette, bool focused, int index) const {
    TCardLineColors colors;
    QFont font;
    // QList::value gives false or 0 for an index out of range, so such an index is coloured as an
    // unviewed, unprocessed message.
    GetMessageRowColors(focused && index == HotIndex, Viewed.value(index), Processed.value(index), CurrentUser().Id,
                        AgentIds.value(index), ToAgentIds.value(index), colors.Font, colors.Background, font);
    colors.StrikeOut = font.strikeOut();
    // A message background equal to the base colour of the tree or of the application becomes
    // light yellow, setting messages apart from the card's other lines.
    if (colors.Background == palette.color(QPalette::Base) ||
        colors.Background == QApplication::palette().color(QPalette::Base))
        colors.Background = kCardLineLightYellow;
    return colors;
}

// --- Linked contacts ----------------------------------------------------------------------

void TCardObjectContactObject::ClearLists() {
    CanOpen.clear();
}

void TCardObjectContactObject::Load() {
    LoadLines([this] {
        // A contact is listed when the viewer has full view of that contact or of the record
        // itself; the contact's rights come from the left-joined procedure row.
        fb::Query q(*Transaction,
                    QStringLiteral("SELECT * FROM V_OBJECT_CONTACT c LEFT JOIN GET_OBJECT_RIGHT(") +
                        QStringLiteral("11") +
                        QStringLiteral(", c.contact_id, :DBUSER_ID) r on 1=1 "
                                       "WHERE c.OBJECT_ID=:OBJECT_ID and c.DATA_CLASS=:DATA_CLASS and "
                                       "(r.allow_full_view=1 or EXISTS(SELECT * FROM GET_OBJECT_RIGHT(:DATA_CLASS, "
                                       ":OBJECT_ID, :DBUSER_ID) r WHERE r.allow_full_view=1))"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        q.open();
        const TDM* dm = TDM::instance();
        while (q.next()) {
            QString line = GetRefName(0, kContactStatusBook, q.field(QStringLiteral("CONTACT_STATUS_ID")).asInt64()) +
                           QStringLiteral(" : ") + q.field(QStringLiteral("NAME_AS")).asString();
            // Each non-empty part is appended after a comma with its label, so a contact with only
            // a mobile phone reads as status, name and that phone.
            static const std::pair<const char*, const char*> kParts[] = {
                {"COMPANY", "организация: "}, {"PHONE_WORK", "раб.тел.: "}, {"PHONE_MOBILE", "сот.тел.: "},
                {"PHONE_HOME", "дом.тел.: "},  {"EMAIL", "e-mail: "}};
            for (const auto& [column, label] : kParts) {
                const QString value = q.field(QLatin1String(column)).asString();
                if (!value.isEmpty())
                    line += QStringLiteral(", ") + QString::fromUtf8(label) + value;
            }
            Lines << line;
            Ids.Add(q.field(QStringLiteral("CONTACT_ID")).asInt64());
            // Without the data module no contact can be opened.
            CanOpen << (dm && dm->CheckQueryFullAccess(q));
        }
    });
}

TCardLineColors TCardObjectContactObject::LineColors(const QPalette& palette, bool focused, int index) const {
    return ActionLineColors(palette, focused, index, CanOpen.value(index));
}

void TCardObjectContactObject::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    // Only a line whose contact the viewer may fully open goes to its edit form.
    if (HotIndex < 0 || HotIndex >= Ids.count() || !CanOpen.value(HotIndex))
        return;
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(OwnerOf(tree), DC_CONTACT, Ids.GetId(HotIndex), false);
}

// --- Publication channels -------------------------------------------------------------------

TCardObjectPublishObject::TCardObjectPublishObject(fb::Transaction* transaction, qint64 id, ::DataClass dataClass)
    : TCardObjectDetail(transaction, id, dataClass) {
    // Channel lines are drawn on single lines with little spacing.
    LineSpacing = 2;
    WordBreak = false;
}

void TCardObjectPublishObject::ClearLists() {
    Urls.clear();
}

void TCardObjectPublishObject::Load() {
    LoadLines([this] {
        // Only channels that are reference entries of the agency's location are listed; the advert
        // address is left-joined, so a channel without an advert still shows, with no address.
        fb::Query q(*Transaction,
                    QStringLiteral("SELECT od.DETAIL_ID, r.NAME, t.EXTERNAL_URL FROM OBJECT_DETAIL od JOIN REFERENCE r "
                                   "ON r.Id=od.detail_id and r.city_id=:CITY_ID LEFT JOIN TIRMALON_SITE_ADVERT t on "
                                   "t.data_class=od.data_class and t.object_id=od.object_id and t.site_id=od.detail_id "
                                   "and t.operation<>3 WHERE od.type_id=:REF_ID and od.data_class=:DATA_CLASS and "
                                   "od.object_id=:OBJECT_ID"));
        q.setParam(QStringLiteral("CITY_ID"), GetAgencyLocationId());
        q.setParam(QStringLiteral("REF_ID"), kPublishChannelKind);
        q.setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.open();
        while (q.next()) {
            const QString url = q.field(QStringLiteral("EXTERNAL_URL")).asString();
            QString line = q.field(QStringLiteral("NAME")).asString();
            // The address follows the channel name in brackets when there is one.
            if (!url.isEmpty())
                line += QStringLiteral(" (") + url + u')';
            Lines << line;
            Ids.Add(q.field(QStringLiteral("DETAIL_ID")).asInt64());
            Urls << url;
        }
    });
}

TCardLineColors TCardObjectPublishObject::LineColors(const QPalette& palette, bool focused, int index) const {
    // A channel counts as active, and opens on double click, only when it has an address.
    return ActionLineColors(palette, focused, index, !Urls.value(index).isEmpty());
}

void TCardObjectPublishObject::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    // The address comes from the server: it opens only as a web page.
    if (HotIndex >= 0 && !Urls.value(HotIndex).isEmpty())
        OpenWebLink(OwnerOf(tree), Urls.at(HotIndex));
}

// --- Phone numbers ------------------------------------------------------------------------

TCardObjectPhones::TCardObjectPhones() : TCardObjectDetail(nullptr, 0, 0) {
    // No transaction is used: the numbers are parsed from Text.
    LineSpacing = 2;
    WordBreak = false;
}

void TCardObjectPhones::Load() {
    // Text holds the raw phone string on entry; it is copied because LoadLines replaces Text with
    // the joined display lines.
    const QString text = Text;
    LoadLines([this, &text] {
        Phones.Parse(text);
        for (int i = 0; i < Phones.Count(); ++i) {
            Lines << Phones.Items(i).DisplayText();
            // Ids hold each number's position in Phones rather than a database id.
            Ids.Add(i);
        }
    });
}

// Only a number at an index inside Phones that is itself valid can be called.
bool TCardObjectPhones::IsCallable(int index) const {
    return index >= 0 && index < Phones.Count() && Phones.Items(index).IsValid();
}

TCardLineColors TCardObjectPhones::LineColors(const QPalette& palette, bool focused, int index) const {
    return ActionLineColors(palette, focused, index, IsCallable(index));
}

void TCardObjectPhones::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    if (!IsCallable(HotIndex))
        return;
    // The call goes through the cloud PBX, and its result is reported with the tree's window as
    // owner.
    TCloudPBX* pbx = CloudPbx();
    pbx->Call(Phones.Items(HotIndex).Number());
    ReportCloudPbxCallResult(pbx, OwnerOf(tree));
}

// --- Files and web links -----------------------------------------------------------------

TCardObjectNameList::TCardObjectNameList(fb::Transaction* transaction, quint8 type, qint64 id,
                                         ::DataClass dataClass)
    : Transaction(transaction), m_type(type) {
    ObjectId = id;
    DataClass = dataClass;
    TextInDocument = true;
}

int TCardObjectNameList::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem&, const QModelIndex&) {
    // Every name takes one fixed-height line; the caption adds no height.
    return nameLineHeight(tree) * int(Names.size());
}

void TCardObjectNameList::Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column,
                                const QModelIndex& index) {
    const QPalette palette = treePalette(tree);
    const bool focused = isFocusedNode(tree, index);
    painter->setFont(CardTreeFont(tree));
    const int height = nameLineHeight(tree);
    int left = cell.left() + kCardTextMargin;
    // Drawn over the whole row: the caption takes the first column's width.
    if (!Caption.isEmpty() && column == 0) {
        painter->setPen(palette.color(focused ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(left, cell.top(), cell.width(), height), Qt::AlignVCenter, Caption);
        return;
    }
    // Names are drawn in the value column, blue unless the node is focused.
    painter->setPen(focused ? palette.color(QPalette::HighlightedText) : kCardLineBlue);
    for (int i = 0; i < Names.size(); ++i)
        painter->drawText(QRect(left, cell.top() + i * height, cell.width() - kCardTextMargin, height),
                          Qt::AlignVCenter | Qt::TextSingleLine, Names.at(i));
}

int TCardObjectNameList::LineAt(QTreeView* tree, const QRect& cell, int y) const {
    const int line = (y - cell.top() - 1) / nameLineHeight(tree);
    return y > cell.top() && line >= 0 && line < Names.size() ? line : -1;
}

QString TCardObjectNameList::GetDocumentText() {
    // Names are separated by an empty line in documents.
    return Names.join(QStringLiteral("\r\n\r\n"));
}

void TCardObjectFileObject::Load() {
    Ids.Clear();
    Names.clear();
    LoadError = false;
    try {
        // Ids and names follow the query's row order; a failing query leaves the names read so far
        // and sets LoadError.
        fb::Query q(*Transaction, QStringLiteral("SElECT ID, FILENAME from object_file where object_id=") +
                                      QString::number(ObjectId) + QStringLiteral(" and file_type=") +
                                      QString::number(m_type) + QStringLiteral(" and data_class=") +
                                      QString::number(int(DataClass)));
        q.open();
        while (q.next()) {
            Ids.Add(q.field(QStringLiteral("ID")).asInt64());
            Names << q.field(QStringLiteral("FILENAME")).asString();
        }
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    Text = Names.join(u'\n');
    IsEmpty = Names.isEmpty();
}

// LineAt gives -1 for a point off the lines, so out-of-range indexes do nothing.
void TCardObjectFileObject::OpenLine(QWidget* owner, int index) {
    if (index < 0 || index >= Names.size())
        return;
    OpenAttachedFile(owner, DataClass, ObjectId, Names.at(index));
}

void TCardObjectFileObject::DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) {
    OpenLine(tree ? tree->window() : nullptr, LineAt(tree, cell, point.y()));
}

QString WebLinkAddress(const QString& link) {
    const QString text = link.trimmed();
    return text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text;
}

void TCardObjectWebLinkObject::Load() {
    Ids.Clear();
    Names.clear();
    Links.clear();
    LoadError = false;
    try {
        // Names and links are read into parallel lists; only the names are shown and written to
        // documents.
        fb::Query q(*Transaction, QStringLiteral("SELECT ID, NAME, LINK FROM OBJECT_WEBLINK WHERE OBJECT_ID=") +
                                      QString::number(ObjectId) + QStringLiteral(" and LINK_TYPE=") +
                                      QString::number(m_type) + QStringLiteral(" and DATA_CLASS=") +
                                      QString::number(int(DataClass)));
        q.open();
        while (q.next()) {
            Ids.Add(q.field(QStringLiteral("ID")).asInt64());
            Names << q.field(QStringLiteral("NAME")).asString();
            Links << q.field(QStringLiteral("LINK")).asString();
        }
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    Text = Names.join(u'\n');
    IsEmpty = Names.isEmpty();
}

void TCardObjectWebLinkObject::OpenLine(QWidget* owner, int index) {
    // Links are synchronised data: only a web page opens.
    if (index >= 0 && index < Links.size())
        OpenWebLink(owner, WebLinkAddress(Links.at(index)));
}

void TCardObjectWebLinkObject::DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) {
    OpenLine(tree ? tree->window() : nullptr, LineAt(tree, cell, point.y()));
}
