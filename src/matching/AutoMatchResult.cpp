/*
 * Writes a run's match results into AUTO_MATCH_OBJECT in one transaction. A stored match that
 * still matches gets its points updated when they differ. A new match is inserted. A stored match
 * that no longer matches and has status and result 0 is deleted in batches, each batch passed to
 * AddDeleteData. Every pair is also marked checked in AUTO_MATCH_CHECK. Progress runs one level
 * deeper during Save.
 */
#include "matching/AutoMatchResult.h"

#include "core/base/IdList.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchProgress.h"

#include <QDateTime>

namespace {

const QString kTable = QStringLiteral("AUTO_MATCH_OBJECT");

} // namespace

void TAutoMatchResultList::Add(DataClass dataClass, qint64 objectId, DataClass matchDataClass,
                               qint64 matchObjectId, bool matched, int points, qint64 storedMatchId,
                               int storedPoints, int storedStatus, int storedResult) {
    m_items.push_back({dataClass, objectId, matchDataClass, matchObjectId, matched, points, storedMatchId,
                       storedPoints, storedStatus, storedResult});
}

void TAutoMatchResultRepository::Save(const TAutoMatchResultList& results, int agentId) {
    const int n = results.Count();
    if (n == 0)
        return;
    m_progress.PushLevel();
    // Each result is one step, plus n/10 before and n/10 after the commit. For n = 25 the maximum
    // is 29: the loop reaches 25, then the position moves to 27 and finally 29.
    m_progress.SetCurrentMax(n + 2 * (n / 10));

    // Each kind of statement stays prepared for the whole pass.
    fb::Query update(
        m_tr, QStringLiteral("UPDATE AUTO_MATCH_OBJECT SET MATCH_POINTS=:MATCH_POINTS, EDIT_DT=:EDIT_DT, "
                             "LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ID=:ID"));
    fb::Query insert(
        m_tr, QStringLiteral(
                  "INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                  "AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS, "
                  "LOCAL_CHANGE_TYPE) VALUES (:DATA_CLASS, :OBJECT_ID, :MATCH_DATA_CLASS, :MATCH_OBJECT_ID, "
                  ":AGENT_ID, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, :AGENT_ID, 0, 0, :MATCH_POINTS, "
                  ":LOCAL_CHANGE_TYPE)"));
    fb::Query check(
        m_tr,
        QStringLiteral("UPDATE OR INSERT INTO AUTO_MATCH_CHECK (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, "
                       "MATCH_OBJECT_ID, CHECKED) VALUES (:DATA_CLASS, :OBJECT_ID, :MATCH_DATA_CLASS, "
                       ":MATCH_OBJECT_ID, 1) MATCHING (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, "
                       "MATCH_OBJECT_ID)"));
    // Binds the four key parameters shared by the insert and the check statements.
    const auto setPair = [](fb::Query& q, const TAutoMatchResult& r) {
        q.setParam(QStringLiteral("DATA_CLASS"), int(r.ObjectDataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), r.ObjectId);
        q.setParam(QStringLiteral("MATCH_DATA_CLASS"), int(r.MatchDataClass));
        q.setParam(QStringLiteral("MATCH_OBJECT_ID"), r.MatchObjectId);
    };

    TIdList stale;
    for (int i = 0; i < n; ++i) {
        const TAutoMatchResult& r = results.Items(i);
        if (r.Matched && r.StoredMatchId != 0) {
            if (r.Points != r.StoredPoints) {
                update.setParam(QStringLiteral("MATCH_POINTS"), r.Points);
                update.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
                update.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 2);
                update.setParam(QStringLiteral("ID"), r.StoredMatchId);
                update.execute();
            }
        } else if (r.Matched) {
            setPair(insert, r);
            insert.setParam(QStringLiteral("AGENT_ID"), agentId);
            insert.setParam(QStringLiteral("MATCH_POINTS"), r.Points);
            insert.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
            insert.execute();
        } else if (r.StoredMatchId != 0 && r.StoredStatus == 0 && r.StoredResult == 0) {
            stale.Add(r.StoredMatchId);
        }
        // Every result is marked checked, whichever branch it took.
        setPair(check, r);
        check.execute();
        m_progress.Step();
    }
    if (!stale.isEmpty())
        DeleteStale(update, stale, agentId);

    m_progress.SetCurrentPosition(m_progress.GetCurrentPosition() + n / 10);
    m_tr.commit();
    m_progress.SetCurrentPosition(m_progress.GetCurrentPosition() + n / 10);
    m_progress.PopLevel();
}

void TAutoMatchResultRepository::DeleteStale(fb::Query& query, const TIdList& ids, int agentId) {
    QString batch;
    int inBatch = 0;
    for (qint64 id : ids.ids()) {
        AppendDelimited(batch, QString::number(id), QStringLiteral(","));
        // Once DeleteBatch ids are collected, they go out in one DELETE, which bounds the length
        // of the IN list. Any remainder is flushed after the loop.
        if (++inBatch == DeleteBatch) {
            FlushStale(query, batch, agentId);
            batch.clear();
            inBatch = 0;
        }
    }
    if (!batch.isEmpty())
        FlushStale(query, batch, agentId);
}

void TAutoMatchResultRepository::FlushStale(fb::Query& query, const QString& ids, int agentId) {
    // The ids are numbers joined by commas, so they are written straight into the statement text
    // instead of being bound as parameters.
    query.setSql(QStringLiteral("DELETE FROM  AUTO_MATCH_OBJECT WHERE ID IN (") + ids + u')');
    query.execute();
    AddDeleteData(query.transaction(), kTable, ids, CurrentUser().AgencyId, agentId, false);
}
