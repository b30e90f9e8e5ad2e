#pragma once

#include <QString>
#include <QStringList>

namespace fb {

class Database;
class Transaction;

// Runs statements of an outside origin with the rights of one role only, so that the engine
// itself refuses whatever they reach beyond the role's tables: another table, a procedure, a
// function, a sequence. The tables' own triggers, and the routines those call, keep working:
// they hold the rights of what they use.
//
// The statements run through EXECUTE STATEMENT as a user of the role, in a transaction that
// commits or rolls back with the caller's. On the embedded engine that user needs no account;
// on a server a temporary account with a random password is made for the session (the caller's
// user must be allowed to manage users, as SYSDBA is) and dropped when the session ends.
class ConfinedSession {
public:
    // Makes the role hold every right on the existing base tables of `tables` and no other,
    // gives the triggers and routines what they use and prepares the user, in a transaction of
    // its own on db. Raises fb::Error.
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

    Database& m_db;
    QString m_role;
    QString m_user;
    QString m_password; // empty on the embedded engine
};

} // namespace fb
