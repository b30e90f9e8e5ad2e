#pragma once

// The rows of the match window: one matched counterpart (offer, demand or private advert)
// with the stored state of the match. Every row answers the same accessors; a row class
// fills those its kind of record has and leaves the others empty.

#include "core/base/ReferenceIds.h"
#include "matching/AutoMatchObjectFields.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Entries of the match status (124) and result (125) books that the row's rules know.
namespace MatchState {
constexpr int StatusShowing = refid::MatchShowing;
constexpr int ResultInteresting = refid::MatchInteresting;
constexpr int ResultSpam = refid::MatchSpam;
constexpr int ResultNotApplicable = refid::MatchNotApplicable;
} // namespace MatchState

// The values of one dataset row that every match row is built from, named after the
// columns, in the order the builders read them.
struct TAutoMatchObjectValues {
    quint8 MATCH_DATA_CLASS = 0;
    qint64 ID = 0; // 0: the counterpart has no stored match yet
    qint64 MATCH_OBJECT_ID = 0;
    int OBJECT_AGENCY_ID = 0;
    int OBJECT_FILIAL_ID = 0;
    int OBJECT_AGENT_ID = 0;
    QDateTime REG_DT; // null: the row takes the time of its construction
    QDateTime EDIT_DT;
    int MATCH_POINTS = 0;
    int STATUS_ID = 0;
    int RESULT_ID = 0;
    bool Spam = false; // the builders pass false: the flag follows the result
    QString NOTE;
    bool PUBLISH_MLS = false;
};

// The columns that a row's display fields occupy; a pair of text and sort accessors
// shares one field.
enum class TMatchColumn : int {
    ContactStr,
    Phones,
    Contact,
    AgencyName,
    ContactName,
    EMail,
    Price,
    Rent,
    DemandType,
    ObjectType,
    RoomCount,
    City,
    District,
    SubDistrict,
    Address,
    Square,
    SquareGround,
    Size,
    Floor,
    BuildingMaterial,
    Furniture,
    HouseholdTechnique,
    PriceM2,
    RentM2,
    Count
};

class TAutoMatchObject {
public:
    explicit TAutoMatchObject(const TAutoMatchObjectValues& values);
    virtual ~TAutoMatchObject();
    TAutoMatchObject(const TAutoMatchObject&) = delete;
    TAutoMatchObject& operator=(const TAutoMatchObject&) = delete;

    // The accessors in the order of the grid's slots (0-40).
    virtual QString GetDescription() const;
    virtual QString GetLocation() const;
    virtual QString GetContactStr() const;
    virtual QString GetPhones() const;
    virtual QString GetContact() const;
    virtual QString GetAgencyName() const;
    virtual QString GetContactName() const;
    // The first number of GetPhones, and the further ones joined by ", ".
    virtual QString GetPhone1() const;
    virtual QString GetPhone2() const;
    virtual QString GetEMail() const;
    virtual QString GetPriceText() const;
    virtual double GetPriceValue() const;
    virtual QString GetRentText() const;
    virtual double GetRentValue() const;
    virtual QString GetCommission() const;
    virtual QDateTime GetObjectDate() const;
    // A null image when the row has no photo.
    virtual QImage GetPhoto() const;
    virtual bool GetHasPhoto() const;
    virtual QString GetDemandType() const;
    virtual QString GetObjectType() const;
    virtual QString GetRoomCountText() const;
    virtual int GetRoomCount() const;
    virtual QString GetCity() const;
    virtual QString GetDistrict() const;
    virtual QString GetSubDistrict() const;
    virtual QString GetAddress() const;
    virtual QString GetSquareText() const;
    virtual double GetSquareValue() const;
    virtual QString GetSquareGroundText() const;
    virtual double GetSquareGroundValue() const;
    virtual QString GetSizeText() const;
    virtual double GetSizeValue() const;
    virtual QString GetFloorText() const;
    virtual int GetFloor() const;
    virtual QString GetBuildingMaterial() const;
    virtual QString GetFurniture() const;
    virtual QString GetHouseholdTechnique() const;
    virtual QString GetPriceM2Text() const;
    virtual double GetPriceM2Value() const;
    virtual QString GetRentM2Text() const;
    virtual double GetRentM2Value() const;

    // Taking the counterpart into showing makes it interesting; the spam result sets the
    // spam mark, any other result clears it.
    void SetStatus(int statusId);
    void SetResult(int resultId);

    qint64 Id() const { return m_id; }
    // The id that storing the match gave it.
    void SetId(qint64 id) { m_id = id; }
    quint8 MatchDataClass() const { return m_matchDataClass; }
    qint64 MatchObjectId() const { return m_matchObjectId; }
    int ObjectAgencyId() const { return m_objectAgencyId; }
    int ObjectFilialId() const { return m_objectFilialId; }
    int ObjectAgentId() const { return m_objectAgentId; }
    const QDateTime& RegTime() const { return m_regTime; }
    const QDateTime& EditTime() const { return m_editTime; }
    int MatchPoints() const { return m_matchPoints; }
    int StatusId() const { return m_statusId; }
    int ResultId() const { return m_resultId; }
    bool Spam() const { return m_spam; }
    // The spam mark changed after the row was read: saving writes it too.
    bool SpamChanged() const { return m_spamChanged; }
    const QString& Note() const { return m_note; }
    void SetNote(const QString& note) { m_note = note; }
    bool PublishMls() const { return m_publishMls; }

protected:
    // The row makes the field, and the column's accessors then answer from it; a field set
    // again replaces the column's earlier one. The fields live in the row's own room: a list of
    // thousands of rows makes no allocation per cell.
    template <typename F, typename... Args> void SetField(TMatchColumn column, Args&&... args) {
        static_assert(std::is_base_of_v<TAutoMatchObjectField, F>);
        static_assert(alignof(F) <= alignof(std::max_align_t));
        PutField(column, ::new (FieldRoom(sizeof(F))) F(std::forward<Args>(args)...));
    }
    // Empty text and 0 for a column the row has no field for.
    QString FieldText(TMatchColumn column) const;
    double FieldValue(TMatchColumn column) const;
    TAutoMatchObjectField* Field(TMatchColumn column) const;

private:
    void SetSpam(bool spam);
    void* FieldRoom(size_t size);
    void PutField(TMatchColumn column, TAutoMatchObjectField* field);

    qint64 m_id;
    quint8 m_matchDataClass;
    qint64 m_matchObjectId;
    int m_objectAgencyId;
    int m_objectFilialId;
    int m_objectAgentId;
    QDateTime m_regTime;
    QDateTime m_editTime;
    int m_matchPoints;
    int m_statusId;
    int m_resultId;
    bool m_spam;
    QString m_note;
    bool m_spamChanged = false;
    bool m_publishMls;
    std::array<TAutoMatchObjectField*, size_t(TMatchColumn::Count)> m_fields{};
    // Before the room, beside the row's other members: making a row then writes no memory past
    // the fields it has.
    size_t m_fieldRoomUsed = 0;
    std::vector<std::unique_ptr<std::max_align_t[]>> m_fieldBlocks;
    // Room for the fields of the largest row kind; further fields each take a block of their own.
    static constexpr size_t kFieldRoom = 1024;
    alignas(std::max_align_t) std::byte m_fieldRoom[kFieldRoom];
};

// The agent responsible for an estate counterpart.
class TObjectAgentInfo {
public:
    TObjectAgentInfo(int agentId, int agencyId, int filialId, const QString& agentName,
                     const QString& agentPhone, const QString& agentMail)
        : AgentId(agentId), AgencyId(agencyId), FilialId(filialId), AgentName(agentName),
          AgentPhone(agentPhone), AgentMail(agentMail) {}

    int AgentId;
    int AgencyId;
    int FilialId;
    QString AgentName;
    QString AgentPhone;
    QString AgentMail;
};

// Contact fields of estate rows: the client's data for the user's own counterparts, the
// responsible agent's (as the agency lets others see him) for anyone else's. The user
// and agency are those of the row's construction.
class TAutoMatchObjectEstateContactCommonField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectEstateContactCommonField(const TObjectAgentInfo* agentInfo, const QString& value,
                                             int userAgencyId, int userId);
    QString GetText() const override;
    virtual QString GetOtherText() const;

    bool IsOwnObject() const;
    bool IsOwnAgency() const;
    QString GetAgencyName() const;
    QString GetAgentName() const;
    QString GetAgentPhone() const;
    QString GetAgentMail() const;

protected:
    const TObjectAgentInfo* m_agentInfo;
    QString m_value;
    int m_userAgencyId;
    int m_userId;
};

// Agency (another agency's only), agent, phone and e-mail (another agency's only).
class TAutoMatchObjectEstateContactStrField : public TAutoMatchObjectEstateContactCommonField {
public:
    TAutoMatchObjectEstateContactStrField(const TObjectAgentInfo* agentInfo, const QString& value,
                                          int userAgencyId, int userId, const QString& separator);
    QString GetOtherText() const override;

private:
    QString m_separator;
};

class TAutoMatchObjectEstateAgencyNameField : public TAutoMatchObjectEstateContactCommonField {
public:
    using TAutoMatchObjectEstateContactCommonField::TAutoMatchObjectEstateContactCommonField;
    // The agency's name, also for the user's own counterparts.
    QString GetText() const override;
};

class TAutoMatchObjectEstateContactNameField : public TAutoMatchObjectEstateContactCommonField {
public:
    using TAutoMatchObjectEstateContactCommonField::TAutoMatchObjectEstateContactCommonField;
    QString GetOtherText() const override;
};

class TAutoMatchObjectEstateContactPhonesField : public TAutoMatchObjectEstateContactCommonField {
public:
    using TAutoMatchObjectEstateContactCommonField::TAutoMatchObjectEstateContactCommonField;
    QString GetOtherText() const override;
};

class TAutoMatchObjectEstateContactEMailField : public TAutoMatchObjectEstateContactCommonField {
public:
    using TAutoMatchObjectEstateContactCommonField::TAutoMatchObjectEstateContactCommonField;
    QString GetOtherText() const override;
};

struct TAutoMatchEstateValues : TAutoMatchObjectValues {
    QString CONTACT_STR;
    QString CONTACT_NAME;
    QString CONTACT_PHONES; // work, mobile and home phones joined by ", "
    QString CONTACT_EMAIL;
    QString CONTACT_TEXT; // name, company and e-mail joined by CR LF CR LF
    QString AGENT_NAME;
    QString AGENT_PHONE;
    QString AGENT_MAIL;
};

class TAutoMatchObjectEstate : public TAutoMatchObject {
public:
    // Reads the current user's id and agency for the contact fields.
    explicit TAutoMatchObjectEstate(const TAutoMatchEstateValues& values);

    const TObjectAgentInfo& AgentInfo() const { return m_agentInfo; }

private:
    TObjectAgentInfo m_agentInfo;
};

// The rows of one list, owned.
class TAutoMatchObjectList {
public:
    // EListError for a position outside the list.
    TAutoMatchObject* Items(int index) const;
    int Count() const { return int(m_items.size()); }
    TAutoMatchObject* Add(std::unique_ptr<TAutoMatchObject> row);
    // A new row made in the list's own blocks: a load of thousands of rows takes a block per
    // few dozen rows instead of an allocation per row, and a reload uses the blocks again.
    template <typename Row, typename... Args> Row* Emplace(Args&&... args) {
        static_assert(std::is_base_of_v<TAutoMatchObject, Row>);
        static_assert(alignof(Row) <= alignof(std::max_align_t));
        Row* row = ::new (Room(sizeof(Row))) Row(std::forward<Args>(args)...);
        Item item(row, RowDeleter{true});
        m_items.push_back(std::move(item));
        return row;
    }
    void Clear();

private:
    struct RowDeleter {
        bool inBlock = false;
        void operator()(TAutoMatchObject* row) const;
    };
    using Item = std::unique_ptr<TAutoMatchObject, RowDeleter>;
    void* Room(size_t size);

    struct Block {
        std::unique_ptr<std::max_align_t[]> room;
        size_t size;
    };
    // Before the rows, which go first. Clearing keeps them for the next load.
    std::vector<Block> m_blocks;
    size_t m_block = 0; // the block rows are made in
    size_t m_blockUsed = 0;
    std::vector<Item> m_items;
};
