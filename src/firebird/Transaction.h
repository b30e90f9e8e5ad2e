#pragma once

#include <functional>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace fb {

class Database;

struct TransactionParams {
    enum class Isolation { ReadCommitted, Snapshot, SnapshotTableStability };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true; // read committed: read the last committed version
    bool readOnly = false;
    bool wait = true;
    int lockTimeout = 0; // seconds, with wait; 0 waits for ever

    static TransactionParams readCommitted() { return {}; }
    static TransactionParams readOnlyCommitted() {
        TransactionParams p;
        p.readOnly = true;
        return p;
    }
    static TransactionParams snapshot() {
        TransactionParams p;
        p.isolation = Isolation::Snapshot;
        return p;
    }
};

// Something that holds engine resources tied to a transaction (an open cursor)
// and must let them go before the transaction ends.
class TransactionClient {
public:
    virtual ~TransactionClient() = default;
    virtual void transactionEnding() = 0;
};

// One transaction on one attachment. Rolled back when destroyed while still active.
class Transaction {
public:
    explicit Transaction(Database& db, TransactionParams params = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const { return m_db; }
    const TransactionParams& params() const { return m_params; }
    // Takes effect at the next start.
    void setParams(const TransactionParams& p) { m_params = p; }

    void start();
    void startIfNeeded() {
        if (!isActive())
            start();
    }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool isActive() const { return m_handle != nullptr; }

    Firebird::ITransaction* handle();

    void addClient(TransactionClient* c);
    void removeClient(TransactionClient* c);

    // Rolls back without raising; used when the attachment goes away.
    void release();

private:
    void notifyEnding();

    Database& m_db;
    TransactionParams m_params;
    Firebird::ITransaction* m_handle = nullptr;
    std::vector<TransactionClient*> m_clients;
};

} // namespace fb
