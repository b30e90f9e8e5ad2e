#pragma once

#include "platform/Exceptions.h"

#include <QString>

#include <exception>

namespace upd {

// The file of the log cannot be opened or written.
DV_DECLARE_EXCEPTION(EInOutError, Exception)

// "Update.log": Windows-1251 text with CR LF line ends. Every entry opens the file
// (creating it when missing), appends and closes it again, so that the log is complete
// whenever the updater is killed. The writer has no failure handling of its own: a file
// that cannot be written raises EInOutError into the caller.
void SetUpdateLogFile(const QString& fileName);
QString UpdateLogFile();

// Rewrites the log as an empty file.
void ClearLog();
// A line of 50 "-", the date and time + " - " + the text, and another line of 50 "-".
void LogHeader(const QString& text);
// Appends, each on its own line and each only when given: the date and time, the text,
// "Location=" + location, and for an exception "ErrorClass=" and "Message=".
void WriteLog(const QString& text, const std::exception* e = nullptr, const QString& location = {},
              bool withDate = true);

// The log's text as it is uploaded: every line ended by CR LF, Windows-1251 bytes.
QByteArray ReadLogText();

} // namespace upd
