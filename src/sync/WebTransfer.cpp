/*
 * Builds the HTTP form of a server request (common fields, table commands, rows read from local
 * queries, deletions, files), posts it or downloads a file with retries and a progress scale,
 * checks the answer's frame and status, and parses an OK answer into TWebResponse. It also applies
 * answers: scripts and apply plans run in the client's snapshot transaction, committed or rolled
 * back as a whole. BeginRequest must come before the Add... calls, which fail without it; Post
 * then sends the form. The outcome of each operation is kept in m_resultCode and written to the
 * web log; prepared statements are shared through pageQuery, keyed by their SQL text.
 */
#include "sync/WebTransfer.h"

#include "sync/WebEngineCommon.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/base/TextUtils.h"
#include "platform/Base64.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Field.h"
#include "firebird/Query.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <limits>

namespace WebProtocol {
// The mark that closes every complete answer; CheckAnswer treats an answer without it as a broken
// connection.
QString EndMark() {
    return QChar(FrameSeparator) + QStringLiteral("THE=END") + QChar(FrameSeparator);
}
} // namespace WebProtocol

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The zero date-time of the protocol that stands for NULL.
const QString kZeroDateTime = QStringLiteral("1899-12-30 00:00:00.000");
// The size of a transfer whose size is not announced.
constexpr qint64 kUnknownTransferSize = 102400;

// Fits a byte count into the progress scale's int range: negative values become 0, anything above
// INT_MAX becomes INT_MAX.
int clampToInt(qint64 v) {
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// Whether a column goes to the server at all.
bool isSent(const fb::FieldInfo& f, const QString& exceptFields) {
    // Of the BLOBs only sub-types 1 and -2 go out; any other sub-type is never sent.
    if (f.kind == fb::FieldKind::Blob && f.subType != 1 && f.subType != -2)
        return false;
    // The server stamp and the local change mark are never sent, whatever the exception list
    // holds.
    if (f.name.compare(u"SERVER_DT", Qt::CaseInsensitive) == 0 ||
        f.name.compare(u"LOCAL_CHANGE_TYPE", Qt::CaseInsensitive) == 0)
        return false;
    return !IsExceptField(exceptFields, f.name);
}

// A stored date and time in the protocol's form, as stored. Taken through QDateTime it would
// be read as the workstation's local time: a look at the zone's file for every value of an
// upload, and an empty text for a time its clocks skip.
QString dateTimeText(const QDate& d, const QTime& t) {
    // Fixed 23 characters, "yyyy-MM-dd HH:mm:ss.zzz"; put writes each number's digits from right
    // to left and pads with zeros, e.g. 2024-03-05 07:08:09.010 gives "2024-03-05 07:08:09.010".
    char16_t text[23];
    const auto put = [&text](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    put(11, t.hour(), 2);
    put(14, t.minute(), 2);
    put(17, t.second(), 2);
    put(20, t.msec(), 3);
    text[4] = text[7] = u'-';
    text[10] = u' ';
    text[13] = text[16] = u':';
    text[19] = u'.';
    return QString(reinterpret_cast<const QChar*>(text), 23);
}

QString sendValue(const fb::FieldValue& v) {
    const fb::FieldInfo& f = v.info();
    switch (f.kind) {
    case fb::FieldKind::Date:
        // A DATE is sent with midnight as its time, and a TIME with the protocol's zero date, so
        // every date kind has the same 23-character form; NULL becomes the zero date-time.
        return v.isNull() ? kZeroDateTime : dateTimeText(v.asDate(), QTime(0, 0));
    case fb::FieldKind::Time:
        return v.isNull() ? kZeroDateTime : dateTimeText(QDate(1899, 12, 30), v.asTime());
    case fb::FieldKind::Timestamp:
        return v.isNull() ? kZeroDateTime : dateTimeText(v.asDate(), v.asTime());
    case fb::FieldKind::Blob:
        // Sub-type -2 travels as MIME Base64 with NULL spelled out; a text BLOB goes as its text,
        // with no NULL marker.
        if (f.subType == -2)
            return v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(BlobToBase64(v));
        return v.asString();
    case fb::FieldKind::Float:
    case fb::FieldKind::Double:
        // The program writes numbers with the workstation's decimal comma; the server reads ".".
        return v.isNull() ? QStringLiteral("NULL") : FloatToStrGeneral(v.asDouble()).replace(u',', u'.');
    case fb::FieldKind::SmallInt:
    case fb::FieldKind::Integer:
    case fb::FieldKind::BigInt:
    case fb::FieldKind::Numeric:
    case fb::FieldKind::Boolean:
        // Exact numbers may also come with a decimal comma from the workstation's locale, so they
        // get the same replacement.
        return v.isNull() ? QStringLiteral("NULL") : v.asString().replace(u',', u'.');
    default:
        return v.asString();
    }
}

// Lines of a parameter text, cut at CR, LF or both.
QStringList paramLines(const QString& text) {
    // SkipEmptyParts drops blank lines, so "A=1\r\n\r\nB=2" gives two lines.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// The text of a log file as lines each ended by CR LF, in the file's own bytes.
QByteArray logText(const QByteArray& bytes) {
    // Normalises every line ending to LF first, so CR LF, a lone CR and a lone LF all become one
    // CR LF; e.g. "a\rb" gives "a\r\nb\r\n". Empty text stays empty.
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text.replace("\n", "\r\n");
    return text;
}

} // namespace

// The user's message for a result code; wrNoConnection and wrTimeout share one text and an unknown
// code gives an empty string.
QString WebResultText(int code) {
    static const QString noConnection = QStringLiteral(
        "Не удалось выполнить операцию. Возможно нет связи с сервером.\r\nПопробуйте повторить позднее.");
    switch (code) {
    case wrOK:
        return QStringLiteral("OK");
    case wrCancelled:
        return QStringLiteral("Операция отменена пользователем");
    case wrNoConnection:
    case wrTimeout:
        return noConnection;
    case wrBadAnswer:
        return QStringLiteral("Неверный ответ сервера");
    case wrBadHeader:
        return QStringLiteral("Неверный заголовок ответа сервера");
    case wrConnectionBroken:
        return QStringLiteral("Не удалось выполнить операцию. Произошел обрыв связи с сервером.");
    case wrInvalidLogin:
        return QStringLiteral("Неверный логин");
    case wrInvalidPassword:
        return QStringLiteral("Неверный пароль");
    case wrAccessDenied:
        return QStringLiteral("Доступ запрещен");
    case wrInvalidAgency:
        return QStringLiteral("Неверное агентство");
    case wrServerError:
        return QStringLiteral("Ошибка на сервере");
    case wrServerMaintenance:
        return QStringLiteral("На сервере ведутся работы. Попробуйте выполнить операцию позднее.");
    case wrInvalidRequest:
        return QStringLiteral("Недопустимая операция");
    case wrScriptGenerationError:
        return QStringLiteral("Ошибка при генерировании скрипта для базы данных");
    case wrScriptExecutionError:
        return QStringLiteral("Ошибка при выполнении скрипта для базы данных");
    case wrOperationError:
        return QStringLiteral("Ошибка при выполнении операции");
    case wrDatabaseConnectionError:
        return QStringLiteral("Ошибка подключения к базе данных");
    default:
        return {};
    }
}

void ShowWebResult(QWidget* window, int code) {
    // A cancelled operation was the user's own choice: nothing is shown.
    if (code == wrCancelled)
        return;
    ShowSystemMessageBox(window, WebResultText(code), QStringLiteral("Ошибка"), MsgIcon::Error);
}

void ShowWebSuccess(QWidget* window) {
    ShowSystemMessageBox(window, QStringLiteral("Обновление данных завершено успешно"),
                         QStringLiteral("Информация"), MsgIcon::Information);
}

// The names of the columns that are never uploaded for a table, framed by '|' for IsExceptField.
// The match on the table name is exact and case-sensitive; a table not listed gets an empty list,
// in which nothing matches.
QString GetTableExceptFields(const QString& table) {
    static const QStringList serverStampOnly{
        QStringLiteral("CONTACT"),         QStringLiteral("COMPANY"),       QStringLiteral("COMMERCE"),
        QStringLiteral("COMMERCE_DEMAND"), QStringLiteral("FLAT"),          QStringLiteral("FLAT_DEMAND"),
        QStringLiteral("HOUSE"),           QStringLiteral("HOUSE_DEMAND"),  QStringLiteral("GARAGE"),
        QStringLiteral("GARAGE_DEMAND"),   QStringLiteral("LAND"),          QStringLiteral("LAND_DEMAND"),
        QStringLiteral("OBJECT_FILE"),     QStringLiteral("OBJECT_LAW_DOC")};
    if (table == QStringLiteral("OBJECT_PHOTO"))
        return QStringLiteral("|SERVER_DT|PHOTO_LIST|PHOTO_THUMB|PHOTO_CARD|PHOTO_VIEW|");
    if (serverStampOnly.contains(table))
        return QStringLiteral("|SERVER_DT|");
    return {};
}

bool IsExceptField(const QString& exceptFields, const QString& fieldName) {
    // The '|' on both sides keeps one name from matching inside another: "ID" is not found in
    // "|AGENCY_ID|".
    return exceptFields.contains(u'|' + fieldName + u'|');
}

QByteArray BlobToBase64(const fb::FieldValue& field) {
    return Base64::encodeMime(field.asBytes());
}

// Decodes the text and appends it at the end of the stream, whatever its current position; returns
// the number of bytes written.
qint64 Base64ToStream(const QByteArray& text, QIODevice& stream) {
    const QByteArray bytes = Base64::decodeLenient(text);
    // A value cut by a full disk would be stored as if whole: every byte is written or the
    // answer fails.
    if (!stream.seek(stream.size()))
        throw EBlobFileError(u"Cannot seek to the end of the BLOB file: "_qs + stream.errorString());
    const qint64 written = stream.write(bytes);
    if (written != bytes.size())
        throw EBlobFileError(QStringLiteral("The BLOB file took %1 of %2 bytes: %3")
                                 .arg(qMax<qint64>(written, 0))
                                 .arg(bytes.size())
                                 .arg(stream.errorString()));
    return written;
}

// The snapshot transaction serves every query of this transfer and the response's column reads;
// script errors are routed to ScriptError, and smallParts chooses smaller send, small and medium
// part sizes than TransferParts().
TWebTransfer::TWebTransfer(fb::Database& database, const QString& blobFileName, bool smallParts,
                           TSyncContext context)
    : m_context(std::move(context)), m_transaction(database, fb::TransactionParams::snapshot()),
      m_scripter(m_transaction), m_blobFileName(m_context.TempFolder + blobFileName),
      m_response(std::make_unique<TWebResponse>(m_blobFileName, &m_transaction)) {
    // Progress changes reach the handler only while one is set; SetOnProgress may replace it at
    // any time.
    QObject::connect(&m_progress, &TProgress::Changed, [this](TProgressChangeKind kind) {
        if (m_onProgress)
            m_onProgress(kind, m_progress);
    });
    m_scripter.setErrorHook([this](const fb::ScriptError& e) { return ScriptError(e); });
    const TTransferParts parts = smallParts ? TTransferParts{50, 100, 300} : TransferParts();
    SendPart = parts.Send;
    SmallPart = parts.Small;
    MediumPart = parts.Medium;
}

// The handler and the connection are removed first, so nothing calls back into an object being
// destroyed; the downloaded file of the last GetFile is then deleted.
TWebTransfer::~TWebTransfer() {
    m_onProgress = nullptr;
    QObject::disconnect(&m_progress, &TProgress::Changed, nullptr, nullptr);
    RemoveDownloadedFile();
}

void TWebTransfer::RemoveDownloadedFile() {
    if (!m_downloadedFile.isEmpty())
        QFile::remove(m_downloadedFile);
    m_downloadedFile.clear();
}

void TWebTransfer::SetOnProgress(ProgressHandler handler) {
    // A new handler is called at once with pcStart, so it sees the current state of the scale.
    m_onProgress = std::move(handler);
    if (m_onProgress)
        m_onProgress(pcStart, m_progress);
}

void TWebTransfer::StartProgress(const QString& caption, const QString& text, const QString& cancelCaption,
                                 bool canCancel, int max) {
    m_progress.Start(caption, text, max, canCancel, cancelCaption);
}

void TWebTransfer::Cancel() {
    m_progress.Cancel();
}

// Request building -------------------------------------------------------------------

void TWebTransfer::BeginRequest() {
    m_request = std::make_unique<THttpForm>();
}

void TWebTransfer::EndRequest() {
    m_request.reset();
}

// Every Add... call needs a form started by BeginRequest; without it they throw EInvalidOperation.
THttpForm& TWebTransfer::form() {
    if (!m_request)
        throw EInvalidOperation(QStringLiteral("No request is being built"));
    return *m_request;
}

QString TWebTransfer::tableField(const QString& table, int block, const QString& rest) {
    // E.g. ("FLAT", 2, "[COMMAND]") gives "TABLE[FLAT][2][COMMAND]".
    return u"TABLE["_qs + table + u"]["_qs + QString::number(block) + u"]"_qs + rest;
}

void TWebTransfer::AddCommonFields(const QString& requestKind) {
    THttpForm& f = form();
    f.AddField(QStringLiteral("req_type"), requestKind);
    f.AddField(QStringLiteral("user"), m_context.Login);
    f.AddField(QStringLiteral("password"), m_context.Password);
    f.AddField(QStringLiteral("skey"), m_context.WorkstationKey);
    f.AddField(QStringLiteral("app_ver"), QString::number(m_context.AppVersion));
    f.AddField(QStringLiteral("db_ver"), QString::number(m_context.DbVersion));
}

void TWebTransfer::AddTableCommand(const QString& table, int block, const QString& params,
                                   const QString& command) {
    THttpForm& f = form();
    f.AddField(tableField(table, block, QStringLiteral("[COMMAND]")), command);
    // A line "NAME=value" becomes the parameter [PARAMS][NAME], split at the first '=' so the
    // value may hold more of them; a line without '=' is added to the [PARAMS][IDS][] list.
    for (const QString& line : paramLines(params)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            f.AddField(tableField(table, block, u"[PARAMS]["_qs + line.left(eq) + u']'), line.mid(eq + 1));
        else
            f.AddField(tableField(table, block, QStringLiteral("[PARAMS][IDS][]")), line);
    }
}

void TWebTransfer::AddTableData(const QString& table, int block, const QString& rows,
                                const QString& fieldNames) {
    THttpForm& f = form();
    f.AddField(tableField(table, block, QStringLiteral("[COMMAND]")), QStringLiteral("UPDATE"));
    f.AddField(tableField(table, block, QStringLiteral("[FIELDS]")), fieldNames);
    // A trailing separator leaves an empty last part, which is dropped, e.g. "a|b|" gives two
    // rows; an empty text gives no row at all.
    QStringList parts = rows.split(QChar(WebProtocol::RowSeparator));
    if (rows.isEmpty() || rows.endsWith(QChar(WebProtocol::RowSeparator)))
        parts.removeLast();
    for (const QString& row : parts)
        f.AddField(tableField(table, block, QStringLiteral("[DATA][]")), row);
}

namespace {

// The columns of a query that go to the server, found once for all of its rows.
std::vector<int> sentColumns(const fb::Query& query, const QString& exceptFields) {
    // Indexes of the query's columns that isSent accepts, in the query's order.
    std::vector<int> columns;
    for (int i = 0; i < query.fieldCount(); ++i)
        if (isSent(query.fieldInfo(i), exceptFields))
            columns.push_back(i);
    return columns;
}

QString sentNames(const fb::Query& query, const std::vector<int>& columns) {
    QStringList names;
    for (const int i : columns)
        names << query.fieldInfo(i).name;
    return names.join(QChar(WebProtocol::ValueSeparator));
}

// The current row's values of the columns, written into one text: rows of a few hundred
// columns are sent by the thousand. sizeHint: the length of a row like it (the one before).
QString sentValues(const fb::Query& query, const std::vector<int>& columns, qsizetype sizeHint = 0) {
    QString out;
    // Room for about eight characters a column, or a quarter more than the previous row, so a row
    // rarely needs to grow the string.
    out.reserve(std::max(qsizetype(columns.size()) * 8, sizeHint + sizeHint / 4));
    bool first = true;
    for (const int i : columns) {
        if (!first)
            out += QChar(WebProtocol::ValueSeparator);
        first = false;
        const fb::FieldValue v = query.field(i);
        // Integers are written with std::to_chars into a local buffer; 24 characters hold any
        // 64-bit value with its sign.
        if (v.info().isInteger()) {
            if (v.isNull()) {
                out += u"NULL";
            } else {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, v.asInt64()).ptr;
                out += QLatin1StringView(digits, end - digits);
            }
        } else {
            out += sendValue(v);
        }
    }
    return out;
}

} // namespace

// Beyond this a page's ids go into the text as they are.
constexpr size_t kMaxBoundIds = 1000;
// Notes up to this length travel inside their row, longer ones are read as BLOBs: an
// agent's note is mostly a few lines, and the room the row's message takes stays small.
constexpr int kInlineNoteBytes = 1000;

void TWebTransfer::AddTableQuery(const QString& sqlTemplate, const QString& table, const QString& ids,
                                 int block, int dataClass) {
    try {
        THttpForm& f = form();
        QString sql = sqlTemplate;
        sql.replace(QStringLiteral("[TABLE]"), table);
        sql.replace(QStringLiteral("[DATA_CLASS]"), QString::number(dataClass));
        // The ids go as parameters :I0, :I1…, so every page of one size runs the statement
        // prepared for the first: compiling a long id list costs more than running it.
        std::vector<qint64> idValues;
        // Ids that do not parse, or more than kMaxBoundIds of them, are put into the SQL text as
        // given.
        const bool bound = WebEngine::ParseIdList(ids, idValues) && idValues.size() <= kMaxBoundIds;
        if (bound) {
            QString marks;
            for (size_t i = 0; i < idValues.size(); ++i)
                marks += (i ? QStringLiteral(",:I") : QStringLiteral(":I")) + QString::number(i);
            sql.replace(QStringLiteral("[IDS]"), marks);
        } else {
            sql.replace(QStringLiteral("[IDS]"), ids);
        }
        // The same text (the same table, class and number of ids) gets back the query prepared
        // before; it is closed if still open.
        fb::Query& q = pageQuery(sql);
        q.setInlineTextBlobs(kInlineNoteBytes);
        if (bound) {
            // The marks are the statement's parameters in their order unless the template
            // has parameters of its own before them.
            const QStringList names = q.paramNames();
            for (size_t i = 0; i < idValues.size(); ++i) {
                const QString name = QStringLiteral("I") + QString::number(i);
                // The parameter's position is tried first; only when the name there differs is it
                // looked up by name, and a name that is not found is left unbound.
                const int at = qsizetype(i) < names.size() && names[qsizetype(i)] == name ? int(i) : q.paramIndex(name);
                if (at >= 0)
                    q.setParam(at, idValues[i]);
            }
        }
        q.open();
        // A query without rows adds nothing to the form, not even the table's command.
        if (!q.next())
            return;
        // The columns are chosen from the first row's metadata once and used for every row.
        const std::vector<int> columns = sentColumns(q, GetTableExceptFields(table));
        f.AddField(tableField(table, block, QStringLiteral("[COMMAND]")), QStringLiteral("UPDATE"));
        f.AddField(tableField(table, block, QStringLiteral("[FIELDS]")), sentNames(q, columns));
        const QString rowPrefix = tableField(table, block, QStringLiteral("[DATA]["));
        int row = 0;
        qsizetype lastLength = 0;
        do {
            const QString values = sentValues(q, columns, lastLength);
            lastLength = values.size();
            // Each row gets its own numbered field, DATA[0], DATA[1] and so on.
            f.AddField(rowPrefix + QString::number(row++) + u']', values);
        } while (q.next());
    } catch (const std::exception& e) {
        // Any error while reading sets wrOperationError and is logged; it does not reach the
        // caller, and fields added before it stay in the form.
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
}

fb::Query& TWebTransfer::pageQuery(const QString& sql) {
    // The map holds each query in its own allocation, so the returned reference stays valid while
    // other entries are added.
    auto& q = m_pageQueries[sql];
    if (!q)
        q = std::make_unique<fb::Query>(m_transaction, sql);
    else if (q->isOpen())
        q->close();
    return *q;
}

void TWebTransfer::AddTableDelete(const QString& table, int block, const QString& ids) {
    THttpForm& f = form();
    f.AddField(tableField(table, block, QStringLiteral("[COMMAND]")), QStringLiteral("DELETE"));
    // Ids are split at commas and trimmed; empty ones are skipped, so "1, 2,,3" sends 1, 2 and 3.
    for (const QString& id : ids.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            f.AddField(tableField(table, block, QStringLiteral("[IDS][]")), trimmed);
    }
}

void TWebTransfer::AddFile(const QString& fileType, const QString& filePath) {
    THttpForm& f = form();
    QFile file(filePath);
    // An unreadable file throws to the caller; nothing is added to the form then.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot read file "_qs + filePath + u": "_qs + file.errorString());
    const QByteArray bytes = file.readAll();
    const QFileInfo info(filePath);
    const QString suffix = info.suffix().toLower();
    // Only a .jpg or .jpeg suffix, in any case, is sent as image/jpeg; anything else is sent as
    // octet-stream.
    const bool jpeg = suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg");
    f.AddField(QStringLiteral("file_type"), fileType);
    f.AddFile(QStringLiteral("FILE"), info.fileName(),
              jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("application/octet-stream"), bytes);
}

// The sent columns are found again on every call to these two methods.
QString TWebTransfer::GetSendFieldNames(const fb::Query& query, const QString& exceptFields) {
    return sentNames(query, sentColumns(query, exceptFields));
}

QString TWebTransfer::GetSendFieldValues(const fb::Query& query, const QString& exceptFields) {
    return sentValues(query, sentColumns(query, exceptFields));
}

// Exchanges ----------------------------------------------------------------------------

QString TWebTransfer::proxyText() const {
    return m_context.Proxy.Host + u':' + QString::number(m_context.Proxy.Port);
}

// Common HTTP settings from the context; what the request carries decides where it may go and how
// redirects are followed.
THttpSettings TWebTransfer::httpSettings(Carries carries) const {
    THttpSettings s;
    s.Proxy = m_context.Proxy;
    s.ConnectTimeOut = m_context.ConnectTimeOut;
    s.ReadTimeOut = m_context.ReadTimeOut;
    s.Http10 = true;
    s.MaxAnswerBytes = m_context.MaxAnswerBytes;
    // With credentials only https addresses or the loopback host are allowed.
    if (carries == Carries::Credentials) {
        // The password and the workstation key go only where TLS protects them; plain
        // http reaches this computer alone.
        s.AllowUrl = [](const QUrl& url) {
            return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ||
                   THttpClient::IsLoopbackHost(url);
        };
    }
    // Whatever the server says, credentials and logs stay with the address they were sent to.
    if (carries != Carries::Nothing)
        s.RedirectRule = THttpSettings::Redirects::SameOrigin;
    return s;
}

void TWebTransfer::attachProgress(THttpClient& client) {
    client.IsCancelled = [this] { return m_progress.Cancelled(); };
    // The transfer's bar is the level below the current one; an unannounced size counts as 100 KB.
    // At the deepest level the scale is not touched.
    client.OnWorkBegin = [this](THttpClient::Direction, qint64 expected) {
        m_transferMax = expected > 0 ? expected : kUnknownTransferSize;
        if (m_progress.Level() < TProgress::MaxLevel)
            m_progress.SetMax(m_progress.Level() + 1, clampToInt(m_transferMax));
    };
    client.OnWork = [this](THttpClient::Direction, qint64 done) {
        if (m_progress.Level() < TProgress::MaxLevel)
            m_progress.SetPosition(m_progress.Level() + 1, clampToInt(done));
    };
    // The end of each direction is one of the two steps exchange sets on its own level.
    client.OnWorkEnd = [this](THttpClient::Direction) { m_progress.Step(); };
}

void TWebTransfer::exchange(Exchange kind, const QString& url) {
    bool pushed = false;
    try {
        // A POST needs a built form; form() throws otherwise, which the outer catch handles.
        const THttpForm* request = kind == Exchange::Post ? &form() : nullptr;
        m_progress.PushLevel();
        pushed = true;
        m_progress.SetCurrentMax(2); // one step for sending, one for receiving
        QElapsedTimer sinceStart;
        sinceStart.start();
        // Each turn is one attempt; the loop ends unless the failure may be repeated and OnRetry
        // agrees.
        for (;;) {
            bool refused = false;
            bool overLimit = false;
            // A repeated attempt that gets through leaves the server reachable.
            ServerUnreachable = false;
            m_failureDetail.clear();
            try {
                THttpSettings settings = httpSettings(kind == Exchange::Post ? Carries::Credentials : Carries::Nothing);
                // The time limit spans the repeats: what is left of it is this attempt's.
                if (m_context.ExchangeTimeLimit > 0)
                    settings.TotalTimeOut = std::max<qint64>(1, m_context.ExchangeTimeLimit - sinceStart.elapsed());
                THttpClient client(settings);
                m_progress.SetCurrentPosition(0);
                attachProgress(client);
                QByteArray body;
                QBuffer buffer(&body);
                buffer.open(QIODevice::WriteOnly);
                if (request)
                    client.Post(url, *request, buffer);
                else
                    client.Get(url, buffer);
                // The server answers in Windows-1251; the decoded text stays in m_answer for the
                // caller.
                if (kind == Exchange::Post)
                    m_answer = Win1251::decode(body);
                if (m_progress.Cancelled()) {
                    m_resultCode = wrCancelled;
                } else if (kind == Exchange::Post) {
                    m_resultCode = CheckAnswer(m_answer);
                    if (m_resultCode != wrOK) {
                        QString text = WebResultText(m_resultCode);
                        if (m_resultCode == wrBadAnswer)
                            text += u"\r\nAnsfer="_qs + m_answer.left(1000);
                        WriteWebLog(text, nullptr, true);
                    }
                } else {
                    // A file of this download's own: a card's photos and the background
                    // update's may be fetched at the same time.
                    QDir().mkpath(m_context.TempFolder);
                    QTemporaryFile file(m_context.TempFolder + QStringLiteral("file_XXXXXX.tmp"));
                    // The file must outlive this object: its name is kept in m_downloadedFile and
                    // removed by RemoveDownloadedFile, by the next GetFile or by the destructor.
                    file.setAutoRemove(false);
                    if (file.open() && file.write(body) == body.size() && file.flush()) {
                        m_downloadedFile = file.fileName();
                        m_resultCode = wrOK;
                    } else {
                        // A partly written file is removed, so a failed download leaves no file
                        // behind.
                        if (file.isOpen())
                            file.remove();
                        m_resultCode = wrOperationError;
                        WriteWebLog(WebResultText(m_resultCode) + u"\r\nFile="_qs + file.fileName() +
                                        u"\r\n"_qs + file.errorString(),
                                    nullptr, true);
                    }
                }
            } catch (const std::exception& e) {
                ServerUnreachable = true;
                const auto* http = dynamic_cast<const EHttpError*>(&e);
                // Refused: the client's own address or redirect rule stopped the request.
                // OverLimit: the answer was larger than MaxAnswerBytes.
                refused = http && http->kind() == EHttpError::Kind::Refused;
                overLimit = http && http->kind() == EHttpError::Kind::OverLimit;
                if (m_progress.Cancelled())
                    m_resultCode = wrCancelled;
                else if (overLimit)
                    m_resultCode = wrBadAnswer; // the same answer would come again
                else if (http && http->kind() == EHttpError::Kind::TimedOut)
                    m_resultCode = wrTimeout;
                else
                    m_resultCode = wrNoConnection;
                m_failureDetail = ExceptionMessage(e);
                WriteWebLog(WebResultText(m_resultCode) + u"\r\nURL="_qs + url + u"\r\nProxy="_qs +
                                proxyText(),
                            &e, true);
            }
            // An address refused by the client's own rule stays refused however often it is tried.
            const bool repeatable =
                !refused && !overLimit && (m_resultCode == wrNoConnection || m_resultCode == wrTimeout ||
                             m_resultCode == wrConnectionBroken);
            // wrConnectionBroken comes from CheckAnswer, an answer without its end mark, and may
            // be repeated too; a cancelled, refused or oversize attempt never is.
            if (!(repeatable && OnRetry && OnRetry()))
                break;
        }
        m_progress.PopLevel();
    } catch (const std::exception& e) {
        // Only a misuse ends here (no request built, the scale at its deepest level).
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        // The level is popped only if it was pushed here and the scale is not at its top.
        if (pushed && m_progress.Level() > 1)
            m_progress.PopLevel();
    }
}

// The user's text of the last failure with the exception's message on its own line; empty after
// success.
QString TWebTransfer::FailureText() const {
    if (m_resultCode == wrOK)
        return QString();
    const QString text = WebResultText(m_resultCode);
    return m_failureDetail.isEmpty() ? text : text + u"\r\n"_qs + m_failureDetail;
}

void TWebTransfer::Post(const QString& url) {
    exchange(Exchange::Post, url);
}

void TWebTransfer::GetFile(const QString& url) {
    // The file of the previous download is deleted before a new one is fetched.
    RemoveDownloadedFile();
    exchange(Exchange::Get, url);
}

// Maps an answer's text to a result code. It starts with a separator at index 0 or 1, a second
// separator closes the status, and it ends with EndMark(); e.g. with '#' as separator
// "#OK#<tables>#THE=END#" has p1 = 0, p2 = 3 and a body from index 4 to the end mark.
int TWebTransfer::CheckAnswer(const QString& answer) {
    const QChar frame(WebProtocol::FrameSeparator);
    const qsizetype p1 = answer.indexOf(frame);
    if (p1 < 0 || p1 > 1)
        return wrBadAnswer;
    const qsizetype p2 = answer.indexOf(frame, p1 + 1);
    if (p2 < 0)
        return wrBadAnswer;
    if (!answer.endsWith(WebProtocol::EndMark()))
        return wrConnectionBroken;
    // A framed SERVER ERROR anywhere in the answer outranks its status.
    if (answer.contains(frame + QStringLiteral("SERVER ERROR") + frame))
        return wrServerError;
    const QString status = answer.mid(p1 + 1, p2 - p1 - 1);
    if (status == QStringLiteral("OK")) {
        // The folder of the BLOB side file is created before the body is parsed, since parsing
        // writes the BLOBs to it.
        QDir().mkpath(QFileInfo(m_blobFileName).absolutePath());
        const qsizetype start = p2 + 1;
        const qsizetype end = answer.size() - WebProtocol::EndMark().size();
        try {
            // A body with nothing between the status and the end mark is parsed as an empty text;
            // any exception but EBlobFileError is passed on to the caller.
            m_response->Parse(end > start ? answer.mid(start, end - start) : QString());
        } catch (const EBlobFileError& e) {
            // Nothing of an answer whose BLOBs could not all be kept is applied.
            m_response->Clear();
            WriteWebLog(QString(), &e, true);
            return wrOperationError;
        }
        int code = wrOK;
        // Each table carries its own status; the last table that is not OK decides the code, and
        // an unknown status gives wrBadHeader.
        for (int i = 0; i < m_response->Count(); ++i) {
            const QString& s = m_response->GetTable(i).Status;
            if (s == QStringLiteral("OK"))
                continue;
            code = s == QStringLiteral("SERVER ERROR")      ? wrServerError
                   : s == QStringLiteral("INVALID REQUEST") ? wrInvalidRequest
                   : s == QStringLiteral("ACCESS DENIED")   ? wrAccessDenied
                                                            : wrBadHeader;
        }
        return code;
    }
    if (status == QStringLiteral("INVALID LOGIN"))
        return wrInvalidLogin;
    if (status == QStringLiteral("INVALID PASSWORD"))
        return wrInvalidPassword;
    if (status == QStringLiteral("ACCESS DENIED"))
        return wrAccessDenied;
    if (status == QStringLiteral("SERVER ERROR"))
        return wrServerError;
    if (status == QStringLiteral("SERVICE")) {
        // Maintenance counts as an unreachable server.
        ServerUnreachable = true;
        return wrServerMaintenance;
    }
    if (status == QStringLiteral("INVALID REQUEST"))
        return wrInvalidRequest;
    return wrBadHeader;
}

// Posts the whole error log or web log and deletes the local file once the post succeeds; the
// answer's text is kept in m_answer but not checked.
void TWebTransfer::SendLog(int logKind) {
    ServerUnreachable = false;
    const QString url = m_context.BaseUrl + QStringLiteral("app/log/bdlog.html");
    try {
        QString fileName;
        if (logKind == LogKindError)
            fileName = ErrorLogFileName();
        else if (logKind == LogKindWeb)
            fileName = WebLogFileName();
        else
            throw EInvalidArgument(u"Unknown log kind "_qs + QString::number(logKind));
        QFile file(fileName);
        if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw Exception(u"Cannot read file "_qs + fileName);
        // The log is sent with its line endings made CR LF and a final line ending.
        const QByteArray text = logText(file.readAll());
        file.close();

        THttpForm f;
        f.AddField(QStringLiteral("server"), QStringLiteral("data"));
        f.AddField(QStringLiteral("FIELD[DBUSER_ID]"), QString::number(m_context.UserId));
        f.AddField(QStringLiteral("FIELD[APP_CODE]"), m_context.AppCode);
        f.AddField(QStringLiteral("FIELD[APP_VER]"), QString::number(m_context.AppVersion));
        f.AddField(QStringLiteral("FIELD[DB_VER]"), QString::number(m_context.DbVersion));
        f.AddField(QStringLiteral("FIELD[LOG_TYPE]"), QString::number(logKind));
        f.AddField(QStringLiteral("FIELD[LOG_TEXT]"), text);
        // The log's request has no https rule, but redirects stay on the same origin.
        THttpClient client(httpSettings(Carries::Log));
        m_answer = Win1251::decode(client.Post(url, f));
        m_resultCode = wrOK;
        // Only after a successful post: on any failure the log file stays for a later attempt.
        QFile::remove(fileName);
    } catch (const std::exception& e) {
        ServerUnreachable = true;
        const auto* http = dynamic_cast<const EHttpError*>(&e);
        m_resultCode = http && http->kind() == EHttpError::Kind::TimedOut ? wrTimeout : wrNoConnection;
        // A redirect away from the log's address is worth knowing; the log itself stays.
        if (http && http->kind() == EHttpError::Kind::Refused)
            WriteWebLog(WebResultText(m_resultCode) + u"\r\nURL="_qs + url, &e, true);
    }
}

void TWebTransfer::ScriptRefused(const TWebResponseTable& table) {
    m_resultCode = wrScriptGenerationError;
    WriteWebLog(table.RefusalText(), nullptr, true);
}

// Keeps the failed statement and the database's message for the web log, with each line of the
// statement ended by CR LF; m_statementFailed tells runCommitted that the error is already
// accounted for.
void TWebTransfer::statementFailed(const QString& statement, const QString& message) {
    m_statementFailed = true;
    m_resultCode = wrScriptExecutionError;
    QString sql;
    for (const QString& line : QString(statement).replace(u"\r\n"_qs, u"\n"_qs).split(u'\n'))
        sql += line + u"\r\n"_qs;
    m_scriptErrorText = u"SQL="_qs + sql + u"Message="_qs + message;
}

bool TWebTransfer::ScriptError(const fb::ScriptError& error) {
    // The runner's text is "Line N: <the database's message>\n<statement>"; the log wants
    // the database's own words.
    QString message = error.message();
    message.remove(QRegularExpression(u"^Line [0-9]+: "_qs));
    if (message.endsWith(u'\n' + error.statement()))
        message.chop(error.statement().size() + 1);
    statementFailed(error.statement(), message);
    return false;
}

// Runs body in the client's transaction and commits it when commit is set; with commit false a
// success leaves the transaction open for the caller to finish.
bool TWebTransfer::runCommitted(const std::function<void()>& body, bool commit) {
    m_scriptErrorText.clear();
    m_statementFailed = false;
    try {
        if (!m_transaction.isActive())
            m_transaction.start();
        body();
        if (!commit)
            return true;
        m_transaction.commit();
        WriteWebLog(QStringLiteral("OK"), nullptr, true);
        return true;
    } catch (const std::exception& e) {
        // A failure not reported by statementFailed counts as an operation error and gets its own
        // log entry; a failed statement keeps wrScriptExecutionError.
        if (!m_statementFailed) {
            m_resultCode = wrOperationError;
            WriteWebLog(QString(), &e, true);
        }
        // The statement and message of a failed statement; empty when no statement failed.
        WriteWebLog(m_scriptErrorText, nullptr, true);
        try {
            // Everything done since the transaction started is undone; a failing rollback is
            // logged and not passed on.
            if (m_transaction.isActive())
                m_transaction.rollback();
        } catch (const std::exception& re) {
            WriteWebLog(QString(), &re, true);
        }
        return false;
    }
}

bool TWebTransfer::ExecuteScript(const QString& script, bool commit) {
    return runCommitted([&] { m_scripter.run(script); }, commit);
}

bool TWebTransfer::ExecutePlan(const TWebApplyPlan& plan, bool commit) {
    return runCommitted([&] {
        // Reused from step to step; params[k] is the index of parameter :Pk, the k-th value of a
        // row, counting Fields first and then WhereFields.
        std::vector<int> params; // the value's parameter ":Pk" as the statement numbers it
        for (const TWebApplyStep& step : plan.Steps) {
            if (step.StatementKind == TWebApplyStep::Kind::Program) {
                fb::Query q(m_transaction, step.Sql);
                try {
                    // A program statement without ids runs once; with ids it is prepared once and
                    // run for each id bound to :ID.
                    if (step.Ids.empty()) {
                        q.execute();
                    } else {
                        q.prepare();
                        for (const qint64 id : step.Ids) {
                            q.setParam(QStringLiteral("ID"), id);
                            q.execute();
                        }
                    }
                } catch (const fb::Error& e) {
                    // The error is recorded with the statement's text and thrown on, so
                    // runCommitted rolls back.
                    statementFailed(step.Sql, e.message());
                    throw;
                }
                continue;
            }
            // The rows' statement serves every page of the same table and fields: a download
            // applies its pages one after another with this client.
            fb::Query& q = pageQuery(step.Sql);
            const size_t count = step.Fields.size() + step.WhereFields.size();
            params.resize(count);
            for (size_t k = 0; k < count; ++k)
                params[k] = q.paramIndex(u"P"_qs + QString::number(k));
            try {
                q.prepare();
            } catch (const fb::Error& e) {
                // A statement that cannot be prepared is logged as the literal text of its first
                // row.
                statementFailed(step.LiteralText(0), e.message());
                throw;
            }
            for (size_t r = 0; r < step.Rows.size(); ++r) {
                const std::vector<TWebBoundValue>& values = step.Values[r];
                for (size_t k = 0; k < values.size(); ++k) {
                    const TWebBoundValue& v = values[k];
                    // A value stored in the BLOB side file is read back by its offset and length
                    // only when its row is bound.
                    if (v.BlobOffset >= 0)
                        q.setParam(params[k], m_response->ReadBlob(v.BlobOffset, v.BlobLength));
                    else
                        q.setParam(params[k], v.Value);
                }
                try {
                    q.execute();
                } catch (const fb::Error& e) {
                    // The row that failed is logged as its literal statement, and the whole plan
                    // is rolled back.
                    statementFailed(step.LiteralText(r), e.message());
                    throw;
                }
            }
        }
    }, commit);
}
