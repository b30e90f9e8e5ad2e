#include "SyncFixture.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QBuffer>
#include <QFileInfo>

#include <csignal>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

const QChar V(WebProtocol::ValueSeparator);
const QChar R(WebProtocol::RowSeparator);
const QChar T(WebProtocol::TableSeparator);
const QChar F(WebProtocol::FrameSeparator);

QString answer(const QString& payload, const QString& status = u"OK"_s) {
    return F + status + F + payload + WebProtocol::EndMark();
}

QString table(const QString& header, const QStringList& fields, const QList<QStringList>& rows,
              bool trailingRowSeparator = false) {
    QString s = header + R + fields.join(V);
    for (const QStringList& row : rows)
        s += R + row.join(V);
    if (trailingRowSeparator)
        s += R;
    return s;
}

} // namespace

class WebResponseTest : public SyncTest {
protected:
    // One column of one row read in a fresh transaction.
    QVariant read(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        if (!q.next())
            return u"<no row>"_s;
        return q.field(0).isNull() ? QVariant() : q.value(q.fieldInfo(0).name);
    }
    int flatCount() { return read(u"SELECT COUNT(*) FROM FLAT"_s).toInt(); }

    bool applyFlat(const QString& payload, const QString& keys = u"ID"_s) {
        if (web->CheckAnswer(answer(payload)) != wrOK)
            return false;
        TWebResponseTable* t = web->Response().FindTable(u"FLAT"_s, u"*"_s);
        if (!t)
            return false;
        TWebApplyPlan plan;
        if (!t->GetUpdateOrInsertScript(t->Fields().GetFieldNames(), keys, plan)) {
            web->ScriptRefused(*t);
            return false;
        }
        return web->ExecutePlan(plan);
    }
};

TEST_F(WebResponseTest, TableStatusesDecideTheCode) {
    EXPECT_EQ(web->CheckAnswer(answer(table(u"FLAT=ALL:ACCESS DENIED"_s, {u"ID"_s}, {{u"1"_s}}))), wrAccessDenied);
    ASSERT_EQ(web->Response().Count(), 1);
    EXPECT_EQ(web->Response().GetTable(0).Count(), 1);
    EXPECT_EQ(web->CheckAnswer(answer(table(u"FLAT=ALL"_s, {u"ID"_s}, {}))), wrBadHeader);
    EXPECT_EQ(web->CheckAnswer(answer(u"x"_s + F + u"SERVER ERROR"_s + F)), wrServerError);
    EXPECT_EQ(web->CheckAnswer(answer(QString())), wrOK);
    EXPECT_EQ(web->Response().Count(), 0);
    // Several failing tables: the last one decides.
    EXPECT_EQ(web->CheckAnswer(answer(T + table(u"FLAT=ALL:SERVER ERROR"_s, {u"ID"_s}, {}) + T +
                                      table(u"HOUSE=ALL:INVALID REQUEST"_s, {u"ID"_s}, {}))),
              wrInvalidRequest);
    EXPECT_EQ(web->Response().Count(), 2);
}

TEST_F(WebResponseTest, TrailingRowSeparatorAddsAnEmptyRow) {
    ASSERT_EQ(web->CheckAnswer(answer(table(u"OBJECT_PHOTO=ALL:OK"_s,
                                            {u"ID"_s, u"NPP"_s, u"PHOTO_LIST"_s, u"EDIT_DT"_s}, {{u"1"_s}}, true))),
              wrOK);
    const TWebResponseTable& t = web->Response().GetTable(0);
    ASSERT_EQ(t.Count(), 2);
    const TWebResponseRow& r = t.GetRow(1);
    EXPECT_EQ(r.GetSQLValueByName(u"NPP"_s), u"0"_s);
    EXPECT_EQ(r.GetSQLValueByName(u"PHOTO_LIST"_s), u"NULL"_s);
    EXPECT_EQ(r.GetSQLValueByName(u"EDIT_DT"_s), u"NULL"_s);
}

TEST_F(WebResponseTest, ValuesApplyAndReadBackByteEqual) {
    ASSERT_TRUE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"ADDRESS_NOTE"_s, u"BUILDING_NUM"_s, u"REG_DT"_s,
                                                   u"NO_SUCH_FIELD"_s, u"INT_POSSIBLE_COMMISSION"_s},
                                {{u"41"_s, u"д'Артаньян"_s, QString(), QString(), u"x"_s, u"12.5"_s}})));
    EXPECT_EQ(read(u"SELECT ADDRESS_NOTE FROM FLAT WHERE ID=41"_s).toString(), u"д'Артаньян"_s);
    EXPECT_EQ(read(u"SELECT BUILDING_NUM FROM FLAT WHERE ID=41"_s).toInt(), 0);
    EXPECT_FALSE(read(u"SELECT REG_DT FROM FLAT WHERE ID=41"_s).isValid());
    EXPECT_DOUBLE_EQ(read(u"SELECT INT_POSSIBLE_COMMISSION FROM FLAT WHERE ID=41"_s).toDouble(), 12.5);
    // The log text doubles the apostrophe; the missing field is left out.
    const TWebResponseTable& t = *web->Response().FindTable(u"FLAT"_s, u"ALL"_s);
    EXPECT_EQ(t.Fields().GetField(4).Kind, fkMissing);
    EXPECT_EQ(t.GetRow(0).GetSQLValueByName(u"ADDRESS_NOTE"_s), u"'д''Артаньян'"_s);
    EXPECT_FALSE(t.Fields().GetFieldNames().contains(u"NO_SUCH_FIELD"_s));

    // A 3-byte BLOB as the first BLOB of an answer.
    ASSERT_EQ(web->CheckAnswer(answer(table(u"OBJECT_PHOTO=ALL:OK"_s, {u"ID"_s, u"PHOTO_LIST"_s},
                                            {{u"3"_s, QString::fromLatin1(QByteArray("\x01\x00\xff", 3).toBase64())}}))),
              wrOK);
    TWebResponseTable* photo = web->Response().FindTable(u"OBJECT_PHOTO"_s, u"*"_s);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetRow(0).GetValueByName(u"PHOTO_LIST"_s), u":h00000000_00000003"_s);
    TWebApplyPlan plan;
    ASSERT_TRUE(photo->GetUpdateOrInsertScript(photo->Fields().GetFieldNames(), u"ID"_s, plan));
    ASSERT_TRUE(web->ExecutePlan(plan));
    EXPECT_EQ(read(u"SELECT PHOTO_LIST FROM OBJECT_PHOTO WHERE ID=3"_s).toByteArray(), QByteArray("\x01\x00\xff", 3));
}

namespace {

// A full disk without root or a small file system: a file-size limit makes every write
// beyond it fail with EFBIG, as a full disk fails it with ENOSPC (SIGXFSZ ignored, so that
// the write returns instead of ending the process). The limit covers every file of the
// process: the client's transaction is started before it, so that the database is only
// read under it, and it is lifted before anything is applied.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    bool isSet() const { return m_set; }
    void lift() {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_signal != SIG_ERR)
            std::signal(SIGXFSZ, m_signal);
        m_set = false;
        m_signal = SIG_ERR;
    }

private:
    rlimit m_saved{};
    bool m_set = false;
    void (*m_signal)(int) = SIG_ERR;
};

} // namespace

// A BLOB side file cut short (here by the limit) fails the whole answer with 16: today's
// bytes would otherwise be stored as the photo.
TEST_F(WebResponseTest, ACutBlobFileFailsTheAnswerAndNothingIsApplied) {
    const qint64 limit = 2 << 20;
    const struct {
        const char* name;
        QList<qint64> blobs; // sizes of the BLOBs of one answer
    } cases[] = {
        {"one BLOB past the limit", {limit + (1 << 20)}},
        // The second one is small enough to wait in the file's buffer until it closes.
        {"a small BLOB after one that fills the file", {limit - 100, 1000}},
    };
    for (const auto& c : cases) {
        QList<QStringList> rows;
        for (qsizetype i = 0; i < c.blobs.size(); ++i)
            rows << QStringList{QString::number(i + 1), QString::fromLatin1(QByteArray(c.blobs[i], 'x').toBase64())};
        const QString text = answer(table(u"OBJECT_PHOTO=ALL:OK"_s, {u"ID"_s, u"PHOTO_LIST"_s}, rows));
        QFile::remove(WebLogFileName());
        web->Transaction().start(); // its pages are written before the limit
        FileSizeLimit full{rlim_t(limit)};
        ASSERT_TRUE(full.isSet());
        const int code = web->CheckAnswer(text);
        full.lift();
        EXPECT_EQ(code, wrOperationError) << c.name;
        EXPECT_EQ(web->Response().Count(), 0) << c.name << ": nothing left to apply";
        EXPECT_TRUE(webLog().contains(u"ErrorClass=EBlobFileError"_s)) << c.name;
        web->Transaction().rollback();
    }
    EXPECT_EQ(read(u"SELECT COUNT(*) FROM OBJECT_PHOTO"_s).toInt(), 0);
    // Without the limit the same answer is whole.
    ASSERT_EQ(web->CheckAnswer(answer(table(u"OBJECT_PHOTO=ALL:OK"_s, {u"ID"_s, u"PHOTO_LIST"_s},
                                            {{u"1"_s, QString::fromLatin1(QByteArray(3 << 20, 'x').toBase64())}}))),
              wrOK);
    EXPECT_EQ(web->Response().GetTable(0).GetRow(0).GetValueByName(u"PHOTO_LIST"_s), u":h00000000_00300000"_s);
}

// The routine under the side file reports a device that takes fewer bytes than it is given.
TEST(Base64ToStreamTest, AShortWriteRaises) {
    QByteArray small;
    QBuffer ok(&small);
    ok.open(QIODevice::WriteOnly);
    EXPECT_EQ(Base64ToStream("AQD/", ok), 3);
    EXPECT_EQ(small, QByteArray("\x01\x00\xff", 3));
    QBuffer readOnly(&small);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(Base64ToStream("AQD/", readOnly), EBlobFileError);
}

// A workstation sends an empty date as the zero date-time: in whichever form the server gives it
// back, it is stored as NULL, in a date column as in a date-time one; a time past it is a date.
TEST_F(WebResponseTest, TheZeroDateTimeComesBackAsNull) {
    const struct {
        QString value;
        bool null;
    } cases[] = {
        {QString(), true},
        {u"0000-00-00 00:00:00"_s, true},
        {u"1899-12-30 00:00:00.000"_s, true},
        {u"1899-12-30 00:00:00"_s, true},
        {u"1899-12-30"_s, true},
        {u"1899-12-30 00:00:01"_s, false},
        {u"1899-12-31 00:00:00.000"_s, false},
    };
    QList<QStringList> rows;
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows << QStringList{QString::number(61 + i), cases[i].value, cases[i].value};
    ASSERT_TRUE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"REG_DT"_s, u"AGREEMENT_FINISH_DT"_s}, rows)))
        << webLog().toStdString();
    const TWebResponseTable& t = *web->Response().FindTable(u"FLAT"_s, u"ALL"_s);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].value.toStdString());
        const QString id = QString::number(61 + i);
        EXPECT_EQ(read(u"SELECT REG_DT FROM FLAT WHERE ID="_s + id).isValid(), !cases[i].null);
        EXPECT_EQ(read(u"SELECT AGREEMENT_FINISH_DT FROM FLAT WHERE ID="_s + id).isValid(), !cases[i].null);
        // The log's statement says the same.
        EXPECT_EQ(t.GetRow(i).GetSQLValueByName(u"REG_DT"_s) == u"NULL"_s, cases[i].null);
    }
}

TEST_F(WebResponseTest, MissingKeyFieldRefusesTheTable) {
    EXPECT_FALSE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"CODE"_s}, {{u"42"_s, u"A"_s}}), u"ID,CITY_ID"_s));
    EXPECT_EQ(web->Response().GetTable(0).MissingFields, u"CITY_ID"_s);
    EXPECT_EQ(web->ResultCode(), wrScriptGenerationError);
    EXPECT_TRUE(webLog().contains(u"не найдены ключевые поля!\r\nTable=FLAT\r\nFields=CITY_ID"_s));
    EXPECT_EQ(flatCount(), 0);
}

TEST_F(WebResponseTest, HostileValuesChangeNothing) {
    exec(u"INSERT INTO FLAT (ID, CODE) VALUES (1, 'KEEP')"_s);
    const struct {
        QString field;
        QString value;
    } cases[] = {
        {u"BUILDING_NUM"_s, u"1); DELETE FROM FLAT; --"_s},
        {u"REG_DT"_s, u"2020-01-01' || (SELECT FIRST 1 PASSWORD FROM DBUSER) || '"_s},
        {u"LATITUDE"_s, u"1e5; DROP TABLE FLAT"_s},
        {u"AGENT_ID"_s, u"1 OR 1=1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        web->SetResultCode(wrOK);
        EXPECT_FALSE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"CODE"_s, c.field},
                                     {{u"2"_s, u"NEW"_s, c.value}, {u"1"_s, u"CHANGED"_s, QString()}})));
        EXPECT_EQ(web->ResultCode(), wrScriptGenerationError);
        EXPECT_TRUE(webLog().contains(u"Table=FLAT\r\nField="_s + c.field));
        EXPECT_EQ(flatCount(), 1);
        EXPECT_EQ(read(u"SELECT CODE FROM FLAT WHERE ID=1"_s).toString(), u"KEEP"_s);
    }
    // A table name that is not a plain identifier is never looked up nor applied.
    ASSERT_EQ(web->CheckAnswer(answer(table(u"FLAT; DELETE FROM FLAT=ALL:OK"_s, {u"ID"_s}, {{u"3"_s}}))), wrOK);
    TWebApplyPlan plan;
    EXPECT_FALSE(web->Response().GetTable(0).GetUpdateOrInsertScript(u"ID"_s, u"ID"_s, plan));
    EXPECT_TRUE(plan.IsEmpty());
    // A table the step did not ask for is not found.
    ASSERT_EQ(web->CheckAnswer(answer(table(u"DBUSER=ALL:OK"_s, {u"ID"_s}, {{u"1"_s}}))), wrOK);
    EXPECT_EQ(web->Response().FindTable(u"FLAT"_s, u"*"_s), nullptr);
}

// A text the Windows-1251 columns cannot hold would fail the whole plan in the engine, and
// again with every later download; a NUL would be stored inside the text. Either refuses
// its table alone, with one line in the log.
TEST_F(WebResponseTest, TextsTheColumnCannotHoldRefuseTheirTableOnce) {
    exec(u"INSERT INTO FLAT (ID, CODE) VALUES (1, 'KEEP')"_s);
    const struct {
        const char* name;
        QString field;
        QString value;
    } cases[] = {
        {"the undefined byte 0x98", u"ADDRESS_NOTE"_s, Win1251::decode(QByteArray("A\x98", 2))},
        {"a NUL", u"NOTE_OBJECT"_s, u"A"_s + QChar(0) + u"B"_s},
        {"an emoji in a text BLOB", u"NOTE_OBJECT"_s, u"Ленина 😀"_s},
        {"a character of another alphabet", u"ADDRESS_NOTE"_s, u"Straße ∑"_s},
    };
    for (const auto& c : cases) {
        QFile::remove(WebLogFileName());
        web->SetResultCode(wrOK);
        EXPECT_FALSE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"CODE"_s, c.field},
                                     {{u"1"_s, u"CHANGED"_s, QString()}, {u"2"_s, u"NEW"_s, c.value}})))
            << c.name;
        EXPECT_EQ(web->ResultCode(), wrScriptGenerationError) << c.name;
        const QString log = webLog();
        EXPECT_EQ(log.count(u"Ошибка при генерации скрипта"_s), 1) << c.name << log.toStdString();
        EXPECT_TRUE(log.contains(u"Table=FLAT\r\nField="_s + c.field + u"\r\nID=2"_s)) << c.name;
        EXPECT_EQ(flatCount(), 1) << c.name;
        EXPECT_EQ(read(u"SELECT CODE FROM FLAT WHERE ID=1"_s).toString(), u"KEEP"_s) << c.name;
    }
    // Every character Windows-1251 has, controls other than NUL and the protocol's own
    // separators included, is taken.
    QString all;
    for (int b = 5; b < 256; ++b)
        if (b != 0x98)
            all += Win1251::decodeByte(uchar(b));
    ASSERT_TRUE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"NOTE_OBJECT"_s}, {{u"3"_s, all}})))
        << web->ScriptErrorText().toStdString();
    EXPECT_EQ(read(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=3"_s).toString(), all);
}

TEST_F(WebResponseTest, FailingStatementRollsBackWithItsText) {
    exec(u"INSERT INTO FLAT (ID, CODE) VALUES (1, 'KEEP')"_s);
    // The second row's code is longer than the column.
    EXPECT_FALSE(applyFlat(table(u"FLAT=ALL:OK"_s, {u"ID"_s, u"CODE"_s},
                                 {{u"1"_s, u"CHANGED"_s}, {u"2"_s, QString(30, u'x')}})));
    EXPECT_EQ(web->ResultCode(), wrScriptExecutionError);
    EXPECT_TRUE(web->ScriptErrorText().startsWith(u"SQL=UPDATE OR INSERT INTO FLAT (ID, CODE) VALUES (2, '"_s));
    EXPECT_TRUE(web->ScriptErrorText().contains(u"\r\nMessage="_s));
    EXPECT_EQ(read(u"SELECT CODE FROM FLAT WHERE ID=1"_s).toString(), u"KEEP"_s);
    EXPECT_FALSE(web->Transaction().isActive());
}

TEST_F(WebResponseTest, FindRowByIdIndexAndByOtherKey) {
    ASSERT_EQ(web->CheckAnswer(answer(table(u"DBUSER_LAST_ID=ALL:OK"_s, {u"ID"_s, u"TYPE_ID"_s},
                                            {{u"30"_s, u"5"_s}, {u"10"_s, u"7"_s}, {u"20"_s, u"5"_s}}))),
              wrOK);
    TWebResponseTable& t = web->Response().GetTable(0);
    ASSERT_TRUE(t.FindRow(20));
    EXPECT_EQ(t.FindRow(20)->GetValueByName(u"TYPE_ID"_s), u"5"_s);
    EXPECT_EQ(t.FindRow(99), nullptr);
    t.KeyField = u"TYPE_ID"_s;
    ASSERT_TRUE(t.FindRow(5));
    EXPECT_EQ(t.FindRow(5)->GetValueByName(u"ID"_s), u"30"_s);
    EXPECT_EQ(t.GetKeyList(), u"5,7,5"_s);
}
