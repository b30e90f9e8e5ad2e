/*
 * Reads the owner fields of a record from OBJECT and, for estate records, logs a view of that
 * record into OBJECT_VIEW. RecordObjectView first calls ReadObjectOwner in the same transaction.
 * It then copies the owner's agency, FILIAL_ID, agent and PUBLISH_MLS values into the new row,
 * next to the viewer's own ids.
 */
#include "cards/ObjectView.h"

#include "core/base/DataClasses.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>

// Parameters keep the class and the id out of the SQL text. Only the first row is read; with no
// matching row, Found stays false and all ids stay 0.
TObjectOwner ReadObjectOwner(fb::Transaction& tr, DataClass dataClass, qint64 id) {
    fb::Query q(tr, QStringLiteral("SELECT AGENCY_ID, FILIAL_ID, AGENT_ID, PUBLISH_MLS FROM OBJECT "
                                   "WHERE DATA_CLASS=:DATA_CLASS and OBJECT_ID=:OBJECT_ID"));
    q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
    q.setParam(QStringLiteral("OBJECT_ID"), id);
    q.open();
    TObjectOwner owner;
    if (q.next()) {
        owner.Found = true;
        owner.AgencyId = q.field(QStringLiteral("AGENCY_ID")).asInt();
        owner.FilialId = q.field(QStringLiteral("FILIAL_ID")).asInt();
        owner.AgentId = q.field(QStringLiteral("AGENT_ID")).asInt();
        owner.PublishMls = q.field(QStringLiteral("PUBLISH_MLS")).asInt();
    }
    return owner;
}

void RecordObjectView(fb::Transaction& tr, DataClass dataClass, int agencyId, qint64 id, int filialId, int userId,
                      int viewInterface) {
    // Only classes that pass one of the two checks are logged; any other class returns before any
    // query.
    const bool recorded = IsEstateDataClass(dataClass) || IsOwnEstateDataClass(dataClass);
    if (!recorded)
        return;
    const TObjectOwner owner = ReadObjectOwner(tr, dataClass, id);
    // A record that is gone has nobody to count the view for.
    if (!owner.Found || owner.AgentId == userId)
        return;
    fb::Query q(tr, QStringLiteral(
                        "INSERT INTO OBJECT_VIEW (DATA_CLASS, OBJECT_ID, AGENCY_ID, FILIAL_ID, AGENT_ID, "
                        "OBJECT_AGENCY_ID, OBJECT_FILIAL_ID, OBJECT_AGENT_ID, VIEW_SOURCE, VIEW_INTERFACE, MLS, "
                        "EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:DATA_CLASS, :OBJECT_ID, :AGENCY_ID, :FILIAL_ID, "
                        ":AGENT_ID, :OBJECT_AGENCY_ID, :OBJECT_FILIAL_ID, :OBJECT_AGENT_ID, :VIEW_SOURCE, "
                        ":VIEW_INTERFACE, :MLS, :EDIT_DT, :LOCAL_CHANGE_TYPE)"));
    q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
    q.setParam(QStringLiteral("OBJECT_ID"), id);
    q.setParam(QStringLiteral("AGENCY_ID"), agencyId);
    q.setParam(QStringLiteral("FILIAL_ID"), filialId);
    q.setParam(QStringLiteral("AGENT_ID"), userId);
    q.setParam(QStringLiteral("OBJECT_AGENCY_ID"), owner.AgencyId);
    q.setParam(QStringLiteral("OBJECT_FILIAL_ID"), owner.FilialId);
    q.setParam(QStringLiteral("OBJECT_AGENT_ID"), owner.AgentId);
    q.setParam(QStringLiteral("VIEW_SOURCE"), 2);
    q.setParam(QStringLiteral("VIEW_INTERFACE"), viewInterface);
    q.setParam(QStringLiteral("MLS"), owner.PublishMls);
    // EDIT_DT is the local clock time of the insert; VIEW_SOURCE and LOCAL_CHANGE_TYPE are fixed
    // values.
    q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
    q.execute();
    // Commits the caller's transaction, so anything else pending in it is committed along with the
    // row; if the insert throws, nothing is committed here.
    tr.commit();
}
