// The current user, his rights on records, his agency, and the workstation key.
#include "core/data/Data.h"

#include "core/base/TextUtils.h"
#include "core/data/ProgramSettings.h"
#include "platform/WorkstationKey.h"

#include "firebird/DataSet.h"

#include <QDir>

#include <array>

namespace {

// The installation's agency until a user is loaded, then the current user's.
int currentAgencyId() {
    return CurrentUser().AgencyId != 0 ? CurrentUser().AgencyId : ProgramSettings().AgencyId;
}

// At most this many activity codes are stored for an agency.
constexpr int kMaxActivityCodes = 30;

// The description given to data sets and queries whose row the user may fully change.
const QString kAll = QStringLiteral("ALL");

} // namespace

// True only for the current user's own record, and only when he is an admin.
bool IsOwnAdminRecord(int agencyId, int userId) {
    const TCurrentUser& u = CurrentUser();
    return agencyId == u.AgencyId && userId == u.Id && u.IsAdmin;
}

// The city is preferred over the region; 0 when the agency has neither.
int GetAgencyLocationId() {
    const TCurrentUser& u = CurrentUser();
    return u.AgencyCityId != 0 ? u.AgencyCityId : u.AgencyRegionId;
}

// Columns are added by database version. For example, DbVersion 10300 selects allow_own but not
// is_filial_divided or pbx_abonent. A user id with no row throws EInvalidData.
bool TDM::LoadCurrentUser(int userId) {
    const int dbVer = ProgramSettings().DbVersion;
    QString sql = QStringLiteral("SELECT u.id, u.num, u.login, u.pass, u.name_as, u.agency_id, u.filial_id, "
                                 "u.local_access, u.is_admin, u.is_boss, u.is_filial_boss, u.is_agent, ");
    if (dbVer > 10200)
        sql += QStringLiteral("u.allow_own, ");
    if (dbVer > 10599)
        sql += QStringLiteral("a.is_filial_divided, ");
    if (dbVer > 21299)
        sql += QStringLiteral("u.pbx_abonent, ");
    sql += QStringLiteral("u.blocked FROM dbuser u JOIN agency a ON a.id=u.agency_id WHERE u.id=:DBUSER_ID");

    return write(sql, false, [&](fb::Query& q) {
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        if (!q.next())
            throw EInvalidData(QStringLiteral("Пользователь с ID=%1 не найден").arg(userId));
        auto flag = [&](const char* name) { return q.field(QLatin1String(name)).asBool(); };
        // The fields are filled on a copy that is stored only after all of them were read, so a
        // failure part way leaves the current user unchanged.
        TCurrentUser u = CurrentUser();
        u.Num = q.field(QStringLiteral("NUM")).asInt();
        u.Name = q.field(QStringLiteral("NAME_AS")).asString();
        u.AgencyId = ProgramSettings().AgencyId != 0 ? ProgramSettings().AgencyId
                                                     : q.field(QStringLiteral("AGENCY_ID")).asInt();
        u.FilialId = q.field(QStringLiteral("FILIAL_ID")).asInt();
        u.IsAdmin = flag("IS_ADMIN");
        u.IsBoss = flag("IS_BOSS");
        u.IsFilialBoss = flag("IS_FILIAL_BOSS");
        u.IsAgent = flag("IS_AGENT");
        // Working on this computer is a right of the agency's working roles only.
        u.LocalAccess = (u.IsBoss || u.IsFilialBoss || u.IsAgent) && flag("LOCAL_ACCESS");
        // A flag whose column was not selected is false, and its field is never read.
        u.AllowOwn = dbVer > 10200 && flag("ALLOW_OWN");
        u.IsFilialDivided = dbVer > 10599 && flag("IS_FILIAL_DIVIDED");
        u.PbxAbonent = dbVer > 21299 ? q.field(QStringLiteral("PBX_ABONENT")).asString() : QString();
        u.Blocked = flag("BLOCKED");
        CurrentUser() = u;
        return true;
    });
}

// The service flags are reset before the read, so they keep these values when it fails. The agency
// id goes into the statement as a number.
bool TDM::LoadAgency() {
    TCurrentUser& u = CurrentUser();
    u.OwnAdvertService = false;
    u.WebPublishService = true;
    return read(QStringLiteral("SELECT REGION_ID, CITY_ID, ACTIVITY_CODES FROM AGENCY WHERE ID=") +
                    QString::number(u.AgencyId),
                false, [&](fb::Query& q) {
                    q.open();
                    if (!q.next())
                        throw EInvalidData(QStringLiteral("Агентство с ID=%1 не найдено").arg(u.AgencyId));
                    // Trimmed parts; more than the slots is a range error.
                    std::array<QString, kMaxActivityCodes> codes;
                    // For example, "sale|own" gives the slots "sale" and "own", which turns
                    // OwnAdvertService on. The scan stops at the first empty slot.
                    SplitToArray(q.field(QStringLiteral("ACTIVITY_CODES")).asString(), QStringLiteral("|"), codes);
                    bool own = false;
                    for (const QString& code : codes) {
                        if (code.isEmpty())
                            break;
                        if (code == u"own")
                            own = true;
                    }
                    u.AgencyRegionId = q.field(QStringLiteral("REGION_ID")).asInt();
                    u.AgencyCityId = q.field(QStringLiteral("CITY_ID")).asInt();
                    u.OwnAdvertService = own;
                    return true;
                });
}

// The record must belong to the user's agency. The owner, a boss, or the filial boss of the same
// filial always qualifies. Otherwise the user id must be in the '|' list, and the padding prevents
// partial matches: for Id 5 and "12|15" the text "|12|15|" does not contain "|5|".
bool TDM::HasFullAccess(int agencyId, int filialId, const QString& accessAgentIds, int agentId) const {
    const TCurrentUser& u = CurrentUser();
    if (agencyId != u.AgencyId)
        return false;
    if (agentId == u.Id || u.IsBoss || (u.IsFilialBoss && filialId == u.FilialId))
        return true;
    return (u'|' + accessAgentIds + u'|').contains(u'|' + QString::number(u.Id) + u'|');
}

// An empty data set never has full access; with full access its description becomes kAll.
bool TDM::CheckDataSetFullAccess(fb::DataSet& ds) const {
    if (ds.isEmpty())
        return false;
    const bool full = HasFullAccess(ds.field(QStringLiteral("AGENCY_ID")).asInt(),
                                    ds.field(QStringLiteral("FILIAL_ID")).asInt(),
                                    ds.field(QStringLiteral("ACCESS_AGENT_IDS")).asString(),
                                    ds.field(QStringLiteral("AGENT_ID")).asInt());
    if (full)
        ds.setDescription(kAll);
    return full;
}

// The same check on the query's current row.
bool TDM::CheckQueryFullAccess(fb::Query& q) const {
    if (!q.hasRow())
        return false;
    const bool full = HasFullAccess(
        q.field(QStringLiteral("AGENCY_ID")).asInt(), q.field(QStringLiteral("FILIAL_ID")).asInt(),
        q.field(QStringLiteral("ACCESS_AGENT_IDS")).asString(), q.field(QStringLiteral("AGENT_ID")).asInt());
    if (full)
        q.setDescription(kAll);
    return full;
}

// The city wins over the region, and both fall back to the user's own city setting.
int TDM::GetCityTag(int regionId, int cityId) const {
    if (cityId != 0)
        return cityId;
    if (regionId != 0)
        return regionId;
    return UserSettings().CityId;
}

// A missing column or an empty data set counts as 0, so the tag falls back to GetCityTag's later
// choices.
int TDM::SetDataSetCityTag(fb::DataSet& ds) const {
    auto value = [&](const QString& name) {
        return !ds.isEmpty() && ds.hasColumn(name) ? ds.field(name).asInt() : 0;
    };
    const int tag = GetCityTag(value(QStringLiteral("REGION_ID")), value(QStringLiteral("CITY_ID")));
    ds.setTag(tag);
    return tag;
}

// A relative database name is joined to ProgramFolder by plain concatenation.
QString GetWorkstationKeyLocal() {
    const TProgramSettings& ps = ProgramSettings();
    const QString path =
        QDir::isAbsolutePath(ps.DbFileName) ? ps.DbFileName : ps.ProgramFolder + ps.DbFileName;
    return GetWorkstationKeyOfFile(path);
}

// A fixed key wins. A configured database server gives the server's key; otherwise the key comes
// from the local database file.
QString TDM::GetWorkstationKey() {
    const TProgramSettings& ps = ProgramSettings();
    if (!ps.FixedWorkstationKey.isEmpty())
        return ps.FixedWorkstationKey;
    if (!ps.DbServer.isEmpty())
        return GetServerKey();
    return GetWorkstationKeyLocal();
}

QString TDM::GetServerKey() {
    return write(QStringLiteral("EXECUTE PROCEDURE GET_SERVER_KEY"), QString(), [](fb::Query& q) {
        q.execute();
        return q.field(QStringLiteral("SKEY")).asString();
    });
}

// Ids of the agency's users with local access, separated by '|'.
QString TDM::GetLocalAccessUserIds() {
    return read(
        QStringLiteral("SELECT list(ID, '|') DBUSER_IDS FROM DBUSER WHERE LOCAL_ACCESS=1 and AGENCY_ID=") +
            QString::number(currentAgencyId()),
        QString(), [](fb::Query& q) {
            q.open();
            return q.next() ? q.field(QStringLiteral("DBUSER_IDS")).asString() : QString();
        });
}

// Pending while the SKEY/SERIAL_VOLUME setting is not true; a missing setting counts as false and
// so as pending.
bool TDM::SerialVolumeKeyPending() {
    return !SettingToBool(GetConfig(QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME")), false);
}

int TDM::GetAgencyUserCount() {
    return read(QStringLiteral("SELECT COUNT(ID) USER_COUNT FROM DBUSER WHERE AGENCY_ID=") +
                    QString::number(currentAgencyId()),
                0, [](fb::Query& q) {
                    q.open();
                    return q.next() ? q.field(QStringLiteral("USER_COUNT")).asInt() : 0;
                });
}

// Only an SKEY value of 1 counts as set; a user with no row gives false.
bool TDM::IsUserKeySet(int userId) {
    return read(QStringLiteral("SELECT SKEY FROM DBUSER WHERE ID=") + QString::number(userId), true,
                [](fb::Query& q) {
                    q.open();
                    return q.next() && q.field(QStringLiteral("SKEY")).asInt() == 1;
                });
}
