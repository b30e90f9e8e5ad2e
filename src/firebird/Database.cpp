/*
 * Holds one Firebird attachment made through the master's dispatcher, together with the
 * transactions open on it. attach and create build a parameter block with makeDpb and connect
 * inside guard. They then take the ending-signal handlers back from the engine, whether connecting
 * worked or not. Transaction objects register through addTransaction and removeTransaction, so
 * detach and drop can release each open transaction before ending the attachment. executeImmediate
 * runs one statement in a transaction of its own and commits it.
 */
#include "Database.h"
#include "EngineSignals.h"

#include "platform/TerminationSignals.h"

#include "Client.h"
#include "Transaction.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

using namespace Firebird;

namespace fb {
using namespace Internal;

namespace {

// Sets the user, the password and role only when given, UTF8 as the connection character set and
// SQL dialect 3; the caller disposes of the builder.
IXpbBuilder* makeDpb(Status& st, const ConnectParams& p) {
    IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, utf8(p.user).constData());
    if (!p.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, utf8(p.password).constData());
    if (!p.role.isEmpty())
        dpb->insertString(&st, isc_dpb_sql_role_name, utf8(p.role).constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    return dpb;
}

} // namespace

Database::Database() = default;

Database::~Database() {
    // Errors are swallowed, since a destructor must not throw.
    try {
        detach();
    } catch (...) {
    }
}

IAttachment* Database::attachment() const {
    if (!m_attachment)
        throw Error(QStringLiteral("Database is not connected"));
    return m_attachment;
}

void settleEngineSignalHandlers() {
    // A database in a folder that does not exist: the engine is loaded, fails at once and
    // leaves nothing behind.
    const QString nowhere = QDir::tempPath() + QStringLiteral("/dv-no-such-folder-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/none.fdb");
    try {
        // Whether this attach fails or not, attach takes the handlers back; the exception is
        // discarded.
        Database db;
        db.attach(ConnectParams{nowhere, {}, {}, {}});
    } catch (const std::exception&) {
    }
}

void Database::attach(const ConnectParams& params) {
    // An earlier attachment is ended first, together with its transactions.
    if (m_attachment)
        detach();
    Status st;
    IXpbBuilder* dpb = nullptr;
    IProvider* prov = master()->getDispatcher();
    try {
        guard([&] {
            dpb = makeDpb(st, params);
            m_attachment = prov->attachDatabase(&st, utf8(params.database).constData(),
                                                dpb->getBufferLength(&st), dpb->getBuffer(&st));
        });
    } catch (...) {
        // The engine may have loaded even on failure, so the handlers are taken back. The builder,
        // if it was made, and the provider are released before rethrowing.
        platform::TerminationSignals::TakeBack();
        if (dpb)
            dpb->dispose();
        prov->release();
        throw;
    }
    // The engine's first attachment brings its own handlers of the ending signals.
    platform::TerminationSignals::TakeBack();
    dpb->dispose();
    prov->release();
    // The parameters are kept only once attaching has worked.
    m_params = params;
}

void Database::create(const ConnectParams& params, int pageSize) {
    if (m_attachment)
        detach();
    Status st;
    IXpbBuilder* dpb = nullptr;
    IProvider* prov = master()->getDispatcher();
    try {
        guard([&] {
            dpb = makeDpb(st, params);
            dpb->insertInt(&st, isc_dpb_page_size, pageSize);
            // The page size and WIN1251 as the new database's default character set apply only to
            // creating; the connection itself still uses UTF8.
            dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
            m_attachment = prov->createDatabase(&st, utf8(params.database).constData(),
                                                dpb->getBufferLength(&st), dpb->getBuffer(&st));
        });
    } catch (...) {
        platform::TerminationSignals::TakeBack();
        if (dpb)
            dpb->dispose();
        prov->release();
        throw;
    }
    // The engine's first attachment brings its own handlers of the ending signals.
    platform::TerminationSignals::TakeBack();
    dpb->dispose();
    prov->release();
    m_params = params;
}

void Database::endTransactions() {
    // Copy: rollback may unregister.
    auto list = m_transactions;
    for (Transaction* t : list) {
        try {
            // Each failure is ignored, so every registered transaction still gets released.
            t->release();
        } catch (...) {
        }
    }
}

void Database::detach() {
    if (!m_attachment)
        return;
    endTransactions();
    Status st;
    try {
        guard([&] { m_attachment->detach(&st); });
    } catch (...) {
        m_attachment->release();
        m_attachment = nullptr;
        throw;
    }
    m_attachment = nullptr;
}

void Database::drop() {
    if (!m_attachment)
        throw Error(QStringLiteral("Database is not connected"));
    endTransactions();
    Status st;
    try {
        guard([&] { m_attachment->dropDatabase(&st); });
    } catch (...) {
        throw;
    }
    // Cleared only when the drop succeeded; after a failure the attachment is kept.
    m_attachment = nullptr;
}

void Database::executeImmediate(const QString& sql) {
    Transaction t(*this);
    t.start();
    Status st;
    IStatement* stmt = nullptr;
    try {
        guard([&] {
            stmt = attachment()->prepare(&st, t.handle(), 0, utf8(sql).constData(), 3, 0);
            // Runs after prepare, when the statement type is known, and before anything is
            // executed.
            refuseTransactionControl(stmt->getType(&st), sql);
            stmt->execute(&st, t.handle(), nullptr, nullptr, nullptr, nullptr);
            stmt->free(&st);
            // Cleared after free, so the catch releases only a statement that was not freed.
            stmt = nullptr;
        });
    } catch (...) {
        if (stmt)
            stmt->release();
        throw;
    }
    // Reached, and committed, only when the statement ran without error.
    t.commit();
}

void Database::addTransaction(Transaction* t) { m_transactions.push_back(t); }

void Database::removeTransaction(Transaction* t) {
    // Removes every entry equal to t, so a pointer registered twice is removed in one call.
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

} // namespace fb
