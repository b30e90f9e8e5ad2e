#pragma once

#include <QString>
#include <QStringList>

namespace fb {

// The *.sql files of each folder in name order, folder after folder.
QStringList scriptFiles(const QStringList& folders);

// Creates a database at path (which must not exist) and runs the scripts of the
// folders into it. On failure the half-made file is removed and fb::Error raised.
void createDatabaseFromScripts(const QString& path, const QStringList& folders, const QString& user = QStringLiteral("SYSDBA"),
                               const QString& password = {});

} // namespace fb
