/*
 * Implements the data module's lifetime, its database opening, id generation and id texts, and
 * helpers for datasets and IN conditions. The constructor registers the instance as the global one
 * and installs default hooks: a plain attach, an interactive restore, and a read-and-write check
 * of a file. OpenDatabase loops over those hooks until it connects or gives up. Id generators run
 * a stored procedure through write, which commits and returns 0 on failure.
 */
#include "core/data/Data.h"

#include "core/base/DataClasses.h"
#include "core/data/Backup.h"
#include "core/data/ProgramSettings.h"
#include "core/data/QueryThread.h"
#include "platform/MessageBox.h"

#include "firebird/DataSet.h"

#include <QFileInfo>

namespace {
// Holds the most recently constructed data module. The destructor clears it only while it still
// points to that module.
TDM* globalDM = nullptr;

constexpr qint64 kUserFactor = 10000000;
} // namespace

// A function-local static, created on the first call and shared for the rest of the program.
TCurrentUser& CurrentUser() {
    static TCurrentUser user;
    return user;
}

TDM::TDM()
    : DBTransaction(Database, fb::TransactionParams::readOnlyCommitted()),
      DBUpdateTransaction(Database, fb::TransactionParams::readCommitted()) {
    globalDM = this;
    // Default hooks; tests or the start-up may replace any of them before OpenDatabase runs.
    connectHook = [this](const fb::ConnectParams& p) { Database.attach(p); };
    restoreHook = [] { return RestoreDatabase(QString()); };
    fileAccessHook = [](const QString& path) {
        QFileInfo fi(path);
        return fi.isReadable() && fi.isWritable();
    };
}

TDM::~TDM() {
    if (globalDM == this)
        globalDM = nullptr;
}

TDM* TDM::instance() { return globalDM; }

// Does nothing for an inactive transaction, so failure paths can call it unconditionally.
void TDM::rollbackQuietly(fb::Transaction& tr) {
    if (tr.isActive())
        tr.release();
}

void TDM::setConnectParams(const TProgramSettings& settings) {
    fb::ConnectParams p;
    p.database = settings.ConnectionString;
    p.user = settings.DbUser;
    p.password = settings.DbPassword;
    m_connect = p;
}

// Each pass tries once. A failure ends with false on a denied file or login, or on a refused or
// failed restore. After a successful restore the loop tries to connect again. Errors other than
// fb::Error and Exception propagate.
bool TDM::OpenDatabase() {
    for (;;) {
        int sqlCode = 0;
        long gdsCode = 0;
        QString message;
        try {
            connectHook(m_connect);
            return true;
        } catch (const fb::Error& e) {
            message = e.message();
            sqlCode = e.sqlCode();
            gdsCode = e.gdsCode();
            WriteErrorLog(QString(), &e, true);
        } catch (const Exception& e) {
            message = e.message();
            WriteErrorLog(QString(), &e, true);
        }

        // The program never widens folder permissions: a local file that exists but is
        // closed to this user is the administrator's to open. So are the user name and
        // password that a server refuses (isc_login): no backup would open the database.
        bool noAccess = gdsCode == 335544472;
        if (gdsCode == 335544344 || gdsCode == 335544352) {
            const QString path = m_connect.database;
            // Local means no colon at all, or a colon in second place as after a drive letter. For
            // example, "C:\db.fdb" is local while "host:/db.fdb" is not.
            const bool local = !path.contains(u':') || (path.size() > 1 && path[1] == u':');
            // Only an existing file that this user cannot both read and write counts as no access.
            // A missing file goes on to the restore question.
            noAccess = local && QFileInfo::exists(path) && !fileAccessHook(path);
        }
        if (noAccess) {
            ShowSystemMessageBox(nullptr,
                                 QStringLiteral("Программа не может получить доступ к файлу базы данных. "
                                                "Пожалуйста обратитесь к системному администратору."),
                                 QStringLiteral("Ошибка"), MsgIcon::Error, QMessageBox::Ok);
            return false;
        }

        QString text = message;
        if (sqlCode != 0)
            text += QStringLiteral("\r\nSQLCode=%1").arg(sqlCode);
        if (gdsCode != 0)
            text += QStringLiteral("\r\nIBErrorCode=%1").arg(gdsCode);
        const auto answer = ShowSystemMessageBox(
            nullptr,
            QStringLiteral("При открытии базы данных произошла ошибка:\r\n") + text + QStringLiteral("\r\n\r\n") +
                QStringLiteral("Восстановить базу данных из резервной копии?"),
            QStringLiteral("Восстановить БД?"), MsgIcon::Error, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        // Without a restore hook the loop ends with false. After a successful restore it tries to
        // connect again with the same parameters.
        if (!restoreHook || !restoreHook())
            return false;
    }
}

// Runs in the update transaction and commits. ADBUSER_ID is always bound and ADATA_CLASS only when
// given, and a failure yields 0.
qint64 TDM::generateId(const QString& sql, std::optional<int> dataClass) {
    return write(sql, qint64(0), [&](fb::Query& q) {
        q.setParam(QStringLiteral("ADBUSER_ID"), CurrentUser().Id);
        if (dataClass)
            q.setParam(QStringLiteral("ADATA_CLASS"), *dataClass);
        q.execute();
        return q.field(QStringLiteral("ID")).asInt64();
    });
}

qint64 TDM::GenObjectId(int dataClass) {
    return generateId(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_ID(:ADBUSER_ID, :ADATA_CLASS)"), dataClass);
}

qint64 TDM::GenObjectSubDataId() {
    return generateId(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_SUB_DATA_ID(:ADBUSER_ID)"), std::nullopt);
}

qint64 TDM::GenExcelTemplateId() {
    return generateId(QStringLiteral("EXECUTE PROCEDURE GEN_EXCEL_TEMPLATE_ID(:ADBUSER_ID)"), std::nullopt);
}

// Example: id 30000042 gives "42-" followed by the NUM of user 3. Without a lookup or a NUM, the
// text ends at the dash.
QString TDM::GetObjectNumberText(qint64 id) const {
    QString text = QString::number(id % kUserFactor) + u'-';
    if (m_userNum)
        if (auto num = m_userNum(int(id / kUserFactor)))
            text += QString::number(*num);
    return text;
}

QString TDM::GetObjectIdText(int dataClass, qint64 id) const {
    // Estate classes, contacts and companies get the split number text; every other class gets the
    // plain id.
    if (IsEstateDataClass(dataClass) || dataClass == DC_CONTACT || dataClass == DC_COMPANY)
        return GetObjectNumberText(id);
    return QString::number(id);
}

void CopyDataSetSettings(fb::DataSet& source, fb::DataSet& target) {
    // Copies the transaction, SQL text and each parameter's value by name, so the target runs the
    // same query.
    target.setTransaction(source.transaction());
    target.setSql(source.sql());
    for (const QString& name : source.query().paramNames())
        target.setParam(name, source.param(name));
}

QString IdListToInCondition(const QString& field, const QList<qint64>& ids) {
    QStringList groups;
    // Example: 3200 ids give three groups of 1500, 1500 and 200, joined by OR. No ids give no
    // groups and an empty string.
    for (qsizetype i = 0; i < ids.size(); i += 1500) {
        QStringList part;
        for (qsizetype k = i; k < qMin(ids.size(), i + 1500); ++k)
            part << QString::number(ids[k]);
        groups << field + u" IN ("_qs + part.join(u',') + u')';
    }
    return groups.join(u" OR "_qs);
}

// Delegates with the plain list of ids held by the TIdList.
QString IdListToInCondition(const QString& field, const TIdList& ids) { return IdListToInCondition(field, ids.ids()); }
