#pragma once

// Publication marks of the agency's active offers: the channels an offer can be published in
// (partner sites, the multi-listing, the Excel templates), the offers with their marks, and
// the rows of the mark editor for one channel.

#include "core/base/IdList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Channel kinds.
namespace PublishKind {
constexpr quint8 AutoSite = 1;    // partner site with auto-publication
constexpr quint8 ServiceSite = 2; // partner site published through the web-publishing service
constexpr quint8 MultiListing = 3;
constexpr quint8 ExcelTemplate = 100;
} // namespace PublishKind

// 1 "Автопубликация", 2 "Публикация через Тирмалон", 100 "Шаблоны в Excel", else empty.
QString PublishGroupCaption(int group);

// The change set that carries an offer's marks to its owner's installation. Its exact text
// is parsed by the receiving program.
QString PublishChangeSet(const QString& templateIds, const QString& partnerIds, bool mls);

// One channel.
class TPublisher {
public:
    quint8 Kind = 0;
    qint64 Id = 0; // site or template id; -1 for the multi-listing
    QString Name;
    QString DataClasses; // "|1|3|5|"
    int Count = 0;       // marked adverts

    // Kind 3 shares the display group of the auto-publication sites.
    int GroupKind() const { return Kind == PublishKind::MultiListing ? PublishKind::AutoSite : Kind; }
};

class TPublisherList {
public:
    int Count() const { return int(m_items.size()); }
    TPublisher* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    TPublisher* Add(quint8 kind, const QString& name, const QString& dataClasses, qint64 id);
    void Clear() { m_items.clear(); }
    // Kind 0 matches any kind; the id must be equal. -1 / nullptr when none.
    int IndexOf(quint8 kind, qint64 id) const;
    TPublisher* Find(quint8 kind, qint64 id) const;
    // The distinct display groups in list order.
    QList<int> GetGroupKinds() const;

private:
    std::vector<std::unique_ptr<TPublisher>> m_items;
};

// The publication state of one offer.
class TObjectPublish {
public:
    quint8 DataClass = 0;
    qint64 Id = 0;
    QString Code;
    int AgentId = 0;
    QString AgentName;
    bool ActiveSale = false;
    bool ActiveRent = false;
    bool Mls = false;
    TIdList PartnerIds;
    TIdList TemplateIds;
    QStringList SiteLines; // "site=operation=dd.mm.yyyy hh:mm:ss"
    QDateTime Created;
    QDateTime Edited;
    // Display texts; a class leaves those it has not empty.
    QString Purpose, Location, District, Address;
    quint16 Rooms = 0; // 0: not shown
    QString Floor, Area, LandArea, Size, Price, Rent, Agreement;
    bool Modified = false;

    // One advert per operation the offer is active for.
    int OperationCount() const { return (ActiveSale ? 1 : 0) + (ActiveRent ? 1 : 0); }
    bool IsActiveFor(int operationType) const {
        return operationType == 1 ? ActiveSale : operationType == 2 ? ActiveRent : false;
    }

    bool IsMarked(quint8 kind, const QString& dataClasses, qint64 id) const;
    void SetMark(quint8 kind, bool mark, qint64 id);
    struct SiteState {
        int Operation = 0;
        QDateTime Date; // invalid: none
    };
    SiteState GetSiteState(qint64 siteId) const;
};

class TObjectPublishMarkList;

class TObjectPublishList {
public:
    int Count() const { return int(m_items.size()); }
    TObjectPublish* GetItem(int index) const { return m_items.at(size_t(index)); }
    bool HasChanges() const;
    void Clear() {
        m_items.clear();
        m_blocks.clear();
    }
    // Take the object's values over.
    TObjectPublish* Add(TObjectPublish&& object);
    TObjectPublish* Add(std::unique_ptr<TObjectPublish> object) { return Add(std::move(*object)); }

    int CountMarked(quint8 kind, const QString& dataClasses, qint64 id) const;
    void FillMarks(TObjectPublishMarkList& marks, const TPublisher& channel) const;
    void ApplyMarks(const TObjectPublishMarkList& marks, quint8 kind, qint64 id);

private:
    // Offers are made in blocks and never move: a load makes tens of thousands, and the
    // editor's rows point at them.
    static constexpr size_t kBlock = 64;
    std::vector<TObjectPublish*> m_items;
    std::vector<std::unique_ptr<TObjectPublish[]>> m_blocks;
};

// One row of the mark editor.
class TObjectPublishMark {
public:
    TObjectPublishMark(TObjectPublish* object, bool mark, const QDateTime& siteDate, int siteOperation)
        : Object(object), InitialMark(mark), CurrentMark(mark), SiteOperation(siteOperation),
          SiteDate(siteDate) {}

    TObjectPublish* Object; // not owned
    bool InitialMark;
    bool CurrentMark;
    int SiteOperation;
    QDateTime SiteDate;

    bool IsChanged() const { return CurrentMark != InitialMark; }
    int OperationCount() const { return Object->OperationCount(); }
};

class TObjectPublishMarkList {
public:
    using ChangeHandler = std::function<void(TObjectPublishMarkList&)>;

    int Count() const { return int(m_items.size()); }
    TObjectPublishMark* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    TObjectPublishMark* Add(TObjectPublish* object, bool mark, const QDateTime& siteDate, int siteOperation);
    void Clear();
    bool HasChanges() const;

    // Whether a row passes the filter (data class, operation type, agent).
    bool PassesFilter(const TObjectPublishMark& row) const;

    void RecountMarked();
    void RecountVisible();
    void MarkToggled(const TObjectPublishMark& row);

    void SetOnChange(ChangeHandler handler) { m_onChange = std::move(handler); }

    quint8 Kind = 0;
    int Total = 0;
    int MarkedTotal = 0;
    quint8 FilterDataClass = 0;
    quint8 FilterOperationType = 0;
    int FilterAgentId = 0;
    int VisibleCount = 0;
    int VisibleMarked = 0;

private:
    void changed();

    std::vector<std::unique_ptr<TObjectPublishMark>> m_items;
    ChangeHandler m_onChange;
};
