#pragma once

#include "platform/CallStack.h"

#include <QString>
#include <stdexcept>

namespace fb {

// The one error type of the database layer: every failure of the client library,
// of a statement or of a service arrives as this, with the engine's own codes and the
// stack where it was raised.
class Error : public std::runtime_error, public TThrowSite {
public:
    explicit Error(const QString& message, int sqlCode = 0, long gdsCode = 0);

    const QString& message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    // The Firebird error code of the first status item ("IBErrorCode").
    long gdsCode() const { return m_gdsCode; }
    // The engine refused for want of a right ("no permission for ... access to ...").
    bool noPermission() const;

private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
};

// A statement of a script failed; carries where it stood in the script.
class ScriptError : public Error {
public:
    ScriptError(const Error& cause, int line, const QString& statement);
    int line() const { return m_line; }
    const QString& statement() const { return m_statement; }

private:
    int m_line;
    QString m_statement;
};

} // namespace fb
