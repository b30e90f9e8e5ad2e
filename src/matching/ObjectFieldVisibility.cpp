/*
 * Decides whether the current user may see a field of another agent's estate record. SetBaseInfo
 * must come first: it stores the record's data in a TObjectBaseInfo, and every later call throws
 * EInvalidOperation without one. TUserToObjectRelation compares CurrentUser with that record at
 * each call. Full access comes from the record's class or from the user's standing towards it.
 * Without full access, the record's openness level answers for each field.
 */
#include "matching/ObjectFieldVisibility.h"

#include "core/data/CurrentUser.h"
#include "core/data/PublicLevels.h"
#include "platform/Exceptions.h"

namespace {

constexpr quint8 kContactClass = 11;
constexpr quint8 kCompanyClass = 13;

} // namespace

// The ids are enclosed in "|" so that HasAccess can search for "|id|". For example, "12|15" is
// stored as "|12|15|".
TObjectBaseInfo::TObjectBaseInfo(quint8 dataClass, int agencyId, int filialId, int agentId,
                                 const QString& accessAgentIds, qint64 agentLevelId, qint64 mlsLevelId)
    : m_dataClass(dataClass), m_agencyId(agencyId), m_filialId(filialId), m_agentId(agentId),
      m_accessList(QLatin1Char('|') + accessAgentIds + QLatin1Char('|')), m_agentLevelId(agentLevelId),
      m_mlsLevelId(mlsLevelId) {}

bool TObjectBaseInfo::IsOwnAdvert() const {
    switch (m_dataClass) {
    case 21:
    case 23:
    case 25:
    case 27:
    case 29:
        return true;
    default:
        return false;
    }
}

bool TObjectBaseInfo::IsCompany() const {
    return m_dataClass == kCompanyClass;
}

bool TObjectBaseInfo::IsContact() const {
    return m_dataClass == kContactClass;
}

// The record's agency decides which level applies. With a record of agency 4, a user of agency 4
// gets m_agentLevelId and a user of agency 7 gets m_mlsLevelId.
qint64 TObjectBaseInfo::GetPublicLevelId(int agencyId) const {
    return agencyId == m_agencyId ? m_agentLevelId : m_mlsLevelId;
}

bool TUserToObjectRelation::IsAgencyBoss(const TObjectBaseInfo& info) const {
    return CurrentUser().IsBoss && CurrentUser().AgencyId == info.AgencyId();
}

bool TUserToObjectRelation::IsFilialBoss(const TObjectBaseInfo& info) const {
    return CurrentUser().IsFilialBoss && CurrentUser().FilialId == info.FilialId();
}

bool TUserToObjectRelation::IsAgent(const TObjectBaseInfo& info) const {
    return CurrentUser().Id == info.AgentId();
}

bool TUserToObjectRelation::HasAccess(const TObjectBaseInfo& info) const {
    // Between "|" marks, so that 12 never matches 112.
    return info.AccessList().contains(QLatin1Char('|') + QString::number(CurrentUser().Id) +
                                      QLatin1Char('|'));
}

TObjectFieldVisibility::TObjectFieldVisibility() : m_relation(std::make_unique<TUserToObjectRelation>()) {}

TObjectFieldVisibility::~TObjectFieldVisibility() = default;

void TObjectFieldVisibility::SetBaseInfo(quint8 dataClass, int agencyId, int filialId, int agentId,
                                         const QString& accessAgentIds, qint64 agentLevelId,
                                         qint64 mlsLevelId) {
    TObjectBaseInfo info(dataClass, agencyId, filialId, agentId, accessAgentIds, agentLevelId, mlsLevelId);
    // Once per row of a long list: the record's place is used again.
    if (m_baseInfo)
        *m_baseInfo = std::move(info);
    else
        m_baseInfo = std::make_unique<TObjectBaseInfo>(std::move(info));
}

const TObjectBaseInfo& TObjectFieldVisibility::baseInfo() const {
    if (!m_baseInfo)
        throw EInvalidOperation(QStringLiteral("Не определена базовая информация объекта"));
    return *m_baseInfo;
}

// The contact check comes first, so a contact record throws even for a user with full access.
// Without full access, a field is visible only when a level is found and that level lists the
// field; a missing level hides every field.
bool TObjectFieldVisibility::IsFieldVisible(const QString& fieldName) const {
    if (baseInfo().IsContact())
        throw EInvalidOperation(QStringLiteral("Видимость полей для клиенов не реализована."));
    if (HasFullAccess())
        return true;
    const TPublicLevel* level = GetPublicLevel();
    return level && level->HasField(fieldName);
}

// Any one condition is enough. The checks run in order and stop at the first true one, so the
// class checks run before the user is compared with the record.
bool TObjectFieldVisibility::HasFullAccess() const {
    const TObjectBaseInfo& info = baseInfo();
    return info.IsOwnAdvert() || info.IsCompany() || m_relation->IsAgencyBoss(info) ||
           m_relation->IsFilialBoss(info) || m_relation->IsAgent(info) || m_relation->HasAccess(info);
}

// Unlike IsFieldVisible, this answers false for a contact record instead of throwing.
bool TObjectFieldVisibility::SeesAll() const {
    return !baseInfo().IsContact() && HasFullAccess();
}

// Throws EAccessViolation when the level list does not exist. FindById's null answer for an
// unknown id passes straight to the caller.
const TPublicLevel* TObjectFieldVisibility::GetPublicLevel() const {
    const TPublicLevelList* levels = TPublicLevelList::instance();
    if (!levels)
        throw EAccessViolation(QStringLiteral("Не инициализированы уровни открытости."));
    return levels->FindById(baseInfo().GetPublicLevelId(CurrentUser().AgencyId));
}
