#pragma once

#include "Error.h"

#include <QString>
#include <functional>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace fb {

class Transaction;

// Where and as whom to connect. A plain path opens the file through the embedded
// engine; "host:path" goes to a Firebird server.
struct ConnectParams {
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connection character set is always UTF8; text is QString both ways.
    void attach(const ConnectParams& params);
    // New databases: dialect 3, default character set WIN1251, the given page size.
    void create(const ConnectParams& params, int pageSize = 16384);
    void detach();
    // Drops the attached database (its file is deleted).
    void drop();

    bool isConnected() const { return m_attachment != nullptr; }
    const ConnectParams& params() const { return m_params; }
    Firebird::IAttachment* attachment() const;

    // Runs one statement in a transaction of its own and commits it.
    void executeImmediate(const QString& sql);

    // Transactions register themselves so that a detach can end them first.
    void addTransaction(Transaction* t);
    void removeTransaction(Transaction* t);

private:
    void endTransactions();

    Firebird::IAttachment* m_attachment = nullptr;
    ConnectParams m_params;
    std::vector<Transaction*> m_transactions;
};

} // namespace fb
