// Checks before saving (duplicates, existence), the clients of records and the auto-matching
// switches. The checks answer true when they fail: a failed check counts as a duplicate.
#include "core/data/Data.h"

#include "core/base/DataClasses.h"
#include "core/data/DataInternal.h"
#include "platform/MessageBox.h"

using namespace DataInternal;

namespace {

// Runs a "ROWS 1" select and tells whether it found a row.
bool found(fb::Query& q) {
    // The statements passed here end with ROWS 1, so a single next() tells whether any row
    // matched.
    q.open();
    return q.next();
}

} // namespace

bool TDM::ObjectFileExists(fb::Transaction& tr, int dataClass, qint64 id, const QString& fileName) {
    // The file name is bound as given, so it must equal the stored FILENAME exactly.
    return run(
        tr, false,
        QStringLiteral("SELECT id FROM OBJECT_FILE WHERE DATA_CLASS=:DATA_CLASS and OBJECT_ID=:OBJECT_ID and "
                       "FILENAME=:FILENAME ROWS 1 TO 1"),
        true, [&](fb::Query& q) {
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
            q.setParam(QStringLiteral("OBJECT_ID"), id);
            q.setParam(QStringLiteral("FILENAME"), fileName);
            return found(q);
        });
}

bool TDM::ContactNameExists(fb::Transaction& tr, const QString& nameF, const QString& nameO,
                            const QString& nameI, qint64 ownId) {
    // All three parts are upper-cased and compared with UPPER() columns, so matching ignores case.
    const QString f = nameF.toUpper(), o = nameO.toUpper(), i = nameI.toUpper();
    QString where;
    if (i.isEmpty())
        where = QStringLiteral("UPPER(NAME_I)=:NAME_I and UPPER(NAME_O)=:NAME_O and UPPER(NAME_F)=:NAME_F");
    else if (f.isEmpty() && o.isEmpty())
        where = QStringLiteral("UPPER(NAME_I)=:NAME_I and UPPER(NAME_F)='' and UPPER(NAME_O)=''");
    else if (o.isEmpty())
        where = QStringLiteral("UPPER(NAME_I)=:NAME_I and UPPER(NAME_F)=:NAME_F");
    else if (f.isEmpty())
        where = QStringLiteral("UPPER(NAME_I)=:NAME_I and UPPER(NAME_O)=:NAME_O");
    else
        where =
            QStringLiteral("((UPPER(NAME_I)=:NAME_I and UPPER(NAME_O)=:NAME_O and UPPER(NAME_F)=:NAME_F) or "
                           "(UPPER(NAME_I)=:NAME_I and UPPER(NAME_O)=:NAME_O and UPPER(NAME_F)='') or "
                           "(UPPER(NAME_I)=:NAME_I and UPPER(NAME_F)=:NAME_F and UPPER(NAME_O)=''))");
    // ID<>:ID skips the record being saved, so it is not reported as its own duplicate.
    return run(tr, false, u"SELECT ID FROM CONTACT WHERE "_qs + where + u" and ID<>:ID ROWS 1 TO 1"_qs, true,
               [&](fb::Query& q) {
                   // Each branch uses a different set of parameters, so only those present in the
                   // statement are bound.
                   for (const auto& [name, value] :
                        {std::pair{QStringLiteral("NAME_I"), i}, std::pair{QStringLiteral("NAME_F"), f},
                         std::pair{QStringLiteral("NAME_O"), o}})
                       if (q.hasParam(name))
                           q.setParam(name, value);
                   q.setParam(QStringLiteral("ID"), ownId);
                   return found(q);
               });
}

bool TDM::ContactPhoneExists(fb::Transaction& tr, const QString& phone, qint64 ownId) {
    // The phone is bound, never pasted into the statement: it is whatever the user typed.
    return run(tr, false,
               QStringLiteral("SELECT c.ID FROM CONTACT c JOIN OBJECT_PHONE_RAW pr ON pr.data_class=11 and "
                              "pr.object_id=c.id and pr.phone=udf_phone_raw(:PHONE) and ID<>:ID ROWS 1 TO 1"),
               true, [&](fb::Query& q) {
                   // The typed phone goes through udf_phone_raw in the database before it is
                   // compared with the stored OBJECT_PHONE_RAW phones of contacts.
                   q.setParam(QStringLiteral("PHONE"), phone);
                   q.setParam(QStringLiteral("ID"), ownId);
                   return found(q);
               });
}

bool TDM::CompanyNameExists(fb::Transaction& tr, const QString& fullName, qint64 ownId, const QString& name,
                            const QString& shortName) {
    QStringList groups;
    QList<std::pair<QString, QString>> params;
    for (const auto& [param, value] :
         {std::pair{QStringLiteral("FULL_NAME"), fullName}, std::pair{QStringLiteral("NAME"), name},
          std::pair{QStringLiteral("NAME_AS"), shortName}}) {
        if (value.isEmpty())
            continue;
        // Each given name is tested against all three columns, so a new NAME equal to an existing
        // FULL_NAME also counts; the parameter appears three times in its group but is bound once.
        groups << QStringLiteral("UPPER(FULL_NAME)=:%1 or UPPER(NAME)=:%1 or UPPER(NAME_AS)=:%1").arg(param);
        // Values are upper-cased to match the UPPER() columns.
        params.append({param, value.toUpper()});
    }
    // Without a name there is nothing to compare (and no statement to build).
    if (groups.isEmpty())
        return false;
    // Example: with only fullName "x" given there is one group and FULL_NAME is bound to "X".
    return run(tr, false,
               u"SELECT ID FROM COMPANY WHERE ("_qs + groups.join(u" or "_qs) +
                   u") and ID<>:ID ROWS 1 TO 1"_qs,
               true, [&](fb::Query& q) {
                   for (const auto& [param, value] : params)
                       q.setParam(param, value);
                   q.setParam(QStringLiteral("ID"), ownId);
                   return found(q);
               });
}

bool TDM::ExcelSectionNameExists(fb::Transaction& tr, const QString& name, qint64 ownId, qint64 templateId) {
    return run(tr, false,
               QStringLiteral(
                   "SELECT ID FROM EXCEL_SECTION WHERE TEMPLATE_ID=:TEMPLATE_ID and UPPER(NAME)=:NAME and "
                   "ID<>:ID ROWS 1 TO 1"),
               true, [&](fb::Query& q) {
                   q.setParam(QStringLiteral("TEMPLATE_ID"), templateId);
                   // Section names must be unique within a template, compared case-insensitively.
                   q.setParam(QStringLiteral("NAME"), name.toUpper());
                   q.setParam(QStringLiteral("ID"), ownId);
                   return found(q);
               });
}

bool TDM::FindBuildingScheme(fb::Transaction& tr, const TBuildingAddress& a, int agencyId) {
    // The conditions from BuildingAddressWhere and the values bound by BindBuildingAddress must
    // come from the same address; unlike the existence checks, false is the fallback here.
    return run(tr, false,
               u"SELECT ID FROM BUILDING_SCHEME WHERE "_qs + BuildingAddressWhere(a, true) +
                   u" and AGENCY_ID=:AGENCY_ID ORDER BY REG_DT desc ROWS 1"_qs,
               false, [&](fb::Query& q) {
                   BindBuildingAddress(q, a);
                   q.setParam(QStringLiteral("AGENCY_ID"), agencyId);
                   return found(q);
               });
}

// --- Clients of records and auto-matching -------------------------------------------------

bool TDM::HasObjectContact(fb::Transaction& tr, int dataClass, qint64 id, bool onlyChangeable) {
    // The rights join and its condition are added under the same flag, and DBUSER_ID is bound only
    // then, because only then does the statement contain it.
    QString sql = QStringLiteral("SELECT oc.contact_id FROM OBJECT_CONTACT oc ");
    if (onlyChangeable)
        sql += QStringLiteral("LEFT JOIN GET_OBJECT_RIGHT(11, oc.contact_id, :DBUSER_ID) r on 1=1 ");
    sql += QStringLiteral("WHERE oc.data_class=:DATA_CLASS and oc.object_id=:OBJECT_ID ");
    if (onlyChangeable)
        sql += QStringLiteral("and r.allow_change_right=1 ");
    sql += QStringLiteral("ROWS 1 TO 1");
    // An empty optional as fallback lets a failed query be told apart from an object without
    // contacts.
    const std::optional<bool> result = run(tr, false, sql, std::optional<bool>(), [&](fb::Query& q) {
        if (onlyChangeable)
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        return std::optional<bool>(found(q));
    });
    // On failure the error is shown and false returned, unlike the checks above that answer true.
    if (!result) {
        ShowErrorMessage();
        return false;
    }
    return *result;
}

QString TDM::GetObjectContactIds(fb::Transaction& tr, int dataClass, qint64 id) {
    // list() gathers all contact IDs of the object into one comma-separated value in a single row.
    return run(tr, false,
               QStringLiteral(
                   "SELECT list(CONTACT_ID) CONTACT_IDS FROM OBJECT_CONTACT WHERE DATA_CLASS=:DATA_CLASS and "
                   "OBJECT_ID=:OBJECT_ID"),
               QString(), [&](fb::Query& q) {
                   q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
                   q.setParam(QStringLiteral("OBJECT_ID"), id);
                   q.open();
                   // No row gives an empty string.
                   return q.next() ? q.field(QStringLiteral("CONTACT_IDS")).asString() : QString();
               });
}

bool TDM::GetAutoMatchSwitch(fb::Transaction& tr, int dataClass, qint64 id) {
    return run(tr, false,
               QStringLiteral("select SWITCH_ON from AUTO_MATCH_SWITCH where data_class=:DATA_CLASS and "
                              "OBJECT_ID=:OBJECT_ID"),
               false, [&](fb::Query& q) {
                   q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
                   q.setParam(QStringLiteral("OBJECT_ID"), id);
                   q.open();
                   // An object without a switch row reads as off.
                   return q.next() && q.field(QStringLiteral("SWITCH_ON")).asBool();
               });
}

bool TDM::IsAutoMatchVisible(fb::Transaction& tr, int dataClass, qint64 id) {
    return run(
        tr, false,
        QStringLiteral("SELECT m.agency_id, m.filial_id, m.agent_id, a.switch_on FROM OBJECT m LEFT JOIN "
                       "AUTO_MATCH_SWITCH a ON a.data_class=m.data_class and a.object_id=m.object_id WHERE "
                       "m.data_class=:DATA_CLASS and m.object_id=:OBJECT_ID"),
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
            q.setParam(QStringLiteral("OBJECT_ID"), id);
            q.open();
            // Without an object row nothing is visible.
            if (!q.next())
                return false;
            const TCurrentUser& u = CurrentUser();
            const bool demand = IsDemandDataClass(dataClass);
            // Demand classes skip the switch test; all other classes need SWITCH_ON set.
            if (!q.field(QStringLiteral("SWITCH_ON")).asBool() && !demand)
                return false;
            const int agency = q.field(QStringLiteral("AGENCY_ID")).asInt();
            const int filial = q.field(QStringLiteral("FILIAL_ID")).asInt();
            // The object's own agent sees it once the switch test passes; others need the same
            // agency and either boss rights or filial-boss rights in the object's filial, so a
            // filial boss of filial 2 does not see an object of filial 3.
            if (q.field(QStringLiteral("AGENT_ID")).asInt() == u.Id)
                return true;
            return agency == u.AgencyId && (u.IsBoss || (u.IsFilialBoss && filial == u.FilialId));
        });
}

bool TDM::SetAutoMatchSwitch(fb::Transaction& tr, int dataClass, qint64 id, bool on) {
    // UPDATE OR INSERT matched on DATA_CLASS and OBJECT_ID keeps one row per object; an existing
    // row also gets AGENT_ID set to the current user, since the same parameter feeds AGENT_ID and
    // EDIT_AGENT_ID.
    return run(
        tr, true,
        QStringLiteral(
            "UPDATE OR INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, AGENT_ID, EDIT_DT, "
            "EDIT_AGENT_ID, SWITCH_ON, LOCAL_CHANGE_TYPE) VALUES (:DATA_CLASS, :OBJECT_ID, :DBUSER_ID, "
            "current_timestamp, :DBUSER_ID, :SWITCH_ON, :LOCAL_CHANGE_TYPE) MATCHING (DATA_CLASS, "
            "OBJECT_ID)"),
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
            q.setParam(QStringLiteral("OBJECT_ID"), id);
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("SWITCH_ON"), on ? 1 : 0);
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
            q.execute();
            // Success answers true; with false as fallback, a failed write answers false.
            return true;
        });
}
