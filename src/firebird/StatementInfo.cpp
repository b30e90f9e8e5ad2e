/*
 * Asks the engine what kind a statement is by preparing it without running it. The transaction is
 * started if needed, the text is prepared as UTF-8 on its attachment, the type is read, the
 * statement handle is released, and the engine's type code is mapped onto StatementKind.
 */
#include "StatementInfo.h"

#include "Client.h"
#include "Database.h"
#include "Transaction.h"

using namespace Firebird;

namespace fb {
using namespace Internal;

StatementKind PreparedStatementKind(Transaction& tr, const QString& sql) {
    if (sql.trimmed().isEmpty())
        throw Error(QStringLiteral("Empty SQL statement"));
    if (!tr.isActive())
        tr.start();
    Status st;
    IStatement* stmt = nullptr;
    unsigned type = 0;
    try {
        guard([&] {
            stmt = tr.database().attachment()->prepare(&st, tr.handle(), 0, utf8(sql).constData(), 3, 0);
            type = stmt->getType(&st);
        });
    } catch (...) {
        if (stmt)
            stmt->release();
        throw;
    }
    stmt->release();
    switch (type) {
    // A plain select and a select for update both answer Select.
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        return StatementKind::Select;
    case isc_info_sql_stmt_insert:
        return StatementKind::Insert;
    case isc_info_sql_stmt_update:
        return StatementKind::Update;
    case isc_info_sql_stmt_delete:
        return StatementKind::Delete;
    case isc_info_sql_stmt_exec_procedure:
        return StatementKind::Procedure;
    case isc_info_sql_stmt_ddl:
        return StatementKind::Ddl;
    default:
        return StatementKind::Other;
    }
}

} // namespace fb
