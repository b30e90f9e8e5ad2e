/*
 * Runs auto-matching for one record or for every switched-on record of a class. A main dataset of
 * the records to match is read on a read-only transaction. Each pass loads every counterpart of
 * one class into memory, indexed by id, and asks a stored procedure for each record's candidate
 * ids. It scores each candidate with a comparer, merges the score with the match already stored
 * for that pair, and saves the pass's results on the write transaction. TAutoMatch owns the pass
 * state (main row, counterpart dataset, row index, comparer) and releases it after every pass,
 * including a failed one. Run adds a progress window around Execute.
 */
#include "matching/AutoMatch.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/Progress.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "firebird/DataSet.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "matching/AutoMatchComparer.h"
#include "matching/AutoMatchFields.h"
#include "matching/AutoMatchResult.h"
#include "matching/AutoMatchRow.h"
#include "matching/AutoMatchSource.h"
#include "platform/Exceptions.h"

#include <vector>

namespace {

// The column that every dataset of the run selects as m.ID; record and counterpart ids are read
// through it.
const QString kIdColumn = QStringLiteral("ID");

} // namespace

// --- Dataset factories ------------------------------------------------------------------------

void TAutoMatchDataSetFactory::SetMatchClasses() {
    // Derives both counterpart classes from the source class. The candidates play the demand side
    // (2) when the source class's kind is 1, otherwise the offer side (1).
    m_estateMatchClass = GetEstateMatchDataClass(m_dataClass);
    m_ownMatchClass = GetOwnMatchDataClass(m_dataClass);
    m_matchObjectType = GetDataClassKind(m_dataClass) == 1 ? 2 : 1;
}

// Class and id are stored before GetSQL runs, because each subclass builds its text from them and
// from the classes SetMatchClasses derives.
std::unique_ptr<fb::DataSet> TAutoMatchDataSetFactory::CreateDataSet(DataClass dataClass, qint64 objectId) {
    m_dataClass = dataClass;
    m_objectId = objectId;
    SetMatchClasses();
    auto ds = std::make_unique<fb::DataSet>(m_tr, GetSQL());
    // One list serves all three factories; the loop sets only the parameters the text names. For
    // example, the main text has OBJECT_ID only when the id is non-zero.
    const std::pair<const char*, QVariant> params[] = {
        {"DATA_CLASS", int(m_dataClass)},
        {"OBJECT_ID", m_objectId},
        {"ESTATE_MATCH_DATA_CLASS", int(m_estateMatchClass)},
        {"OWN_MATCH_DATA_CLASS", int(m_ownMatchClass)},
        {"MATCH_OBJECT_TYPE", int(m_matchObjectType)},
        {"DBUSER_ID", CurrentUser().Id},
    };
    for (const auto& [name, value] : params) {
        const QString param = QLatin1String(name);
        if (ds->hasParam(param))
            ds->setParam(param, value);
    }
    return ds;
}

QString TAutoMatchMainDataSetFactory::GetSQL() const {
    // Only the current user's active records (active_not=0) whose auto-search switch for this
    // class is on (switch_on=1); the state reference is joined for the field list.
    QString sql =
        QStringLiteral("SELECT m.ID") + GetAutoMatchFieldList(m_dataClass) + QStringLiteral(" FROM ") +
        DataClassToTableName(m_dataClass) +
        QStringLiteral(
            " m JOIN AUTO_MATCH_SWITCH ams ON ams.data_class=:DATA_CLASS and ams.object_id=m.id and "
            "ams.switch_on=1 "
            "LEFT JOIN REFERENCE rst ON rst.CITY_ID=m.REF_CITY_ID and rst.ID=m.STATE_ID "
            "WHERE m.active_not=0 and m.AGENT_ID=:DBUSER_ID");
    // Id 0 leaves out the id condition, so every switched-on record of the user is matched.
    if (m_objectId != 0)
        sql += QStringLiteral(" and m.ID=:OBJECT_ID");
    return sql;
}

// The counterparts are read once for a pass; the stored matches come per record from their
// own query.
QString TAutoMatchEstateCompDataSetFactory::GetSQL() const {
    // Every active counterpart, with no parameters; PrepareCounterpart indexes the rows by id
    // afterwards.
    return QStringLiteral("SELECT m.ID") + GetAutoMatchFieldList(m_estateMatchClass) +
           QStringLiteral(" FROM ") + DataClassToTableName(m_estateMatchClass) +
           QStringLiteral(" m LEFT JOIN REFERENCE rst ON rst.CITY_ID=m.REF_CITY_ID and rst.ID=m.STATE_ID "
                          "WHERE m.active_not=0");
}

QString TAutoMatchOwnCompDataSetFactory::GetSQL() const {
    // With the demand side wanted, the fields come in the demand layout and operations 2, 5 and 6
    // are selected; otherwise 1, 3 and 4.
    const bool asDemands = m_matchObjectType != 1;
    return QStringLiteral("SELECT m.ID") + GetAutoMatchFieldList(m_ownMatchClass, asDemands) +
           QStringLiteral(" FROM ") + DataClassToTableName(m_ownMatchClass) +
           QStringLiteral(" m WHERE m.stage in (1,3,4) and operation_id in (") +
           (asDemands ? QStringLiteral("2,5,6") : QStringLiteral("1,3,4")) + u')';
}

// --- The run ------------------------------------------------------------------------------------

TAutoMatch::TAutoMatch(QWidget* owner, const TReferenceList* references, fb::Database& db)
    : m_owner(owner), m_db(db), m_readTr(db, fb::TransactionParams::readOnlyCommitted()), m_writeTr(db),
      m_references(references) {}

// The comparer refers to both row wrappers and the counterpart wrapper refers to its dataset, so
// they are released in that order before the main row.
TAutoMatch::~TAutoMatch() {
    ReleaseCounterpart();
    m_mainRow.reset();
}

bool TAutoMatch::Run(DataClass dataClass, qint64 objectId) {
    // The controller lives only for this call; the progress is detached before the controller is
    // destroyed, so m_progress is left without a link to it.
    TProgressController controller(m_owner, CoreServices().CreateProgressForm);
    m_progress.Attach(&controller.Progress());
    m_progress.Start(QStringLiteral("Проверка совпадений"), QStringLiteral("Проверка совпадений по объекту"),
                     1);
    const bool ok = Execute(dataClass, objectId);
    m_progress.Attach(nullptr);
    return ok;
}

// Three progress steps: open the main dataset, the estate pass, and the private-advert pass. A
// failure in any pass is logged, the write transaction is rolled back and the answer is false.
bool TAutoMatch::Execute(DataClass dataClass, qint64 objectId) {
    m_progress.PushLevel();
    m_progress.SetCurrentMax(3);
    std::unique_ptr<fb::DataSet> main;
    bool ok = false;
    const auto fail = [this](const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
        // A pass that failed before its commit leaves nothing behind.
        TDM::rollbackQuietly(m_writeTr);
    };
    try {
        m_readTr.startIfNeeded();
        main = m_mainFactory.CreateDataSet(dataClass, objectId);
        main->open();
        m_progress.Step();
        // The estate pass always runs; its results are saved before the second pass starts.
        MatchWith(*main, dataClass, m_mainFactory.EstateMatchDataClass());
        m_progress.Step();
        // The second pass needs both the agency's private-advert service and the user's
        // permission.
        if (CurrentUser().OwnAdvertService && CurrentUser().AllowOwn)
            MatchWith(*main, dataClass, m_mainFactory.OwnMatchDataClass());
        m_progress.Step();
        main->close();
        ok = true;
    } catch (const Exception& e) {
        fail(e);
    } catch (const fb::Error& e) {
        fail(e);
    }
    // The main dataset is released before the read transaction is rolled back. Nothing was written
    // on it, so a rollback ends it in every outcome.
    main.reset();
    TDM::rollbackQuietly(m_readTr);
    m_progress.PopLevel();
    return ok;
}

// Level and text are captured first: an exception can leave nested PushLevel calls unpopped, and
// restore puts the progress back where the pass began.
void TAutoMatch::MatchWith(fb::DataSet& main, DataClass dataClass, DataClass matchClass) {
    const int level = m_progress.Level();
    const QString text = m_progress.Text();
    m_progress.PushLevel();
    m_progress.SetCurrentMax(2);
    const auto restore = [&] {
        ReleaseCounterpart();
        m_mainRow.reset();
        m_progress.SetLevel(level);
        m_progress.SetText(text);
    };
    try {
        TIdList ids;
        TAutoMatchResultList results;
        m_progress.PushLevel();
        m_progress.SetText(text + QStringLiteral(" - сравнение данных"));
        // One step per main record, taken after all of that record's candidates.
        m_progress.SetCurrentMax(main.rowCount());

        // The main row wrapper must exist before PrepareCounterpart, because the comparer is built
        // over it.
        m_mainRow = std::make_unique<TAutoMatchDataSetRow>(main);
        PrepareCounterpart(dataClass, matchClass);
        // The candidates come as rows of ids: a list of them in a text column would be a
        // temporary BLOB per record, each growing the database file.
        fb::Query candidates(m_readTr, QStringLiteral("SELECT MATCH_OBJECT_ID FROM GET_OBJECT_IDS_FOR_AUTO_MATCH("
                                                      ":DATA_CLASS, :OBJECT_ID, :MATCH_DATA_CLASS, :MATCH_OBJECT_TYPE)"));
        // Both queries are prepared once per pass; OBJECT_ID is set for each record by
        // LoadCandidates and LoadStoredMatches.
        candidates.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        candidates.setParam(QStringLiteral("MATCH_DATA_CLASS"), int(matchClass));
        candidates.setParam(QStringLiteral("MATCH_OBJECT_TYPE"), int(m_mainFactory.MatchObjectType()));
        fb::Query storedQuery(m_readTr,
                              QStringLiteral("SELECT ID, MATCH_OBJECT_ID, MATCH_POINTS, STATUS_ID, RESULT_ID "
                                             "FROM AUTO_MATCH_OBJECT WHERE DATA_CLASS=:DATA_CLASS and "
                                             "OBJECT_ID=:OBJECT_ID and MATCH_DATA_CLASS=:MATCH_DATA_CLASS "
                                             "ORDER BY ID"));
        storedQuery.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        storedQuery.setParam(QStringLiteral("MATCH_DATA_CLASS"), int(matchClass));
        QHash<qint64, StoredMatch> stored;
        std::vector<std::pair<qint64, TAutoMatchScore>> rowResults;

        for (int row = 0; row < main.rowCount(); ++row) {
            // Positions the main dataset so the comparer reads this record's values.
            main.setRecNo(row);
            const qint64 objectId = main.field(row, kIdColumn).asInt64();
            LoadCandidates(candidates, objectId, ids);
            LoadStoredMatches(storedQuery, objectId, stored);
            m_progress.PushLevel();
            m_progress.SetCurrentMax(ids.count());
            // A row's pairs join the results only when the row itself could be read to the end.
            rowResults.clear();
            bool rowRead = true;
            // Candidate ids missing from the counterpart index are skipped without a score, but
            // the progress still steps for them.
            for (qint64 id : ids.ids()) {
                const auto found = m_counterpartRows.constFind(id);
                if (found != m_counterpartRows.cend()) {
                    // Positions the counterpart dataset on the candidate's row before scoring.
                    m_counterpart->setRecNo(*found);
                    try {
                        const TAutoMatchScore score = m_comparer->Score();
                        rowResults.push_back({id, score});
                    } catch (const ECounterpartValueError& e) {
                        WriteErrorLog(
                            QStringLiteral("Проверка совпадений: объект %1 (DC=%2) пропущен при сравнении "
                                           "с объектом %3 (DC=%4)")
                                .arg(id)
                                .arg(matchClass)
                                .arg(objectId)
                                .arg(dataClass),
                            &e, true);
                    } catch (const EMainValueError& e) {
                        // A bad value of the main record abandons the whole record: rowRead goes
                        // false and the pairs already scored for it are dropped.
                        WriteErrorLog(QStringLiteral("Проверка совпадений: объект %1 (DC=%2) пропущен")
                                          .arg(objectId)
                                          .arg(dataClass),
                                      &e, true);
                        rowRead = false;
                        break;
                    }
                }
                m_progress.Step();
            }
            if (rowRead)
                for (const auto& [id, score] : rowResults) {
                    // A candidate with no stored match gets a default StoredMatch (Id 0 and zero
                    // points, status and result), which Add receives as it is.
                    const StoredMatch match = stored.value(id);
                    results.Add(dataClass, objectId, matchClass, id, score.Matched, score.Points, match.Id,
                                match.Points, match.Status, match.Result);
                }
            m_progress.PopLevel();
            m_progress.Step();
        }

        m_progress.PopLevel();
        m_progress.SetCurrentPosition(1);
        m_progress.SetText(text + QStringLiteral(" - сохранение результатов сравнения"));
        // A pass with no pairs calls no repository at all.
        if (results.Count() > 0)
            SaveResults(results);
        m_progress.SetCurrentPosition(2);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Match classes above 10 take the private-advert factory, others the estate factory. Both get id
// 0, and dataClass lets them derive their own counterpart class.
void TAutoMatch::PrepareCounterpart(DataClass dataClass, DataClass matchClass) {
    ReleaseCounterpart();
    if (matchClass > 10) {
        m_counterpart = m_ownFactory.CreateDataSet(dataClass, 0);
    } else {
        m_counterpart = m_estateFactory.CreateDataSet(dataClass, 0);
    }
    m_counterpart->open();
    const int idColumn = m_counterpart->fieldIndex(kIdColumn);
    m_counterpartRows.reserve(m_counterpart->rowCount());
    // Maps counterpart id to row number. QHash::insert replaces, so a repeated id maps to its
    // later row.
    for (int row = 0; row < m_counterpart->rowCount(); ++row)
        m_counterpartRows.insert(m_counterpart->field(row, idColumn).asInt64(), row);
    m_counterpartRow = std::make_unique<TAutoMatchDataSetRow>(*m_counterpart);
    // The comparer reads both rows through their wrappers, so repositioning either dataset changes
    // what it compares.
    m_comparer = CreateAutoMatchComparer(*m_mainRow, *m_counterpartRow, dataClass, m_references, matchClass);
}

// Fills ids in the order the procedure returns them, which is the order of comparing and of the
// results.
void TAutoMatch::LoadCandidates(fb::Query& query, qint64 objectId, TIdList& ids) {
    ids.Clear();
    query.setParam(QStringLiteral("OBJECT_ID"), objectId);
    query.open();
    while (query.next())
        ids.Add(query.field(0).asInt64());
    query.close();
}

// The stored matches come ordered by ID, so for a match object with several rows the first (lowest
// ID) is kept.
void TAutoMatch::LoadStoredMatches(fb::Query& query, qint64 objectId, QHash<qint64, StoredMatch>& stored) {
    stored.clear();
    query.setParam(QStringLiteral("OBJECT_ID"), objectId);
    query.open();
    while (query.next()) {
        const qint64 matchId = query.field(1).asInt64();
        if (!stored.contains(matchId))
            stored.insert(matchId, {query.field(0).asInt64(), query.field(2).asInt(), query.field(3).asInt(),
                                    query.field(4).asInt()});
    }
    query.close();
}

// Comparer first, then the wrapper, then the dataset it wraps, each before the thing it refers to.
void TAutoMatch::ReleaseCounterpart() {
    m_comparer.reset();
    m_counterpartRow.reset();
    m_counterpart.reset();
    m_counterpartRows.clear();
}

// The repository writes on m_writeTr and reports through the same progress, for the current user.
void TAutoMatch::SaveResults(const TAutoMatchResultList& results) {
    TAutoMatchResultRepository repository(m_writeTr, m_progress);
    repository.Save(results, CurrentUser().Id);
}

// Without a data module nothing runs: the error is logged and false is returned, with no progress
// window.
bool RunAutoMatch(QWidget* owner, DataClass dataClass, qint64 objectId) {
    TDM* dm = TDM::instance();
    if (!dm) {
        const EInvalidOperation e(QStringLiteral("Нет соединения с базой данных"));
        WriteErrorLog(QString(), &e, true);
        return false;
    }
    TAutoMatch run(owner, TReferenceList::instance(), dm->Database);
    return run.Run(dataClass, objectId);
}

// Copies the current services, replaces only RunAutoMatch and installs the copy; the int class
// from the hook is cast to DataClass.
void InstallAutoMatchRunHook() {
    TCoreServices core = CoreServices();
    core.RunAutoMatch = [](QWidget* owner, int dataClass, qint64 objectId) {
        return RunAutoMatch(owner, DataClass(dataClass), objectId);
    };
    SetCoreServices(std::move(core));
}
