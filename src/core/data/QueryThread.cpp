/*
 * Runs SQL statements on background threads, each with its own attachment, and chains them for the
 * data module's counts. A TQueryThread starts in its constructor, runs at nice 19 and keeps one
 * column's last value under a mutex. On its creator's thread it then waits for the run, emits
 * Terminated and schedules its deletion. TObjectCounts starts each next link from Terminated.
 */
#include "core/data/QueryThread.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QMutexLocker>

#include <sys/resource.h>
#include <unistd.h>

TQueryThread::TQueryThread(const fb::ConnectParams& connection, const QString& resultFieldName,
                           const QString& sql, QObject* parent)
    : QThread(parent), m_connection(connection), m_resultFieldName(resultFieldName), m_sql(sql) {
    // finished comes from the worker; the object lives on the creator's thread, so the
    // handler runs there once its event loop gets to it.
    connect(this, &QThread::finished, this, &TQueryThread::finishOnCreatorThread, Qt::QueuedConnection);
    start(QThread::LowestPriority);
}

// Blocks until run returns, whether the deletion comes from deleteLater or from TObjectCounts.
TQueryThread::~TQueryThread() {
    wait();
}

QString TQueryThread::ResultValue() const {
    QMutexLocker lock(&m_mutex);
    return m_resultValue;
}

void TQueryThread::run() {
    // Linux schedules ordinary threads by their nice value, which QThread's priority leaves alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);

    // On a failed attach the error is logged and ResultValue stays empty.
    fb::Database db;
    try {
        db.attach(m_connection);
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
        return;
    }
    try {
        fb::Transaction tr(db, fb::TransactionParams::snapshot());
        fb::Query q(tr, m_sql);
        q.open();
        QString value;
        while (q.next())
            if (!m_resultFieldName.isEmpty())
                value = q.field(m_resultFieldName).asString();
        q.close();
        tr.commit();
        // The value is stored only after a successful commit.
        QMutexLocker lock(&m_mutex);
        m_resultValue = value;
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
    }
    // Detach errors are swallowed so that run always returns.
    try {
        db.detach();
    } catch (...) {
    }
}

void TQueryThread::finishOnCreatorThread() {
    wait();
    emit Terminated(this);
    deleteLater();
}

TObjectCounts::~TObjectCounts() {
    if (m_current) {
        // Disconnecting first keeps Terminated from starting the next link.
        disconnect(m_current, nullptr, this, nullptr);
        delete m_current.data(); // waits for the run to end
    }
}

void TObjectCounts::Run(const fb::ConnectParams& connection, const QString& sql, std::function<void()> next) {
    auto* thread = new TQueryThread(connection, QString(), sql);
    m_current = thread;
    // Connecting after the start still catches Terminated, which is emitted only once the
    // creator's event loop runs.
    connect(thread, &TQueryThread::Terminated, this, [this, next = std::move(next)](TQueryThread* ended) {
        if (m_current == ended)
            m_current = nullptr;
        if (next)
            next();
    });
}

// --- The chain of the data module --------------------------------------------------------

void TDM::StartObjectCounts() {
    // m_countsStarted lets the chain start only once per data module.
    if (m_countsStarted)
        return;
    m_countsStarted = true;
    if (!m_counts)
        m_counts = std::make_unique<TObjectCounts>();
    m_counts->Run(m_connect, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_OWN(1, 0)"),
                  [this] { CountLivingObjects(); });
}

void TDM::CountLivingObjects() {
    // Each link stops when m_counts is absent.
    if (!m_counts)
        return;
    m_counts->Run(m_connect,
                  QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_LIVING(3, %1)").arg(CurrentUser().Id),
                  [this] { CountAutoMatchObjects(); });
}

void TDM::CountAutoMatchObjects() {
    if (!m_counts)
        return;
    // Last link: the empty next ends the chain. Every link names no result column, so ResultValue
    // stays empty.
    m_counts->Run(
        m_connect,
        QStringLiteral("select count(amo.object_id) as object_count from AUTO_MATCH_OBJECT amo LEFT JOIN "
                       "OBJECT m on m.data_class=amo.match_data_class and m.object_id=amo.match_object_id "
                       "where amo.agent_id=%1")
            .arg(CurrentUser().Id),
        {});
}
