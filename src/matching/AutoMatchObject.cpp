/*
 * Implements the rows of a matching result list. Each row keeps the pair's ids, points, status,
 * result and spam flag, plus one slot per match column that holds a field object supplying that
 * column's text and number. Field objects are destroyed by an explicit destructor call, never by
 * delete. Estate rows fill their contact columns with fields that show the stored text on the
 * current user's own object and otherwise build it from the agent's agency, name, phone and mail.
 * The list owns its rows through a deleter that either destroys a row placed in its block storage
 * or deletes a heap row.
 */
#include "matching/AutoMatchObject.h"

#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "editing/phones/PhoneNumber.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Phones are kept as one comma-separated text, so each getter parses it again before picking
// numbers out.
TPhoneList parsedPhones(const QString& text) {
    TPhoneList list(QStringLiteral(","));
    list.Parse(text);
    return list;
}

} // namespace

// A missing registration time becomes the moment of construction. A row counts as spam when either
// the flag or the stored result says so. The flag is assigned directly rather than through
// SetSpam, so loading a spam row does not mark the spam as changed.
TAutoMatchObject::TAutoMatchObject(const TAutoMatchObjectValues& v)
    : m_id(v.ID), m_matchDataClass(v.MATCH_DATA_CLASS), m_matchObjectId(v.MATCH_OBJECT_ID),
      m_objectAgencyId(v.OBJECT_AGENCY_ID), m_objectFilialId(v.OBJECT_FILIAL_ID),
      m_objectAgentId(v.OBJECT_AGENT_ID),
      m_regTime(v.REG_DT.isValid() ? v.REG_DT : QDateTime::currentDateTime()), m_editTime(v.EDIT_DT),
      m_matchPoints(v.MATCH_POINTS), m_statusId(v.STATUS_ID), m_resultId(v.RESULT_ID),
      m_spam(v.Spam || v.RESULT_ID == MatchState::ResultSpam), m_note(v.NOTE), m_publishMls(v.PUBLISH_MLS) {
    // A spam row always carries the spam result, and a showing status drops to 0, so no loaded row
    // is both spam and shown.
    if (m_spam) {
        m_resultId = MatchState::ResultSpam;
        if (m_statusId == MatchState::StatusShowing)
            m_statusId = 0;
    }
}

// Only the destructor runs, without freeing memory, because fields sit in storage the row itself
// provides. Empty slots are null and are skipped.
TAutoMatchObject::~TAutoMatchObject() {
    for (TAutoMatchObjectField* field : m_fields)
        if (field)
            field->~TAutoMatchObjectField();
}

// Storage for one field. The size is rounded up to the max_align_t alignment; where that alignment
// is 16, a 40-byte request takes 48. The space comes from the inline room while it fits. Otherwise
// it comes from a new heap block of exactly the rounded size, which lives until the row dies.
void* TAutoMatchObject::FieldRoom(size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    size = (size + align - 1) / align * align;
    if (m_fieldRoomUsed + size <= kFieldRoom) {
        void* place = m_fieldRoom + m_fieldRoomUsed;
        m_fieldRoomUsed += size;
        return place;
    }
    m_fieldBlocks.push_back(std::make_unique<std::max_align_t[]>(size / align));
    return m_fieldBlocks.back().get();
}

// A replaced field is destroyed in place, but its storage is not returned, so the room only grows.
void TAutoMatchObject::PutField(TMatchColumn column, TAutoMatchObjectField* field) {
    if (TAutoMatchObjectField* old = std::exchange(m_fields[size_t(column)], field))
        old->~TAutoMatchObjectField();
}

TAutoMatchObjectField* TAutoMatchObject::Field(TMatchColumn column) const {
    return m_fields[size_t(column)];
}

// An unset column reads as an empty text.
QString TAutoMatchObject::FieldText(TMatchColumn column) const {
    const TAutoMatchObjectField* field = Field(column);
    return field ? field->GetText() : QString();
}

// An unset column reads as 0.
double TAutoMatchObject::FieldValue(TMatchColumn column) const {
    const TAutoMatchObjectField* field = Field(column);
    return field ? field->GetValue() : 0;
}

QString TAutoMatchObject::GetDescription() const {
    return {};
}
QString TAutoMatchObject::GetLocation() const {
    return {};
}
QString TAutoMatchObject::GetContactStr() const {
    return FieldText(TMatchColumn::ContactStr);
}
QString TAutoMatchObject::GetPhones() const {
    return FieldText(TMatchColumn::Phones);
}
QString TAutoMatchObject::GetContact() const {
    return FieldText(TMatchColumn::Contact);
}
QString TAutoMatchObject::GetAgencyName() const {
    return FieldText(TMatchColumn::AgencyName);
}
QString TAutoMatchObject::GetContactName() const {
    return FieldText(TMatchColumn::ContactName);
}

// For three parsed numbers, this returns the first, and GetPhone2 joins the second and third with
// ", ".
QString TAutoMatchObject::GetPhone1() const {
    const TPhoneList list = parsedPhones(GetPhones());
    return list.Count() > 0 ? list.Items(0).DisplayText() : QString();
}

QString TAutoMatchObject::GetPhone2() const {
    const TPhoneList list = parsedPhones(GetPhones());
    QString text;
    for (int i = 1; i < list.Count(); ++i)
        AppendDelimited(text, list.Items(i).DisplayText(), QStringLiteral(", "));
    return text;
}

QString TAutoMatchObject::GetEMail() const {
    return FieldText(TMatchColumn::EMail);
}
QString TAutoMatchObject::GetPriceText() const {
    return FieldText(TMatchColumn::Price);
}
double TAutoMatchObject::GetPriceValue() const {
    return FieldValue(TMatchColumn::Price);
}
QString TAutoMatchObject::GetRentText() const {
    return FieldText(TMatchColumn::Rent);
}
double TAutoMatchObject::GetRentValue() const {
    return FieldValue(TMatchColumn::Rent);
}
QString TAutoMatchObject::GetCommission() const {
    return {};
}
QDateTime TAutoMatchObject::GetObjectDate() const {
    return {};
}
QImage TAutoMatchObject::GetPhoto() const {
    return {};
}
bool TAutoMatchObject::GetHasPhoto() const {
    return false;
}
QString TAutoMatchObject::GetDemandType() const {
    return FieldText(TMatchColumn::DemandType);
}
QString TAutoMatchObject::GetObjectType() const {
    return FieldText(TMatchColumn::ObjectType);
}
QString TAutoMatchObject::GetRoomCountText() const {
    return FieldText(TMatchColumn::RoomCount);
}
// The stored value is rounded to the nearest integer, and halves go away from zero: 2.5 gives 3.
int TAutoMatchObject::GetRoomCount() const {
    return int(std::lround(FieldValue(TMatchColumn::RoomCount)));
}
QString TAutoMatchObject::GetCity() const {
    return FieldText(TMatchColumn::City);
}
QString TAutoMatchObject::GetDistrict() const {
    return FieldText(TMatchColumn::District);
}
QString TAutoMatchObject::GetSubDistrict() const {
    return FieldText(TMatchColumn::SubDistrict);
}
QString TAutoMatchObject::GetAddress() const {
    return FieldText(TMatchColumn::Address);
}
QString TAutoMatchObject::GetSquareText() const {
    return FieldText(TMatchColumn::Square);
}
double TAutoMatchObject::GetSquareValue() const {
    return FieldValue(TMatchColumn::Square);
}
QString TAutoMatchObject::GetSquareGroundText() const {
    return FieldText(TMatchColumn::SquareGround);
}
double TAutoMatchObject::GetSquareGroundValue() const {
    return FieldValue(TMatchColumn::SquareGround);
}
QString TAutoMatchObject::GetSizeText() const {
    return FieldText(TMatchColumn::Size);
}
double TAutoMatchObject::GetSizeValue() const {
    return FieldValue(TMatchColumn::Size);
}
QString TAutoMatchObject::GetFloorText() const {
    return FieldText(TMatchColumn::Floor);
}
int TAutoMatchObject::GetFloor() const {
    return int(std::lround(FieldValue(TMatchColumn::Floor)));
}
QString TAutoMatchObject::GetBuildingMaterial() const {
    return FieldText(TMatchColumn::BuildingMaterial);
}
QString TAutoMatchObject::GetFurniture() const {
    return FieldText(TMatchColumn::Furniture);
}
QString TAutoMatchObject::GetHouseholdTechnique() const {
    return FieldText(TMatchColumn::HouseholdTechnique);
}
QString TAutoMatchObject::GetPriceM2Text() const {
    return FieldText(TMatchColumn::PriceM2);
}
double TAutoMatchObject::GetPriceM2Value() const {
    return FieldValue(TMatchColumn::PriceM2);
}
QString TAutoMatchObject::GetRentM2Text() const {
    return FieldText(TMatchColumn::RentM2);
}
double TAutoMatchObject::GetRentM2Value() const {
    return FieldValue(TMatchColumn::RentM2);
}

// Setting showing forces the interesting result, and the spam flag then follows the result. A spam
// row set to showing therefore loses its spam flag and is marked as changed.
void TAutoMatchObject::SetStatus(int statusId) {
    if (statusId == m_statusId)
        return;
    m_statusId = statusId;
    if (statusId == MatchState::StatusShowing)
        m_resultId = MatchState::ResultInteresting;
    SetSpam(m_resultId == MatchState::ResultSpam);
}

// Setting interesting forces the showing status. Setting the spam result turns the flag on, and
// moving away from it turns the flag off. Unlike the constructor, the spam result here leaves the
// status as it is.
void TAutoMatchObject::SetResult(int resultId) {
    if (resultId == m_resultId)
        return;
    m_resultId = resultId;
    if (resultId == MatchState::ResultInteresting)
        m_statusId = MatchState::StatusShowing;
    SetSpam(m_resultId == MatchState::ResultSpam);
}

// The changed mark is raised on every real change of the flag and is never cleared in this code.
void TAutoMatchObject::SetSpam(bool spam) {
    if (spam == m_spam)
        return;
    m_spam = spam;
    m_spamChanged = true;
}

// Contact fields ----------------------------------------------------------------------

TAutoMatchObjectEstateContactCommonField::TAutoMatchObjectEstateContactCommonField(
    const TObjectAgentInfo* agentInfo, const QString& value, int userAgencyId, int userId)
    : m_agentInfo(agentInfo), m_value(value), m_userAgencyId(userAgencyId), m_userId(userId) {}

// On the user's own object the stored value is shown unchanged; for any other agent, the leaf
// builds the text from the agent data.
QString TAutoMatchObjectEstateContactCommonField::GetText() const {
    return IsOwnObject() ? m_value : GetOtherText();
}

// Leaves that rely on GetText must override this; reaching the base version raises an
// abstract-method error.
QString TAutoMatchObjectEstateContactCommonField::GetOtherText() const {
    RaiseAbstractError(QStringLiteral("TAutoMatchObjectEstateContactCommonField"),
                       QStringLiteral("GetOtherText"));
}

// The object is the user's own when its agent id equals the current user's id, captured when the
// field was built.
bool TAutoMatchObjectEstateContactCommonField::IsOwnObject() const {
    return m_agentInfo->AgentId == m_userId;
}

bool TAutoMatchObjectEstateContactCommonField::IsOwnAgency() const {
    return m_agentInfo->AgencyId == m_userAgencyId;
}

// Looks up the agency's name in the agencies reference by the agent's agency id.
QString TAutoMatchObjectEstateContactCommonField::GetAgencyName() const {
    return References().GetValueText(0, RefKind::Agencies, m_agentInfo->AgencyId, rfNAME);
}

QString TAutoMatchObjectEstateContactCommonField::GetAgentName() const {
    return GetAgentDisplayName(m_agentInfo->AgencyId, m_agentInfo->AgentId, m_agentInfo->AgentName,
                               m_userAgencyId);
}

QString TAutoMatchObjectEstateContactCommonField::GetAgentPhone() const {
    return GetAgentPhoneByLevel(m_agentInfo->AgencyId, m_agentInfo->FilialId, m_agentInfo->AgentId,
                                m_agentInfo->AgentPhone, m_userAgencyId);
}

QString TAutoMatchObjectEstateContactCommonField::GetAgentMail() const {
    return GetAgentMailByLevel(m_agentInfo->AgencyId, m_agentInfo->FilialId, m_agentInfo->AgentId,
                               m_agentInfo->AgentMail, m_userAgencyId);
}

TAutoMatchObjectEstateContactStrField::TAutoMatchObjectEstateContactStrField(
    const TObjectAgentInfo* agentInfo, const QString& value, int userAgencyId, int userId,
    const QString& separator)
    : TAutoMatchObjectEstateContactCommonField(agentInfo, value, userAgencyId, userId),
      m_separator(separator) {}

// For a colleague in the same agency, the text is name and phone; for another agency, it is agency
// name, name, phone and mail. Parts are joined with the field's separator.
QString TAutoMatchObjectEstateContactStrField::GetOtherText() const {
    const bool ownAgency = IsOwnAgency();
    QString text = ownAgency ? QString() : GetAgencyName();
    AppendDelimited(text, GetAgentName(), m_separator);
    AppendDelimited(text, GetAgentPhone(), m_separator);
    if (!ownAgency)
        AppendDelimited(text, GetAgentMail(), m_separator);
    return text;
}

// The agency name is shown whoever owns the object, so GetOtherText is bypassed.
QString TAutoMatchObjectEstateAgencyNameField::GetText() const {
    return GetAgencyName();
}
QString TAutoMatchObjectEstateContactNameField::GetOtherText() const {
    return GetAgentName();
}
QString TAutoMatchObjectEstateContactPhonesField::GetOtherText() const {
    return GetAgentPhone();
}
QString TAutoMatchObjectEstateContactEMailField::GetOtherText() const {
    return GetAgentMail();
}

// Estate rows -------------------------------------------------------------------------

TAutoMatchObjectEstate::TAutoMatchObjectEstate(const TAutoMatchEstateValues& v)
    : TAutoMatchObject(v), m_agentInfo(v.OBJECT_AGENT_ID, v.OBJECT_AGENCY_ID, v.OBJECT_FILIAL_ID, v.AGENT_NAME,
                                       v.AGENT_PHONE, v.AGENT_MAIL) {
    // The current user's agency and id are read once here, so every field judges ownership against
    // the user as of construction. All fields point at this row's own m_agentInfo.
    const int agencyId = CurrentUser().AgencyId;
    const int userId = CurrentUser().Id;
    const TObjectAgentInfo* info = &m_agentInfo;
    // The one-line contact uses ", " between parts, while the full contact below uses blank lines.
    SetField<TAutoMatchObjectEstateContactStrField>(TMatchColumn::ContactStr, 
                                           info, v.CONTACT_STR, agencyId, userId, QStringLiteral(", "));
    SetField<TAutoMatchObjectEstateAgencyNameField>(TMatchColumn::AgencyName, info, QString(), agencyId, userId);
    SetField<TAutoMatchObjectEstateContactNameField>(TMatchColumn::ContactName, 
                                            info, v.CONTACT_NAME, agencyId, userId);
    SetField<TAutoMatchObjectEstateContactPhonesField>(TMatchColumn::Phones, 
                                       info, v.CONTACT_PHONES, agencyId, userId);
    SetField<TAutoMatchObjectEstateContactStrField>(TMatchColumn::Contact, 
                                        info, v.CONTACT_TEXT, agencyId, userId, QStringLiteral("\r\n\r\n"));
    SetField<TAutoMatchObjectEstateContactEMailField>(TMatchColumn::EMail, 
                                      info, v.CONTACT_EMAIL, agencyId, userId);
}

// The list ----------------------------------------------------------------------------

TAutoMatchObject* TAutoMatchObjectList::Items(int index) const {
    // Out-of-range indexes, negative ones included, raise EListError naming the index.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

// Takes over the row. The returned pointer stays valid when the vector grows, because only the
// owning handle moves.
TAutoMatchObject* TAutoMatchObjectList::Add(std::unique_ptr<TAutoMatchObject> row) {
    m_items.push_back(Item(row.release()));
    return m_items.back().get();
}

// Rows are destroyed first, and then allocation rewinds to the first block. The blocks themselves
// are kept, so later rows overwrite the old space.
void TAutoMatchObjectList::Clear() {
    m_items.clear();
    m_block = 0;
    m_blockUsed = 0;
}

// A row in block storage only has its destructor run, since the block owns its memory; any other
// row is deleted.
void TAutoMatchObjectList::RowDeleter::operator()(TAutoMatchObject* row) const {
    if (inBlock)
        row->~TAutoMatchObject();
    else
        delete row;
}

// Hands out row storage from blocks of 64 KiB in sequence. The size is rounded to the max_align_t
// alignment. Blocks whose remaining space is too small are skipped, and their tails stay unused
// until Clear. When no block fits, a new one of max(64 KiB, size) is appended, so a 70 000-byte
// row gets a block of its own. Its memory is left uninitialised.
void* TAutoMatchObjectList::Room(size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    constexpr size_t kBlock = 64 * 1024;
    size = (size + align - 1) / align * align;
    while (m_block < m_blocks.size() && m_blockUsed + size > m_blocks[m_block].size) {
        ++m_block;
        m_blockUsed = 0;
    }
    if (m_block == m_blocks.size()) {
        const size_t blockSize = std::max(kBlock, size);
        m_blocks.push_back({std::make_unique_for_overwrite<std::max_align_t[]>(blockSize / align), blockSize});
        m_blockUsed = 0;
    }
    void* place = reinterpret_cast<std::byte*>(m_blocks[m_block].room.get()) + m_blockUsed;
    m_blockUsed += size;
    return place;
}
