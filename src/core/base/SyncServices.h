#pragma once

#include <QStringList>

#include <atomic>

namespace fb {
class Transaction;
}

// What the application core needs of synchronisation before that subsystem plugs in:
// the transfer batch sizes, the program-wide server-unreachable flag, the local change
// marks of the synchronised tables and the changes waiting for the upload.
struct TTransferParts {
    int Send = 100;
    int Small = 1000;
    int Medium = 1500;
};

// The batch sizes in force.
TTransferParts TransferParts();
// 50/100/300 for a slow connection, else 100/1000/1500.
void SetSlowInternetParts(bool slow);
// Replaces each size by the given value when it is greater than 0.
void SetTransferParts(int send, int small, int medium);

// Set when the server reports maintenance or a request fails; cleared by the main window
// once the start-up has finished.
extern std::atomic<bool> ServerUnreachable;

// CONFIG COMMON/<this> "True": the server changed, and the next reference load replaces the
// stored books with the new server's.
inline const QString kReplaceReferencesParam = QStringLiteral("REPLACE_REFERENCES");

// The tables exchanged with the central server, in the order of exchange.
const QStringList& SyncTableNames();

// True for a name of SyncTableNames, whatever its case.
bool IsSyncTable(const QString& tableName);

// Marks every row of one table as in step with the server. The name must come from the
// program's own lists, never from outside input. Errors reach the caller.
void ResetTableLocalChanges(fb::Transaction& tr, const QString& table);

// Marks every row of the synchronised tables as in step with the server (LOCAL_CHANGE_TYPE
// 0), in one transaction with commit; false after a rollback and the error log.
bool ResetLocalChanges(fb::Transaction& tr);

// Changes that no row marks, each set by the editor concerned and cleared by the upload that
// sends it: openness levels edited, Excel templates changed, a transfer of rights made.
extern std::atomic<bool> PublicLevelsChanged;
extern std::atomic<bool> ExcelTemplatesChanged;
extern std::atomic<bool> RightsTransferPending;
// The synchronisation's name for RightsTransferPending: one flag.
inline std::atomic<bool>& RightsChanged = RightsTransferPending;

// Whether any row of the user's waits for the upload: a marked row of a synchronised table,
// a marked publication or deletion record. False after writing an error to the error log.
bool HasLocalChanges(fb::Transaction& tr, int userId);

// A flag above set, or else HasLocalChanges.
bool HasUnpublishedChanges(fb::Transaction& tr, int userId);
