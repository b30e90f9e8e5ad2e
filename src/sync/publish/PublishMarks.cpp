/*
 * Keeps the publication marks of offers across channels, plus the editor rows for one channel at a
 * time. TPublisherList holds the channels. TObjectPublishList owns the offers in fixed blocks, so
 * their addresses stay put. FillMarks builds a TObjectPublishMarkList whose rows point into those
 * offers. The editor flips CurrentMark and calls MarkToggled or the Recount methods. ApplyMarks
 * then writes changed rows back through SetMark, which sets Modified. Counts are in adverts, so an
 * offer active for both sale and rent counts twice.
 */
#include "sync/publish/PublishMarks.h"

// Takes a display group from TPublisher::GroupKind, where the multi-listing has already become
// group 1, so kind 3 needs no case of its own.
QString PublishGroupCaption(int group) {
    switch (group) {
    case 1:
        return QStringLiteral("Автопубликация");
    case 2:
        return QStringLiteral("Публикация через Тирмалон");
    case 100:
        return QStringLiteral("Шаблоны в Excel");
    default:
        return {};
    }
}

// The ids are inserted as given. For example, templateIds "5|7", partnerIds "" and mls true give
// {"EXCEL_TEMPLATE_IDS": "5|7", "PUBLISH_PARTNER_IDS": "", "PUBLISH_MLS": "1"}.
QString PublishChangeSet(const QString& templateIds, const QString& partnerIds, bool mls) {
    // Written by hand, not by a JSON writer: the receiver expects exactly this spacing and
    // the MLS mark as a string.
    return QStringLiteral("{\"EXCEL_TEMPLATE_IDS\": \"") + templateIds +
           QStringLiteral("\", \"PUBLISH_PARTNER_IDS\": \"") + partnerIds +
           QStringLiteral("\", \"PUBLISH_MLS\": \"") + (mls ? u'1' : u'0') + QStringLiteral("\"}");
}

// --- Channels ---------------------------------------------------------------------------

TPublisher* TPublisherList::Add(quint8 kind, const QString& name, const QString& dataClasses, qint64 id) {
    // Appends without a duplicate check, so IndexOf finds the first of equal entries. Count stays
    // 0 until CountAll or Recount runs.
    auto p = std::make_unique<TPublisher>();
    p->Kind = kind;
    p->Name = name;
    p->DataClasses = dataClasses;
    p->Id = id;
    m_items.push_back(std::move(p));
    return m_items.back().get();
}

// Linear scan in which the first match wins. For example, the multi-listing channel added with id
// -1 is found by both IndexOf(3, -1) and IndexOf(0, -1).
int TPublisherList::IndexOf(quint8 kind, qint64 id) const {
    for (int i = 0; i < Count(); ++i) {
        const TPublisher& p = *m_items[size_t(i)];
        if ((kind == 0 || p.Kind == kind) && p.Id == id)
            return i;
    }
    return -1;
}

TPublisher* TPublisherList::Find(quint8 kind, qint64 id) const {
    const int i = IndexOf(kind, id);
    return i < 0 ? nullptr : GetItem(i);
}

// Groups are kept in order of first appearance. Channel kinds 3, 1, 2, 100 give [1, 2, 100],
// because 3 and 1 share group 1.
QList<int> TPublisherList::GetGroupKinds() const {
    QList<int> groups;
    for (const auto& p : m_items)
        if (!groups.contains(p->GroupKind()))
            groups.append(p->GroupKind());
    return groups;
}

// --- Offers -----------------------------------------------------------------------------

namespace {

// The bars are part of the search text, so "|13|5|" takes 5 but not 3. A list without the leading
// and trailing bars, such as "1|3", matches neither end.
bool takesClass(const QString& dataClasses, quint8 dataClass) {
    return dataClasses.contains(u'|' + QString::number(dataClass) + u'|');
}

} // namespace

// The multi-listing ignores data classes and the id. Other kinds first need the offer's class in
// the channel's list. Both site kinds share PartnerIds, so an auto site and a service site with
// the same id share one mark. Unknown kinds are never marked.
bool TObjectPublish::IsMarked(quint8 kind, const QString& dataClasses, qint64 id) const {
    if (kind == PublishKind::MultiListing)
        return Mls;
    if (!takesClass(dataClasses, DataClass))
        return false;
    if (kind == PublishKind::AutoSite || kind == PublishKind::ServiceSite)
        return PartnerIds.IndexOf(id) >= 0;
    if (kind == PublishKind::ExcelTemplate)
        return TemplateIds.IndexOf(id) >= 0;
    return false;
}

// Modified is set only on a real change; adding an id already present or removing one that is
// absent does nothing. Unlike IsMarked, no data class check is made here, and unknown kinds are
// ignored.
void TObjectPublish::SetMark(quint8 kind, bool mark, qint64 id) {
    if (kind == PublishKind::MultiListing) {
        if (mark != Mls)
            Modified = true;
        Mls = mark;
        return;
    }
    TIdList* ids = nullptr;
    if (kind == PublishKind::AutoSite || kind == PublishKind::ServiceSite)
        ids = &PartnerIds;
    else if (kind == PublishKind::ExcelTemplate)
        ids = &TemplateIds;
    if (!ids)
        return;
    const int at = ids->IndexOf(id);
    if (mark && at < 0) {
        ids->Add(id);
        Modified = true;
    } else if (!mark && at >= 0) {
        ids->Delete(at);
        Modified = true;
    }
}

// The prefix includes the '=', so for site 12 a line beginning "120=" does not match. The first
// matching line wins. With no match the result has Operation 0 and an invalid Date.
TObjectPublish::SiteState TObjectPublish::GetSiteState(qint64 siteId) const {
    const QString name = QString::number(siteId) + u'=';
    for (const QString& line : SiteLines) {
        if (!line.startsWith(name))
            continue;
        const QString value = line.mid(name.size());
        const int sep = value.indexOf(u'=');
        SiteState s;
        bool ok = false;
        // With no second '=', the whole remainder is the operation. Text that is not a number
        // gives 0.
        s.Operation = value.left(sep < 0 ? value.size() : sep).trimmed().toInt(&ok);
        if (!ok)
            s.Operation = 0;
        if (sep >= 0)
            s.Date =
                QDateTime::fromString(value.mid(sep + 1).trimmed(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        return s;
    }
    return {};
}

bool TObjectPublishList::HasChanges() const {
    for (const auto& o : m_items)
        if (o->Modified)
            return true;
    return false;
}

// Every 64th add allocates a new block of 64 default-built offers, and the value is move-assigned
// into the next slot. For example, the 65th offer finds size 64, so at is 0 and it lands in slot 0
// of block two. Mark rows hold raw pointers to these slots, so they must not outlive Clear.
TObjectPublish* TObjectPublishList::Add(TObjectPublish&& object) {
    const size_t at = m_items.size() % kBlock;
    if (at == 0)
        m_blocks.push_back(std::make_unique<TObjectPublish[]>(kBlock));
    TObjectPublish* o = &m_blocks.back()[at];
    *o = std::move(object);
    return m_items.emplace_back(o);
}

// Sums adverts, not offers. One marked offer active for sale and rent plus one for sale only gives
// 3; an offer active for neither adds 0.
int TObjectPublishList::CountMarked(quint8 kind, const QString& dataClasses, qint64 id) const {
    int n = 0;
    for (const auto& o : m_items)
        if (o->IsMarked(kind, dataClasses, id))
            n += o->OperationCount();
    return n;
}

// Clear keeps Kind, so setting Kind first is safe. The multi-listing takes offers of every class.
// Only service sites read site state; other rows get Operation 0 and an invalid date. VisibleCount
// and VisibleMarked stay 0 until RecountVisible.
void TObjectPublishList::FillMarks(TObjectPublishMarkList& marks, const TPublisher& channel) const {
    marks.Kind = channel.Kind;
    marks.Clear();
    for (const auto& o : m_items) {
        if (channel.Kind != PublishKind::MultiListing && !takesClass(channel.DataClasses, o->DataClass))
            continue;
        TObjectPublish::SiteState site;
        if (channel.Kind == PublishKind::ServiceSite)
            site = o->GetSiteState(channel.Id);
        marks.Add(o, o->IsMarked(channel.Kind, channel.DataClasses, channel.Id), site.Date,
                  site.Operation);
    }
}

// Only rows whose CurrentMark differs from InitialMark are written. InitialMark is not updated, so
// a second apply repeats the same SetMark calls, which then change nothing.
void TObjectPublishList::ApplyMarks(const TObjectPublishMarkList& marks, quint8 kind, qint64 id) {
    for (int i = 0; i < marks.Count(); ++i) {
        const TObjectPublishMark& row = *marks.GetItem(i);
        if (row.IsChanged())
            row.Object->SetMark(kind, row.CurrentMark, id);
    }
}

// --- Rows of the mark editor ------------------------------------------------------------

TObjectPublishMark* TObjectPublishMarkList::Add(TObjectPublish* object, bool mark, const QDateTime& siteDate,
                                                int siteOperation) {
    // Total and MarkedTotal grow by the offer's advert count, not by one row.
    m_items.push_back(std::make_unique<TObjectPublishMark>(object, mark, siteDate, siteOperation));
    const int d = object->OperationCount();
    Total += d;
    if (mark)
        MarkedTotal += d;
    return m_items.back().get();
}

// Kind, the filters and the handler survive a clear, and no change is signalled.
void TObjectPublishMarkList::Clear() {
    m_items.clear();
    Total = MarkedTotal = VisibleCount = VisibleMarked = 0;
}

bool TObjectPublishMarkList::HasChanges() const {
    for (const auto& m : m_items)
        if (m->IsChanged())
            return true;
    return false;
}

// The data class must match exactly. Operation type 1 means sale and 2 means rent, and any other
// value lets no row through. Agent 0 means any agent.
bool TObjectPublishMarkList::PassesFilter(const TObjectPublishMark& row) const {
    const TObjectPublish& o = *row.Object;
    return o.DataClass == FilterDataClass && o.IsActiveFor(FilterOperationType) &&
           (FilterAgentId == 0 || o.AgentId == FilterAgentId);
}

// Recomputed from scratch in adverts, then the handler is told.
void TObjectPublishMarkList::RecountMarked() {
    MarkedTotal = 0;
    for (const auto& m : m_items)
        if (m->CurrentMark)
            MarkedTotal += m->OperationCount();
    changed();
}

// Counts rows, not adverts, unlike MarkedTotal.
void TObjectPublishMarkList::RecountVisible() {
    VisibleCount = VisibleMarked = 0;
    for (const auto& m : m_items) {
        if (!PassesFilter(*m))
            continue;
        ++VisibleCount;
        if (m->CurrentMark)
            ++VisibleMarked;
    }
    changed();
}

// Call this after CurrentMark has been flipped; a row turned on adds its advert count and one
// visible mark. VisibleMarked changes without a filter check, so it matches RecountVisible only
// for rows that pass the filter.
void TObjectPublishMarkList::MarkToggled(const TObjectPublishMark& row) {
    const int d = row.OperationCount();
    MarkedTotal += row.CurrentMark ? d : -d;
    VisibleMarked += row.CurrentMark ? 1 : -1;
    changed();
}

// The handler is optional, and every count change goes through here.
void TObjectPublishMarkList::changed() {
    if (m_onChange)
        m_onChange(*this);
}
