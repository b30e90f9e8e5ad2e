#pragma once

#include "firebird/Database.h"

#include <QString>

#include <functional>
#include <optional>

// Puts a plain copy of the database file (a ".cdb") in the place of a local database,
// the one way both programs restore such a copy. The copy goes beside the database first
// and must prove itself there: it attaches, its CONFIG is the program's, its application
// code (VERSION/APP_CODE) is the installation's when that is known, and the engine's
// validation passes. Only then does it take the database's place, in one step. A cut, empty
// or foreign file raises an exception and leaves the database file byte for byte as it was:
// nothing but that last step touches it. The database must not be attached.
//
// appCode: the installation's code, read by the caller from the database while it was still
// attached; none when that database could not be opened. credentials: the user and password
// for the engine (the database field is ignored); progress gets the bytes copied and the total.
void RestoreDatabaseFromFileCopy(const QString& copy, const QString& database, const std::optional<QString>& appCode,
                                 const fb::ConnectParams& credentials,
                                 const std::function<void(qint64 copied, qint64 total)>& progress = {});
