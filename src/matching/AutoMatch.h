#pragma once

#include "core/base/DataClasses.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchProgress.h"

#include <QHash>
#include <QString>

#include <memory>

class QWidget;
class TIdList;
class TReferenceList;
class TAutoMatchDataSetRow;
class TAutoMathComparer;
class TAutoMatchResultList;

namespace fb {
class Database;
class DataSet;
class Query;
} // namespace fb

// Builds the datasets of a matching run for one record (or, with id 0, for every record of
// the class) on one transaction.
class TAutoMatchDataSetFactory {
public:
    explicit TAutoMatchDataSetFactory(fb::Transaction& tr) : m_tr(tr) {}
    virtual ~TAutoMatchDataSetFactory() = default;
    TAutoMatchDataSetFactory(const TAutoMatchDataSetFactory&) = delete;
    TAutoMatchDataSetFactory& operator=(const TAutoMatchDataSetFactory&) = delete;

    // The SELECT text for the values last set.
    virtual QString GetSQL() const = 0;
    // A dataset (not opened) whose parameters DATA_CLASS, OBJECT_ID, ESTATE_MATCH_DATA_CLASS,
    // OWN_MATCH_DATA_CLASS, MATCH_OBJECT_TYPE and DBUSER_ID are set where its text has them.
    virtual std::unique_ptr<fb::DataSet> CreateDataSet(DataClass dataClass, qint64 objectId);

    DataClass SourceDataClass() const { return m_dataClass; }
    qint64 SourceObjectId() const { return m_objectId; }
    // The counterpart class of the estate records and of the private adverts.
    DataClass EstateMatchDataClass() const { return m_estateMatchClass; }
    DataClass OwnMatchDataClass() const { return m_ownMatchClass; }
    // The side the candidates play: 1 offers, 2 demands.
    quint8 MatchObjectType() const { return m_matchObjectType; }

protected:
    void SetMatchClasses();

    fb::Transaction& m_tr;
    DataClass m_dataClass = 0;
    qint64 m_objectId = 0;
    DataClass m_estateMatchClass = 0;
    DataClass m_ownMatchClass = 0;
    quint8 m_matchObjectType = 0;
};

// The records to match: the user's active records whose auto-search is on (their candidates
// come per record from GET_OBJECT_IDS_FOR_AUTO_MATCH).
class TAutoMatchMainDataSetFactory : public TAutoMatchDataSetFactory {
public:
    using TAutoMatchDataSetFactory::TAutoMatchDataSetFactory;
    QString GetSQL() const override;
};

// Every active estate counterpart.
class TAutoMatchEstateCompDataSetFactory : public TAutoMatchDataSetFactory {
public:
    using TAutoMatchDataSetFactory::TAutoMatchDataSetFactory;
    QString GetSQL() const override;
};

// Every private advert of the wanted side that is still on offer (stages 1, 3 and 4).
class TAutoMatchOwnCompDataSetFactory : public TAutoMatchDataSetFactory {
public:
    using TAutoMatchDataSetFactory::TAutoMatchDataSetFactory;
    QString GetSQL() const override;
};

// A matching run: compares the records with their candidates and stores the scored matches,
// in a pass against the estate counterparts and, where the agency works with private adverts
// and the user may see them, a pass against the adverts. Each pass commits its results once.
// A candidate whose own values cannot be read is logged and skipped.
class TAutoMatch {
public:
    TAutoMatch(QWidget* owner, const TReferenceList* references, fb::Database& db);
    virtual ~TAutoMatch();
    TAutoMatch(const TAutoMatch&) = delete;
    TAutoMatch& operator=(const TAutoMatch&) = delete;

    // The run with its progress window (no cancel button); true when it finished without an
    // error. Id 0 runs every record of the class whose auto-search is on.
    bool Run(DataClass dataClass, qint64 objectId);
    // The run without a window; errors are written to the error log and answer false.
    bool Execute(DataClass dataClass, qint64 objectId);

    TAutoMatchProgress& Progress() { return m_progress; }

protected:
    // One pass of the main dataset against one counterpart class.
    void MatchWith(fb::DataSet& main, DataClass dataClass, DataClass matchClass);
    // The pass's counterpart dataset (opened) and its comparer.
    void PrepareCounterpart(DataClass dataClass, DataClass matchClass);
    // Stores a pass's results on the write transaction for the current user.
    virtual void SaveResults(const TAutoMatchResultList& results);

private:
    struct StoredMatch {
        qint64 Id = 0;
        int Points = 0;
        int Status = 0;
        int Result = 0;
    };
    // The candidate ids of one record for the pass, in the order of comparing.
    void LoadCandidates(fb::Query& query, qint64 objectId, TIdList& ids);
    void LoadStoredMatches(fb::Query& query, qint64 objectId, QHash<qint64, StoredMatch>& stored);
    void ReleaseCounterpart();

    QWidget* m_owner;
    fb::Database& m_db;
    fb::Transaction m_readTr;
    fb::Transaction m_writeTr;
    TAutoMatchMainDataSetFactory m_mainFactory{m_readTr};
    TAutoMatchEstateCompDataSetFactory m_estateFactory{m_readTr};
    TAutoMatchOwnCompDataSetFactory m_ownFactory{m_readTr};
    TAutoMatchProgress m_progress;
    const TReferenceList* m_references;

    // The current pass.
    std::unique_ptr<TAutoMatchDataSetRow> m_mainRow;
    std::unique_ptr<fb::DataSet> m_counterpart;
    std::unique_ptr<TAutoMatchDataSetRow> m_counterpartRow;
    std::unique_ptr<TAutoMathComparer> m_comparer;
    QHash<qint64, int> m_counterpartRows;
};

// One run for a record, as record editing and the match window start it: the data module's
// connection and the global reference books; true when it finished. The caller shows the
// error message on false.
bool RunAutoMatch(QWidget* owner, DataClass dataClass, qint64 objectId);
// Makes the core's auto-matching service run RunAutoMatch.
void InstallAutoMatchRunHook();
