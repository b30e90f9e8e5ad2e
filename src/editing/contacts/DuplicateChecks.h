#pragma once

#include <QString>

class QWidget;

namespace fb {
class Transaction;
}

// The duplicate checks that the editors of clients and companies run while a new record is
// typed, in the edit window's transaction. Each asks the quick existence query first and shows
// its dialog only when that answers yes (a failed query counts as yes). They only inform: the
// answer is the dialog's, -1 closed or cancelled, 0 go on with the new record (also when no
// dialog showed), else the id of the existing record to open. For a record that is not new
// nothing runs.

// Leaving the name edit: only a name of two words or more (a blank in the trimmed text).
qint64 CheckContactNameDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& nameText,
                                 const QString& surname, const QString& firstName, const QString& patronymic,
                                 qint64 ownId);
// Leaving a phone edit: an empty phone is no duplicate.
qint64 CheckContactPhoneDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& phone,
                                  qint64 ownId);
// Leaving one of the company's names: only when one of the three is filled.
qint64 CheckCompanyNameDuplicate(QWidget* owner, fb::Transaction& tr, bool isNew, const QString& fullName,
                                 const QString& shortName, const QString& displayName, qint64 ownId);
