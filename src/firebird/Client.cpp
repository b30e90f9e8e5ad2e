/*
 * Wraps Firebird's C++ interface: it fetches the master interface once and the util interface from
 * it, turns a failed status into fb::Error carrying the SQL and engine codes, holds a status
 * object for a scope, and refuses prepared COMMIT, ROLLBACK or SET TRANSACTION statements.
 */
#include "Client.h"

#include <ibase.h>

#include <vector>

namespace fb::Internal {

Firebird::IMaster* master() {
    // A function-local static, so the master interface is fetched only on the first call.
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util() { return master()->getUtilInterface(); }

void raise(const Firebird::IStatus* status) {
    const ISC_STATUS* errors = status->getErrors();
    // The engine code stays 0 unless the status vector starts with an isc_arg_gds entry.
    long gds = 0;
    if (errors && errors[0] == isc_arg_gds)
        gds = static_cast<long>(errors[1]);
    int sqlCode = errors ? static_cast<int>(isc_sqlcode(errors)) : 0;
    char buf[2048];
    util()->formatStatus(buf, sizeof(buf), const_cast<Firebird::IStatus*>(status));
    throw Error(QString::fromUtf8(buf).trimmed(), sqlCode, gds);
}

Status::Status() : m_wrapper(master()->getStatus()) {}
Status::~Status() { m_wrapper.dispose(); }

QByteArray utf8(const QString& s) { return s.toUtf8(); }

void refuseTransactionControl(unsigned statementType, const QString& sql) {
    if (statementType == isc_info_sql_stmt_commit || statementType == isc_info_sql_stmt_rollback ||
        statementType == isc_info_sql_stmt_start_trans)
        throw Error(QStringLiteral("A transaction statement cannot run as an SQL statement: %1")
                        .arg(sql.simplified().left(60)));
}

} // namespace fb::Internal
