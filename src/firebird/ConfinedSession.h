#pragma once

#include "Error.h"

#include <QString>
#include <QStringList>

namespace fb {

class Database;
class Transaction;

// A session that could not be set up, and at which step: the role's rights, or the server's
// temporary account. The engine's own message and codes are kept.
class ConfinementError : public Error {
public:
    enum class Step { Role, Account };
    ConfinementError(Step step, const Error& cause);
    Step step() const { return m_step; }

private:
    Step m_step;
};

// Runs statements of an outside origin with the rights of one role only, so that the engine
// itself refuses whatever they reach beyond the role's tables: another table, a procedure, a
// function, a sequence. The tables' own triggers, and the routines those call, keep working:
// they hold the rights of what they use.
//
// The statements run through EXECUTE STATEMENT as a user of the role, in a transaction that
// commits or rolls back with the caller's. On the embedded engine that user needs no account.
// On a server a temporary account is made for the session (the caller's user must be allowed
// to manage users, as SYSDBA is): a random name no other session can take, a random password
// kept only in memory, and tags naming its database, attachment and maker. It is dropped when
// the session ends; one left by a session that never ended (a killed program) is dropped by a
// later session of the same database once the attachment that made it is gone.
class ConfinedSession {
public:
    // Makes the role hold every right on the existing base tables of `tables` and no other,
    // gives the triggers and routines what they use and prepares the user, in transactions of
    // their own on db. Raises ConfinementError.
    ConfinedSession(Database& db, const QString& role, const QStringList& tables);
    ~ConfinedSession();
    ConfinedSession(const ConfinedSession&) = delete;
    ConfinedSession& operator=(const ConfinedSession&) = delete;

    // Runs one statement as the session's user; its work commits or rolls back with tr.
    // A right the role lacks raises fb::Error ("no permission for ...").
    void execute(Transaction& tr, const QString& sql);

    const QString& user() const { return m_user; }

private:
    static void grantRoleTables(Transaction& tr, const QString& role, const QStringList& tables);
    void grantMembership(Transaction& tr);
    void makeAccount();
    void dropStaleAccounts();
    void dropAccount(const QString& user);

    Database& m_db;
    QString m_role;
    QString m_user;
    QString m_password; // empty on the embedded engine
};

} // namespace fb
