/*
 * Loads the updater's settings and handles its outside contacts: the paths beneath the program
 * folder, the two ini files, the database connection, the CONFIG rows with the proxy password
 * decoded, and the upload of the log. SetAppFolder must come first, since every path and the log
 * target derive from AppPath. LoadINI then fills the connection settings that DBConnect and
 * LoadConfig use, and LoadConfig's proxy and user id feed PostLog. These steps catch their
 * exceptions, write a log entry naming the step and return false.
 */
#include "updater/Updater.h"

#include "updater/UpdateLog.h"

#include "core/base/ProxyPassword.h"
#include "firebird/Query.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/WorkstationKey.h"

#include <QDir>
#include <QFileInfo>

namespace upd {

namespace {

// The address of the service's main web site, for an installation without dev.ini.
const QString kDefaultMainUrl = QStringLiteral("https://dorvanta.ru/");

QString withSlash(const QString& folder) {
    // An empty folder stays empty instead of becoming the root "/".
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Unlike the proxy port, a bad number throws here; LoadConfig's handler turns that into a log
// entry and false. The message names the row, for example "'x' is not a valid integer value
// (VERSION/DB_VER)".
int configInt(const QString& section, const QString& param, const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value (%2/%3)").arg(value, section, param));
    return n;
}

} // namespace

void LoadIniFile(IniFile& ini) {
    if (!ini.load())
        throw EInOutError(QStringLiteral("Cannot read file ") + ini.fileName());
}

// Database is declared before DBTransaction, so it is already constructed when the transaction is
// bound to it.
TUpdater::TUpdater() : DBTransaction(Database, fb::TransactionParams::readCommitted()) {}

TUpdater::~TUpdater() = default;

void TUpdater::SetAppFolder(const QString& folder) {
    // A relative folder is resolved against the current directory: "/opt/app" gives AppPath
    // "/opt/app/", TempPath "/opt/app/Temp/" and UpdAppPath "/opt/app/Temp/UpdAPP/". The log
    // target is set last, once LogFileName is known.
    AppPath = withSlash(QDir(folder).absolutePath());
    IniFileName = AppPath + QStringLiteral("Dorvanta.ini");
    DevIniFileName = AppPath + QStringLiteral("dev.ini");
    LogFileName = AppPath + QStringLiteral("Update.log");
    TempPath = AppPath + QStringLiteral("Temp/");
    UpdAppPath = TempPath + QStringLiteral("UpdAPP/");
    UpdDbPath = TempPath + QStringLiteral("UpdDB/");
    DllPath = AppPath + QStringLiteral("UPDATE/DLL/");
    CompanionFileName = AppPath + QStringLiteral("DVDLLUpd");
    SetUpdateLogFile(LogFileName);
}

QString TUpdater::ConnectionString() const {
    // For example, "srv" and "/data/base" give "srv:/data/base".
    return DbServer.isEmpty() ? DbName : DbServer + u':' + DbName;
}

QString TUpdater::LocalDbPath() const {
    // A relative name such as "base.db" is taken in AppPath; an absolute one and an empty one are
    // kept as they are.
    return DbName.isEmpty() || QDir::isAbsolutePath(DbName) ? DbName : AppPath + DbName;
}

fb::ConnectParams TUpdater::connectParams() const {
    fb::ConnectParams p;
    // Without a server the file is resolved against the program folder; with one, DbName is passed
    // unchanged as the server's own path.
    p.database = DbServer.isEmpty() ? LocalDbPath() : ConnectionString();
    p.user = DbUser;
    p.password = DbPassword;
    return p;
}

void TUpdater::setOperation(const QString& text) {
    if (OnOperation)
        OnOperation(text);
}

void TUpdater::setVersionText(const QString& text) {
    if (OnVersion)
        OnVersion(text);
}

void TUpdater::ShowProgress(double fraction) {
    if (OnProgress)
        OnProgress(StepsDone * StepWeight + VersionIndex * 100 + fraction);
}

bool TUpdater::LoadINI() {
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        DbServer = ini.readString(QStringLiteral("DB"), QStringLiteral("Server"));
        DbName = ini.readString(QStringLiteral("DB"), QStringLiteral("DBName"), QStringLiteral("Dorva.FDB"));
        DbUser = ini.readString(QStringLiteral("DB"), QStringLiteral("User"), QStringLiteral("SYSDBA"));
        DbPassword = ini.readString(QStringLiteral("DB"), QStringLiteral("Password"));
        // The time-outs of the main program's requests, so that a download cannot hang for ever.
        auto number = [&](const char* key, int def) {
            bool ok = false;
            const int n = ini.readString(QStringLiteral("Web"), QLatin1String(key)).trimmed().toInt(&ok);
            return ok ? n : def;
        };
        ConnectTimeOut = number("ConnectTimeOut", 10000);
        ReadTimeOut = number("ReadTimeOut", 120000);
        IniFile dev(DevIniFileName);
        LoadIniFile(dev);
        MainUrl = dev.readString(QStringLiteral("Web"), QStringLiteral("MainURL"), kDefaultMainUrl);
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("fmMain.LoadINI"));
        return false;
    }
}

bool TUpdater::DBConnect() {
    try {
        Database.attach(connectParams());
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("fmMain.DBConnect"));
        return false;
    }
}

bool TUpdater::DBDisconnect() {
    try {
        Database.detach();
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("fmMain.DBDisconnect"));
        return false;
    }
}

bool TUpdater::LoadConfig() {
    // The folders are cleared so that a missing row leaves them empty. DbVer, LastDbUserId and
    // Proxy are not cleared and keep their earlier values when their rows are absent.
    FilesPath.clear();
    UpdatePath.clear();
    BackupPath.clear();
    try {
        fb::Query q(DBTransaction,
                    QStringLiteral("SELECT * FROM CONFIG WHERE SECTION = 'DIRECTORIES' OR "
                                   "SECTION='COMMON' OR SECTION='PROXY' OR SECTION='VERSION'"));
        q.open();
        while (q.next()) {
            const QString section = q.field(QStringLiteral("SECTION")).asString();
            const QString param = q.field(QStringLiteral("PARAM")).asString();
            const QString val = q.field(QStringLiteral("VAL")).asString();
            auto is = [&](const char* s, const char* p) {
                return section == QLatin1String(s) && param == QLatin1String(p);
            };
            // A folder given relative to the program's own folder, as the main program reads it.
            auto folder = [&] {
                const QString f = val.trimmed();
                // For example, "Upd" becomes AppPath + "Upd/"; an absolute value is kept, with "/"
                // added.
                return f.isEmpty() ? f : withSlash(QDir(AppPath).absoluteFilePath(f));
            };
            if (is("DIRECTORIES", "FILES"))
                FilesPath = folder();
            else if (is("DIRECTORIES", "UPDATE"))
                UpdatePath = folder();
            else if (is("DIRECTORIES", "BACKUP"))
                BackupPath = folder();
            else if (is("VERSION", "DB_VER"))
                DbVer = configInt(section, param, val);
            else if (is("COMMON", "LAST_DBUSER_ID"))
                LastDbUserId = configInt(section, param, val);
            else if (is("PROXY", "HOST"))
                Proxy.Host = val.trimmed();
            else if (is("PROXY", "PORT"))
                Proxy.Port = val.trimmed().toInt(); // no number, no port
            else if (is("PROXY", "USERNAME"))
                Proxy.UserName = val;
            else if (is("PROXY", "PASSWORD"))
                Proxy.Password = val;
        }
        // The rows are closed before the key query runs on the same transaction.
        q.close();
        if (!Proxy.Password.isEmpty()) {
            // Stored encrypted under the key of the computer's database, as the program keeps it.
            QString key;
            // A local database takes its key from the database file; a server gives its own key
            // through the stored procedure.
            if (DbServer.isEmpty()) {
                key = GetWorkstationKeyOfFile(LocalDbPath());
            } else {
                fb::Query k(DBTransaction, QStringLiteral("EXECUTE PROCEDURE GET_SERVER_KEY"));
                k.execute();
                key = k.field(QStringLiteral("SKEY")).asString();
            }
            Proxy.Password = DecodeProxyPassword(Proxy.Password, key);
        }
        // Committing ends the read-committed transaction. An exception skips the commit and goes
        // to the log.
        DBTransaction.commit();
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.LoadConfig"));
        return false;
    }
}

bool TUpdater::PostLog(int appVer, int dbVer) {
    const QString url = MainUrl + QStringLiteral("app/log/bdlog.html");
    try {
        const QByteArray text = ReadLogText();
        THttpSettings settings;
        settings.Proxy = Proxy;
        settings.ConnectTimeOut = 5000;
        settings.ReadTimeOut = 30000;
        settings.Http10 = true;
        // The log goes nowhere but where it was sent.
        settings.RedirectRule = THttpSettings::Redirects::SameOrigin;
        THttpClient http(settings);
        // The expected size is recorded only for the answer. When the answer gives no size, it
        // stays 0 and no progress is shown.
        http.OnWorkBegin = [this](THttpClient::Direction d, qint64 expected) {
            if (d == THttpClient::Direction::Receive)
                m_httpExpected = expected;
        };
        http.OnWork = [this](THttpClient::Direction d, qint64 done) {
            if (d == THttpClient::Direction::Receive && m_httpExpected > 0)
                showProgress(double(done) / double(m_httpExpected) * StepWeight);
        };
        THttpForm form;
        form.AddField(QStringLiteral("server"), QStringLiteral("data"));
        form.AddField(QStringLiteral("FIELD[DBUSER_ID]"), QString::number(LastDbUserId));
        form.AddField(QStringLiteral("FIELD[APP_CODE]"), AppCode);
        form.AddField(QStringLiteral("FIELD[APP_VER]"), QString::number(appVer));
        form.AddField(QStringLiteral("FIELD[DB_VER]"), QString::number(dbVer));
        form.AddField(QStringLiteral("FIELD[LOG_TYPE]"), QStringLiteral("3"));
        form.AddField(QStringLiteral("FIELD[LOG_TEXT]"), text);
        http.Post(url, form); // the answer says nothing the updater needs
        return true;
    } catch (const std::exception& e) {
        // The log entry carries the address and the proxy's host and port, so a failed upload can
        // be traced to its route.
        WriteLog(QStringLiteral("Ошибка при отправке лога\r\nURL=") + url + QStringLiteral("\r\nProxy=") +
                     Proxy.Host + u':' + QString::number(Proxy.Port),
                 &e, QStringLiteral("TfmMain.PostLog"));
        return false;
    }
}

} // namespace upd
