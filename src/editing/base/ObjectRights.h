#pragma once

#include "framework/objects/ObjectServices.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace fb {
class Transaction;
}

// The rights of one user on one record, the record's data class and id included; false after
// logging a failed query (the right then counts as not granted).
bool GetObjectRight(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id, TObjectRight& right);
// The record's agent; EAgentUnknown "Ошибка вычисления агента объекта." when it has none (0 or no
// row); other failures reach the caller.
int GetObjectAgentId(fb::Transaction& tr, DataClass dataClass, qint64 id);
// Appends one entry; its index.
int AddObjectRight(TObjectRights& rights, DataClass dataClass, bool allowFullView, bool allowChangeRight,
                   bool allowEdit, qint64 id);

// ChangeObjectsRights that also marks the transfer for the next upload when it succeeded.
bool TransferObjectsRights(fb::Transaction& tr, int giverId, int receiverId, const TChangeRights& changes,
                           bool commit);
// One record's transfer (mode 1) or opening (mode 2).
bool ChangeObjectRight(fb::Transaction& tr, int giverId, int receiverId, quint8 mode, bool commit, qint64 id,
                       DataClass dataClass);
// Drops the user's pending transfer of one record (after a failed take-over) and, with no other
// transfer of it waiting, its pending mark, committed; a failure reaches the caller.
void UndoObjectRightTake(fb::Transaction& tr, int userId, DataClass dataClass, qint64 id);

// The script that discards every pending transfer of the user: per data class and chunk of at
// most 1500 ids a DELETE of the CHANGE_RIGHT rows and an UPDATE that clears TO_AGENT_ID of the
// records. Failures reach the caller.
QStringList ClearChangeRightsScript(fb::Transaction& tr, int userId);
// Runs that script and commits; on a failure rolls back and raises again.
void ClearChangeRights(fb::Transaction& tr, int userId);
