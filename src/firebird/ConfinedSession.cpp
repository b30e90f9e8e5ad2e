#include "ConfinedSession.h"

#include "Database.h"
#include "Error.h"
#include "Query.h"
#include "Transaction.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <chrono>
#include <thread>

namespace fb {

namespace {

// A name from the system tables as a quoted identifier.
QString confinedQuoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The kinds of object in the system tables (RDB$DEPENDENCIES, RDB$USER_PRIVILEGES).
enum ObjectType : int {
    kRelation = 0,
    kTrigger = 2,
    kProcedure = 5,
    kException = 7,
    kUser = 8,
    kRole = 13,
    kSequence = 14,
    kFunction = 15,
    kPackage = 18,
    kPackageBody = 19,
};

QString grantedObject(int type) {
    switch (type) {
    case kRelation: return QStringLiteral("TABLE");
    case kProcedure: return QStringLiteral("PROCEDURE");
    case kFunction: return QStringLiteral("FUNCTION");
    case kSequence: return QStringLiteral("SEQUENCE");
    case kException: return QStringLiteral("EXCEPTION");
    case kPackage: return QStringLiteral("PACKAGE");
    default: return {};
    }
}

QString grantee(int type) {
    switch (type) {
    case kTrigger: return QStringLiteral("TRIGGER");
    case kProcedure: return QStringLiteral("PROCEDURE");
    case kFunction: return QStringLiteral("FUNCTION");
    case kPackage: return QStringLiteral("PACKAGE");
    case kRole: return QStringLiteral("ROLE");
    case kUser: return QStringLiteral("USER");
    default: return {};
    }
}

QString privilegeWord(QChar p) {
    switch (p.unicode()) {
    case 'S': return QStringLiteral("SELECT");
    case 'I': return QStringLiteral("INSERT");
    case 'U': return QStringLiteral("UPDATE");
    case 'D': return QStringLiteral("DELETE");
    case 'X': return QStringLiteral("EXECUTE");
    case 'G': return QStringLiteral("USAGE");
    default: return {};
    }
}

struct Privilege {
    int granteeType;
    QString granteeName;
    int objectType;
    QString objectName;
    QChar privilege;
    QString grantor = {};

    QString key() const {
        return QString::number(granteeType) + u'|' + granteeName + u'|' + QString::number(objectType) + u'|' +
               objectName + u'|' + privilege;
    }
    QString clause(const QString& verb) const {
        const QString target = verb == QLatin1String("GRANT") ? QStringLiteral(" TO ") : QStringLiteral(" FROM ");
        return verb + u' ' + privilegeWord(privilege) + QStringLiteral(" ON ") + grantedObject(objectType) + u' ' +
               confinedQuoted(objectName) + target + grantee(granteeType) + u' ' + confinedQuoted(granteeName);
    }
};

// Characters from the system's random source.
template <std::size_t N> QString randomText(const char (&alphabet)[N], int length) {
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(N) - 1)]);
    return out;
}

QString sqlLiteral(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The tags of a temporary account: the database (its file on the server, hashed to fit a tag),
// the attachment that made it and that attachment's user.
const QString kTagDatabase = QStringLiteral("DV_DATABASE");
const QString kTagAttachment = QStringLiteral("DV_ATTACHMENT");
const QString kTagMaker = QStringLiteral("DV_MAKER");

struct Attachment {
    QString database; // the tag's value
    qint64 id = 0;
    QString user;
    // Whether MON$ATTACHMENTS shows it every attachment of the database, not only its user's.
    bool seesAll = false;
};

Attachment thisAttachment(Transaction& tr) {
    Query q(tr, QStringLiteral("SELECT TRIM(MON$DATABASE_NAME), CURRENT_CONNECTION, TRIM(CURRENT_USER), "
                               "IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_USER = MON$OWNER OR "
                               "CURRENT_ROLE = 'RDB$ADMIN', 1, 0) FROM MON$DATABASE"));
    q.open();
    q.next();
    Attachment a;
    a.database = QString::fromLatin1(
        QCryptographicHash::hash(q.field(0).asString().toUtf8(), QCryptographicHash::Sha256).toHex());
    a.id = q.field(1).asInt64();
    a.user = q.field(2).asString();
    a.seesAll = q.field(3).asInt() == 1;
    return a;
}

void runStatement(Transaction& tr, const QString& sql) {
    Query q(tr, sql);
    q.execute();
}

} // namespace

void ConfinedSession::grantRoleTables(Transaction& tr, const QString& role, const QStringList& tables) {
    tr.startIfNeeded();
    {
        Query q(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :R"));
        q.setParam(QStringLiteral("R"), role);
        q.open();
        if (q.next() && q.field(0).asInt() == 0) {
            q.close();
            runStatement(tr, QStringLiteral("CREATE ROLE ") + confinedQuoted(role));
        }
    }

    // Table-wide rights only: a column's own UPDATE right is no one's here.
    QSet<QString> held;
    QList<Privilege> roleHeld;
    {
        Query q(tr, QStringLiteral("SELECT RDB$USER_TYPE, TRIM(RDB$USER), RDB$OBJECT_TYPE, TRIM(RDB$RELATION_NAME), "
                                   "TRIM(RDB$PRIVILEGE), TRIM(RDB$GRANTOR) FROM RDB$USER_PRIVILEGES "
                                   "WHERE RDB$FIELD_NAME IS NULL"));
        q.open();
        while (q.next()) {
            const QString p = q.field(4).asString();
            const Privilege row{q.field(0).asInt(),    q.field(1).asString(),           q.field(2).asInt(),
                                q.field(3).asString(), p.isEmpty() ? QChar() : p.at(0), q.field(5).asString()};
            held.insert(row.key());
            if (row.granteeType == kRole && row.granteeName == role)
                roleHeld << row;
        }
    }
    QSet<QString> baseTables;
    {
        Query q(tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                   "WHERE RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (q.next())
            baseTables.insert(q.field(0).asString());
    }
    QMultiHash<QString, QString> triggersOf;
    {
        Query q(tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS "
                                   "WHERE RDB$RELATION_NAME IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (q.next())
            triggersOf.insert(q.field(0).asString(), q.field(1).asString());
    }
    // What each trigger, procedure, function and package body uses.
    QMultiHash<QString, std::pair<int, QString>> usesOf;
    {
        Query q(tr, QStringLiteral("SELECT DISTINCT RDB$DEPENDENT_TYPE, TRIM(RDB$DEPENDENT_NAME), "
                                   "RDB$DEPENDED_ON_TYPE, TRIM(RDB$DEPENDED_ON_NAME) FROM RDB$DEPENDENCIES "
                                   "WHERE RDB$DEPENDENT_TYPE IN (2, 5, 15, 19)"));
        q.open();
        while (q.next())
            usesOf.insert(QString::number(q.field(0).asInt()) + u'|' + q.field(1).asString(),
                          {q.field(2).asInt(), q.field(3).asString()});
    }

    QList<Privilege> wanted;
    QSet<QString> allowed;
    for (const QString& t : tables) {
        const QString table = t.toUpper();
        if (!baseTables.contains(table) || allowed.contains(table))
            continue;
        allowed.insert(table);
        for (QChar p : {u'S', u'I', u'U', u'D'})
            wanted << Privilege{kRole, role, kRelation, table, p};
    }

    // The triggers of every table a statement or a routine may write, and what they call, hold
    // what they use themselves: the session's user holds nothing of it.
    QSet<QString> seen;
    QList<std::pair<int, QString>> routines;
    auto enqueue = [&](int type, const QString& name) {
        if (!seen.contains(QString::number(type) + u'|' + name)) {
            seen.insert(QString::number(type) + u'|' + name);
            routines << std::pair{type, name};
        }
    };
    auto enqueueTriggers = [&](const QString& relation) {
        for (const QString& trigger : triggersOf.values(relation))
            enqueue(kTrigger, trigger);
    };
    for (const QString& table : allowed)
        enqueueTriggers(table);
    for (qsizetype i = 0; i < routines.size(); ++i) {
        const auto [type, name] = routines[i];
        // A package's routines are granted as the package; its body says what they use.
        const int granteeType = type == kPackageBody ? kPackage : type;
        for (const auto& [usedType, used] : usesOf.values(QString::number(type) + u'|' + name)) {
            switch (usedType) {
            case kRelation:
                for (QChar p : {u'S', u'I', u'U', u'D'})
                    wanted << Privilege{granteeType, name, kRelation, used, p};
                enqueueTriggers(used);
                break;
            case kProcedure:
            case kFunction:
                wanted << Privilege{granteeType, name, usedType, used, u'X'};
                enqueue(usedType, used);
                break;
            case kPackage:
            case kPackageBody:
                wanted << Privilege{granteeType, name, kPackage, used, u'X'};
                enqueue(kPackageBody, used);
                break;
            case kSequence:
            case kException:
                wanted << Privilege{granteeType, name, usedType, used, u'G'};
                break;
            default:
                break; // domains, character sets, collations: no rights of their own
            }
        }
    }

    QSet<QString> wantedKeys;
    for (const Privilege& p : wanted) {
        wantedKeys.insert(p.key());
        if (!held.contains(p.key())) {
            held.insert(p.key());
            runStatement(tr, p.clause(QStringLiteral("GRANT")));
        }
    }
    // A table that left the list leaves the role too, whoever gave the right (the database's
    // owner may take back another's grant).
    QString me;
    {
        Query q(tr, QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE"));
        q.open();
        q.next();
        me = q.field(0).asString();
    }
    for (const Privilege& p : roleHeld)
        if (!wantedKeys.contains(p.key()) && !privilegeWord(p.privilege).isEmpty() &&
            !grantedObject(p.objectType).isEmpty())
            runStatement(tr, p.clause(QStringLiteral("REVOKE")) +
                                 (p.grantor.isEmpty() || p.grantor == me
                                      ? QString()
                                      : QStringLiteral(" GRANTED BY ") + confinedQuoted(p.grantor)));
}

ConfinementError::ConfinementError(Step step, const Error& cause)
    : Error(cause.message(), cause.sqlCode(), cause.gdsCode()), m_step(step) {}

ConfinedSession::ConfinedSession(Database& db, const QString& role, const QStringList& tables)
    : m_db(db), m_role(role.toUpper()) {
    bool embedded = true;
    for (int attempt = 1;; ++attempt) {
        try {
            // Rolled back by its end when anything fails.
            Transaction tr(db);
            tr.start();
            grantRoleTables(tr, m_role, tables);
            {
                Query q(tr, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM RDB$DATABASE"));
                q.open();
                q.next();
                embedded = q.field(0).isNull();
            }
            // The embedded engine takes any user name at its word; a server wants an account.
            if (embedded) {
                m_user = m_role + QStringLiteral("_USER");
                grantMembership(tr);
            }
            tr.commit();
            break;
        } catch (const Error& e) {
            m_user.clear();
            // Workstations setting the role up at the same moment clash on the same rows; once
            // the first has committed, the others find its work done.
            if (e.noPermission() || attempt == 5)
                throw ConfinementError(ConfinementError::Step::Role, e);
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        }
    }
    if (!embedded) {
        dropStaleAccounts();
        makeAccount();
    }
}

void ConfinedSession::grantMembership(Transaction& tr) {
    Query member(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :U AND "
                                    "RDB$USER_TYPE = 8 AND RDB$RELATION_NAME = :R AND RDB$PRIVILEGE = 'M'"));
    member.setParam(QStringLiteral("U"), m_user);
    member.setParam(QStringLiteral("R"), m_role);
    member.open();
    const bool granted = member.next() && member.field(0).asInt() > 0;
    member.close();
    if (!granted)
        runStatement(tr, QStringLiteral("GRANT ") + confinedQuoted(m_role) + QStringLiteral(" TO USER ") +
                             confinedQuoted(m_user));
}

void ConfinedSession::makeAccount() {
    static const char nameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static const char passwordAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tr(m_db);
            tr.start();
            const Attachment me = thisAttachment(tr);
            // A name of 31 characters, the engine's most, nearly all of it random: CREATE USER
            // refuses a name another session holds, so no session ever takes over another's.
            const QString user = m_role + u'_' + randomText(nameAlphabet, qMax(8, 30 - int(m_role.size())));
            const QString password = randomText(passwordAlphabet, 24);
            runStatement(tr, QStringLiteral("CREATE USER %1 PASSWORD '%2' TAGS (%3 = %4, %5 = '%6', %7 = %8)")
                                 .arg(confinedQuoted(user), password, kTagDatabase, sqlLiteral(me.database),
                                      kTagAttachment)
                                 .arg(me.id)
                                 .arg(kTagMaker, sqlLiteral(me.user)));
            m_user = user;
            grantMembership(tr);
            tr.commit();
            m_password = password;
            return;
        } catch (const Error& e) {
            m_user.clear();
            // Sessions making their accounts at the same moment clash in the security
            // database; another attempt, with another name, follows.
            if (e.noPermission() || attempt == 5)
                throw ConfinementError(ConfinementError::Step::Account, e);
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        }
    }
}

void ConfinedSession::dropStaleAccounts() {
    // The accounts are read before the attachments: an account made meanwhile has its maker
    // among them.
    struct Tagged {
        QString user, database, maker;
        qint64 attachment = 0;
    };
    QList<Tagged> tagged;
    Attachment me;
    QStringList stale;
    try {
        {
            Transaction tr(m_db);
            tr.start();
            QHash<QString, Tagged> byUser;
            Query q(tr, QStringLiteral("SELECT TRIM(SEC$USER_NAME), TRIM(SEC$KEY), SEC$VALUE FROM SEC$USER_ATTRIBUTES "
                                       "WHERE SEC$USER_NAME STARTING WITH :P"));
            q.setParam(QStringLiteral("P"), m_role + u'_');
            q.open();
            while (q.next()) {
                Tagged& t = byUser[q.field(0).asString()];
                t.user = q.field(0).asString();
                const QString key = q.field(1).asString();
                const QString value = q.field(2).asString();
                if (key == kTagDatabase)
                    t.database = value;
                else if (key == kTagMaker)
                    t.maker = value;
                else if (key == kTagAttachment)
                    t.attachment = value.toLongLong(); // 0 when unreadable: never dropped
            }
            q.close();
            tr.commit();
            tagged = byUser.values();
        }
        Transaction tr(m_db);
        tr.start();
        me = thisAttachment(tr);
        for (const Tagged& t : tagged) {
            // Only this database's accounts, and only where every attachment of their maker
            // can be seen: one still attached, or the account's own inner attachment, keeps it.
            if (t.database != me.database || t.attachment <= 0 || (t.maker != me.user && !me.seesAll))
                continue;
            Query live(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :A OR "
                                          "MON$USER = :U"));
            live.setParam(QStringLiteral("A"), t.attachment);
            live.setParam(QStringLiteral("U"), t.user);
            live.open();
            if (live.next() && live.field(0).asInt() == 0)
                stale << t.user;
        }
        tr.commit();
    } catch (const Error&) {
        return; // what cannot be read is left for a later session
    }
    for (const QString& user : stale)
        dropAccount(user);
}

void ConfinedSession::dropAccount(const QString& user) {
    // Each step apart: a role grant already gone, or another session dropping the same
    // leftover, does not keep the rest from being done; a clash with sessions changing
    // accounts at the same moment is tried again.
    for (const QString& sql : {QStringLiteral("REVOKE ") + confinedQuoted(m_role) + QStringLiteral(" FROM USER ") +
                                   confinedQuoted(user),
                               QStringLiteral("DROP USER ") + confinedQuoted(user)}) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            try {
                Transaction tr(m_db);
                tr.start();
                runStatement(tr, sql);
                tr.commit();
                break;
            } catch (const std::exception&) {
                if (!m_db.isConnected())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
            }
        }
    }
}

ConfinedSession::~ConfinedSession() {
    // The account was only for this session: nobody knows its password any more. One that
    // cannot be dropped now is dropped by a later session of this database.
    if (!m_password.isEmpty())
        dropAccount(m_user);
}

void ConfinedSession::execute(Transaction& tr, const QString& sql) {
    Query q(tr, QStringLiteral("EXECUTE BLOCK (S BLOB SUB_TYPE TEXT = :S, U VARCHAR(63) = :U, "
                               "P VARCHAR(63) = :P, R VARCHAR(63) = :R) AS BEGIN "
                               "EXECUTE STATEMENT :S AS USER :U PASSWORD :P ROLE :R; END"));
    q.setParam(QStringLiteral("S"), sql);
    q.setParam(QStringLiteral("U"), m_user);
    q.setParam(QStringLiteral("P"), m_password.isEmpty() ? QVariant() : QVariant(m_password));
    q.setParam(QStringLiteral("R"), m_role);
    q.execute();
}

} // namespace fb
