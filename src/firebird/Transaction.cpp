/*
 * Wraps one engine transaction handle. start builds a parameter buffer from TransactionParams and
 * opens the transaction; commit and rollback end it and clear the handle, while the retaining
 * forms keep it. Registered TransactionClient objects are told before a commit or rollback so they
 * can let go of what they hold. A non-null handle is what isActive reports, and release rolls back
 * without raising, which the destructor relies on.
 */
#include "Transaction.h"

#include "Client.h"
#include "Database.h"

#include <algorithm>

using namespace Firebird;

namespace fb {
using namespace Internal;

Transaction::Transaction(Database& db, TransactionParams params) : m_db(db), m_params(params) {
    m_db.addTransaction(this);
}

// Rolls back an active transaction before leaving the database's list.
Transaction::~Transaction() {
    release();
    m_db.removeTransaction(this);
}

ITransaction* Transaction::handle() {
    if (!m_handle)
        throw Error(QStringLiteral("Transaction is not active"));
    return m_handle;
}

void Transaction::start() {
    if (m_handle)
        throw Error(QStringLiteral("Transaction is already active"));
    Status st;
    IXpbBuilder* tpb = nullptr;
    try {
        guard([&] {
            tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
            switch (m_params.isolation) {
            case TransactionParams::Isolation::ReadCommitted:
                tpb->insertTag(&st, isc_tpb_read_committed);
                tpb->insertTag(&st, m_params.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
                break;
            case TransactionParams::Isolation::Snapshot:
                tpb->insertTag(&st, isc_tpb_concurrency);
                break;
            case TransactionParams::Isolation::SnapshotTableStability:
                tpb->insertTag(&st, isc_tpb_consistency);
                break;
            }
            // Example: readCommitted() with wait and lockTimeout 5 gives read_committed,
            // rec_version, write, wait and lock_timeout 5; a timeout of 0 adds no tag.
            tpb->insertTag(&st, m_params.readOnly ? isc_tpb_read : isc_tpb_write);
            tpb->insertTag(&st, m_params.wait ? isc_tpb_wait : isc_tpb_nowait);
            if (m_params.wait && m_params.lockTimeout > 0)
                tpb->insertInt(&st, isc_tpb_lock_timeout, m_params.lockTimeout);
            m_handle = m_db.attachment()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        });
    } catch (...) {
        // The builder is disposed on both paths; it stays null only when getXpbBuilder failed.
        if (tpb)
            tpb->dispose();
        throw;
    }
    tpb->dispose();
}

void Transaction::notifyEnding() {
    // Iterates a copy, so a client that calls removeClient or addClient from transactionEnding
    // does not disturb the loop.
    auto clients = m_clients;
    for (TransactionClient* c : clients)
        c->transactionEnding();
}

void Transaction::commit() {
    notifyEnding();
    Status st;
    guard([&] { handle()->commit(&st); });
    m_handle = nullptr;
}

// The handle stays set and clients are not told, so their resources stay open.
void Transaction::commitRetaining() {
    Status st;
    guard([&] { handle()->commitRetaining(&st); });
}

void Transaction::rollback() {
    notifyEnding();
    Status st;
    // Taken before the try, so the catch can release the handle that failed to roll back.
    ITransaction* h = handle();
    try {
        guard([&] { h->rollback(&st); });
    } catch (...) {
        // The engine keeps nothing of a transaction whose rollback failed on a dead link.
        h->release();
        m_handle = nullptr;
        throw;
    }
    m_handle = nullptr;
}

void Transaction::rollbackRetaining() {
    Status st;
    guard([&] { handle()->rollbackRetaining(&st); });
}

// Errors from the rollback are swallowed; an inactive transaction is left as is.
void Transaction::release() {
    if (!m_handle)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::addClient(TransactionClient* c) {
    // A client already registered is not added twice; removeClient drops every entry equal to the
    // pointer and does nothing for one that is absent.
    if (std::find(m_clients.begin(), m_clients.end(), c) == m_clients.end())
        m_clients.push_back(c);
}

void Transaction::removeClient(TransactionClient* c) {
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), c), m_clients.end());
}

} // namespace fb
