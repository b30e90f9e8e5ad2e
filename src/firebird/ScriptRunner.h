#pragma once

#include "Error.h"

#include <QList>
#include <QString>

#include <functional>

namespace fb {

class Transaction;

struct ScriptStatement {
    QString text; // without its terminator
    int line;     // 1-based line where the statement starts
};

// Runs SQL scripts the way Firebird's own tools do: comments, strings holding the
// terminator, SET TERM for PSQL bodies, COMMIT and ROLLBACK [WORK] [RETAIN] inside the
// script (ended through the Transaction, never by the engine behind its back; SET
// TRANSACTION is refused), DDL committed as it goes (SET AUTODDL OFF turns that off), and
// SET BLOBFILE with ":hOOOOOOOO_LLLLLLLL" references to BLOB bytes in a side file. CR, LF
// and CR LF each end a line. A failed script leaves the transaction to its owner.
class ScriptRunner {
public:
    // Called for a failed statement: true goes on with the next one, false stops the
    // run (raising the ScriptError); the hook may also throw an error of its own.
    using ErrorHook = std::function<bool(const ScriptError&)>;

    // Called after each statement (a skipped one too) with its number, from 1, and the
    // number of statements of the script; it may throw to stop the run.
    using StatementHook = std::function<void(int number, int count)>;

    explicit ScriptRunner(Transaction& tr);

    void setErrorHook(ErrorHook hook) { m_hook = std::move(hook); }
    void setStatementHook(StatementHook hook) { m_statementHook = std::move(hook); }
    void setAutoDdl(bool on) { m_autoDdl = on; }

    // Runs the whole script in the transaction; leaves its last part uncommitted.
    // Returns the number of statements that failed and were skipped by the hook.
    int run(const QString& script);
    int runFile(const QString& path);

    // Raises ScriptError, before anything runs, for a comment that is never closed.
    static QList<ScriptStatement> split(const QString& script);

private:
    void execute(const ScriptStatement& s);
    void executeSql(const QString& sql);

    Transaction& m_tr;
    ErrorHook m_hook;
    StatementHook m_statementHook;
    bool m_autoDdl = true;
    QString m_blobFile;
};

} // namespace fb
