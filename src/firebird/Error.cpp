/*
 * Builds the database layer's errors: a message with the engine's SQL and Firebird codes, and a
 * script error whose message puts the failed statement's line first and its text last.
 */
#include "Error.h"

#include <iberror.h>

namespace fb {

bool Error::noPermission() const { return m_gdsCode == isc_no_priv; }

Error::Error(const QString& message, int sqlCode, long gdsCode)
    : std::runtime_error(message.toStdString()), TThrowSite(1), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode) {}

ScriptError::ScriptError(const Error& cause, int line, const QString& statement)
    : Error(QStringLiteral("Line %1: %2\n%3").arg(line).arg(cause.message(), statement), cause.sqlCode(),
            cause.gdsCode()),
      m_line(line), m_statement(statement) {}

} // namespace fb
