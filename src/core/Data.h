#pragma once

#include "CurrentUser.h"
#include "ErrorLog.h"
#include "Exceptions.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QString>

#include <functional>
#include <optional>

namespace fb {
class DataSet;
}

// The data module: the one connection of the main program to its database, the
// shared read and write transactions, and the operations every subsystem runs its
// SQL through.
//
// Every operation follows one convention: a query made for the one call; reads in
// DBTransaction, writes (and reads that must see the latest committed data) in
// DBUpdateTransaction or in a transaction the caller passes; a failure of the
// program's own or of the database is written to the error log and turns into the
// operation's failure value, and a write that commits also rolls back.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The global instance while one exists (created by the start-up).
    static TDM* instance();

    fb::Database Database;
    fb::Transaction DBTransaction;       // read only, read committed
    fb::Transaction DBUpdateTransaction; // read committed

    // Where OpenDatabase connects: the connection string and the credentials of the ini file.
    void setConnectParams(const fb::ConnectParams& p) { m_connect = p; }
    const fb::ConnectParams& connectParams() const { return m_connect; }

    // Connects, offering a restore from a backup when that fails. Shows its own boxes.
    bool OpenDatabase();

    // Seams of OpenDatabase: the connection itself, the restore (with no file: the user
    // picks one), and whether this user may read and write a local database file.
    std::function<void(const fb::ConnectParams&)> connectHook;
    std::function<bool()> restoreHook;
    std::function<bool(const QString& path)> fileAccessHook;

    // Ids made by the database; 0 means no id (the failure is logged).
    qint64 GenObjectId(int dataClass);
    qint64 GenObjectSubDataId();
    qint64 GenExcelTemplateId();

    // The users book (kind 1007) gives the NUM of a user id; plugged in by the reference books.
    using UserNumLookup = std::function<std::optional<int>(int userId)>;
    void setUserNumLookup(UserNumLookup f) { m_userNum = std::move(f); }

    // ObjectNumber: "<id mod 10 000 000>-<NUM of the user id div 10 000 000>".
    QString GetObjectNumberText(qint64 id) const;
    // ObjectNumber for data classes 1-11 and 13, the plain id for every other code.
    QString GetObjectIdText(int dataClass, qint64 id) const;

    // Runs one operation by the convention. body gets a query on the transaction;
    // commit: commit after the body, roll back on failure.
    template <typename R, typename F>
    R run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body);
    template <typename R, typename F> R read(const QString& sql, R failValue, F&& body) {
        return run(DBTransaction, false, sql, failValue, std::forward<F>(body));
    }
    template <typename R, typename F> R write(const QString& sql, R failValue, F&& body) {
        return run(DBUpdateTransaction, true, sql, failValue, std::forward<F>(body));
    }

    static void rollbackQuietly(fb::Transaction& tr);

private:
    qint64 generateId(const QString& sql, std::optional<int> dataClass);

    fb::ConnectParams m_connect;
    UserNumLookup m_userNum;
};

template <typename R, typename F>
R TDM::run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body) {
    try {
        fb::Query q(tr, sql);
        R result = body(q);
        q.close();
        if (commit)
            tr.commit();
        return result;
    } catch (const Exception& e) {
        if (commit)
            rollbackQuietly(tr);
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        if (commit)
            rollbackQuietly(tr);
        WriteErrorLog(QString(), &e, true);
    }
    return failValue;
}

// Gives a dataset the source's transaction, select text and parameter values, so that it
// can run the same query.
void CopyDataSetSettings(fb::DataSet& source, fb::DataSet& target);

// "FIELD IN (1,2,...) OR FIELD IN (...)" in groups of at most 1500 ids; empty for no ids.
QString IdListToInCondition(const QString& field, const QList<qint64>& ids);
