#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>

// Kinds of log that can be sent to the server.
enum LogKind { LogKindError = 1, LogKindWeb = 2 };

// "Error.log" and "Web.log" live in this folder; with no folder set nothing is written.
void SetErrorLogFolder(const QString& folder);
QString ErrorLogFileName();
QString WebLogFileName();

// dev.ini's NoSendError: entries accumulate and nothing is sent.
void SetNoSendError(bool on);

// The one logging call: appends an entry to "Error.log" and offers the log to the
// server (TCoreServices::UploadLog). Never raises into its caller; safe from any thread.
void WriteErrorLog(const QString& text, const std::exception* e = nullptr, bool header = true);
inline void WriteErrorLog(const std::exception& e) { WriteErrorLog(QString(), &e, true); }

// "Web.log", the log of the exchanges with the server. Each entry is appended whole under
// the log's lock, so entries of several threads never interleave; values of passwords and
// workstation keys are written as "***". Never raise into their caller.
// An operation's header: an empty line, a rule, the date and time " - " the text, a rule.
void WriteWebLogHeader(const QString& text);
// With date: a line with the date and time; then the text when there is one; then the
// exception's class, message and call stack.
void WriteWebLog(const QString& text, const std::exception* e = nullptr, bool withDate = true);
void DeleteWebLog();
// The text with the values of "password", "skey" and "pass" (any case) replaced by "***":
// in "name=value" pairs and in the columns of that name of the server's answer tables.
QString MaskWebLogSecrets(const QString& text);

// Offers the log of that kind to the server unless NoSendError is set. From a worker
// thread the upload is handed to the main thread.
void SendErrorLog(int kind);

// The class name written to the log for any exception: the program's own, the
// database layer's ("EFIBError"), or the C++ type's.
QString ExceptionClassName(const std::exception& e);
// The message of any exception as text.
QString ExceptionMessage(const std::exception& e);

// The text of one entry, as appended to the file (lines ended by CR LF).
QString FormatErrorLogEntry(const QString& text, const std::exception* e, bool header, const QDateTime& now);
