/*
 * Tests how the web client runs SQL scripts and applies server answers to FLAT. Each test sets
 * rows up with exec, drives the client's ExecuteScript, CheckAnswer and ExecutePlan, then checks
 * three things: the result code, the error text or log, and the table as seen from a fresh
 * transaction. CheckAnswer must run before a table is taken from Response() and turned into a
 * plan.
 */
#include "SyncFixture.h"

#include "core/base/SQLScriptHelper.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

using namespace Qt::StringLiterals;

namespace {

class WebScriptTest : public SyncTest {
protected:
    // Counts rows in a transaction of its own, so a test sees only what the client committed. An
    // empty filter counts the whole table.
    int count(const QString& where = QString()) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, u"SELECT COUNT(*) FROM FLAT"_s + (where.isEmpty() ? QString() : u" WHERE "_s + where));
        q.open();
        q.next();
        return q.field(0).asInt();
    }
    // Builds a one-table answer with the columns ID and CODE. Rows must already be joined with the
    // row and value separators.
    QString answerOf(const QString& table, const QString& rows) {
        return QChar(WebProtocol::FrameSeparator) + u"OK"_s + QChar(WebProtocol::FrameSeparator) + table +
               u"=ALL:OK"_s + QChar(WebProtocol::RowSeparator) + u"ID"_s + QChar(WebProtocol::ValueSeparator) +
               u"CODE"_s + QChar(WebProtocol::RowSeparator) + rows + WebProtocol::EndMark();
    }
};

} // namespace

TEST_F(WebScriptTest, ProgramScriptRunsAndCommits) {
    for (int id = 1; id <= 5; ++id)
        exec(u"INSERT INTO FLAT (ID, LOCAL_CHANGE_TYPE) VALUES (%1, 2)"_s.arg(id));
    QStringList lines;
    TSQLScriptHelper helper(lines, 2);
    helper.AddDelete(u"FLAT"_s, {1, 2, 3}, u"ID"_s);
    helper.AddUpdate(u"FLAT"_s, {4}, u"ID"_s, u"LOCAL_CHANGE_TYPE=0"_s);
    // The two helper calls give three script lines in all.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(web->ExecuteScript(lines.join(u"\n"_s)));
    EXPECT_EQ(web->ResultCode(), wrOK);
    EXPECT_FALSE(web->Transaction().isActive());
    // Ids 1 to 3 are deleted, so 4 and 5 remain. Only 5 still has LOCAL_CHANGE_TYPE 2, because 4
    // was set to 0.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count(u"LOCAL_CHANGE_TYPE=2"_s), 1);
    EXPECT_TRUE(webLog().contains(u"\r\nOK"_s));
}

TEST_F(WebScriptTest, FailingStatementGivesItsTextAndRollsAllBack) {
    exec(u"INSERT INTO FLAT (ID, CODE) VALUES (1, 'KEEP')"_s);
    // The first DELETE succeeds before the UPDATE fails. The last DELETE would empty the table if
    // the script went on past the error.
    EXPECT_FALSE(web->ExecuteScript(u"DELETE FROM FLAT WHERE ID=1;\nUPDATE FLAT\nSET NO_SUCH=1;\nDELETE FROM FLAT;"_s));
    EXPECT_EQ(web->ResultCode(), wrScriptExecutionError);
    const QString text = web->ScriptErrorText();
    // Line breaks inside the failing statement come back as CRLF, and its closing semicolon is
    // dropped.
    EXPECT_TRUE(text.startsWith(u"SQL=UPDATE FLAT\r\nSET NO_SUCH=1\r\nMessage="_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"NO_SUCH"_s));
    EXPECT_FALSE(text.contains(u"Line "_s)) << "the database's own message";
    EXPECT_FALSE(text.endsWith(u"\r\n"_s));
    EXPECT_TRUE(webLog().contains(text));
    // The one remaining row shows that the first DELETE was rolled back along with the rest.
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(web->Transaction().isActive());
}

TEST_F(WebScriptTest, ErrorOutsideAStatementGives16EvenAfterAFailedStatement) {
    ASSERT_FALSE(web->ExecuteScript(u"UPDATE FLAT SET NO_SUCH=1;"_s));
    ASSERT_EQ(web->ResultCode(), wrScriptExecutionError);
    // A comment that never closes fails before any statement runs.
    EXPECT_FALSE(web->ExecuteScript(u"DELETE FROM FLAT; /* open"_s));
    // The earlier statement failure does not carry over: a parse error gets its own code, and it
    // clears the script error text.
    EXPECT_EQ(web->ResultCode(), wrOperationError);
    EXPECT_TRUE(web->ScriptErrorText().isEmpty());
    EXPECT_TRUE(webLog().contains(u"Unterminated comment"_s));
}

TEST_F(WebScriptTest, ColumnsOfATableAreReadOncePerClient) {
    const QChar V(WebProtocol::ValueSeparator);
    ASSERT_EQ(web->CheckAnswer(answerOf(u"FLAT"_s, u"1"_s + V + u"A"_s)), wrOK);
    ASSERT_EQ(web->CheckAnswer(answerOf(u"FLAT"_s, u"2"_s + V + u"B"_s)), wrOK);
    // A second answer for the same table does not read its columns again. A new table, HOUSE,
    // raises the count to two.
    EXPECT_EQ(web->Response().ColumnKinds().Reads(), 1);
    const TWebResponseTable& t = web->Response().GetTable(0);
    EXPECT_EQ(t.Fields().GetField(0).Kind, fkInteger);
    EXPECT_EQ(t.Fields().GetField(1).Kind, fkString);
    ASSERT_EQ(web->CheckAnswer(answerOf(u"HOUSE"_s, u"3"_s + V + u"C"_s)), wrOK);
    EXPECT_EQ(web->Response().ColumnKinds().Reads(), 2);
    // A table this database lacks is never applied, whatever the answer says.
    ASSERT_EQ(web->CheckAnswer(answerOf(u"NO_SUCH_TABLE"_s, u"4"_s + V + u"D"_s)), wrOK);
    TWebApplyPlan plan;
    // GetTable(0) is now the NO_SUCH_TABLE answer, since each CheckAnswer replaces the response.
    EXPECT_FALSE(web->Response().GetTable(0).GetUpdateOrInsertScript(u"ID, CODE"_s, u"ID"_s, plan));
    EXPECT_TRUE(plan.IsEmpty());
}

TEST_F(WebScriptTest, RowsOfChangingShapeAllLandThroughOneStatement) {
    const QChar V(WebProtocol::ValueSeparator), R(WebProtocol::RowSeparator), F(WebProtocol::FrameSeparator);
    // 40000 characters also make this the longest value, after shorter rows, passing through one
    // prepared statement.
    const QString longNote(40000, QChar(u'ж')); // more than a message's VARCHAR carries
    const QString address(400, QChar(u'д'));
    const QStringList rows{
        u"1|A|short|NULL|2025-01-02 03:04:05|1.5|note"_s,
        u"2||||||"_s,
        u"3|BBBBBBBBBBBBBBBBBBBB|"_s + address + u"|7|2025-03-30 02:30:00.5|123456.78|"_s + longNote,
        u"4|C|x|NULL||NULL|"_s,
    };
    QString payload = u"FLAT=ALL:OK"_s + R +
                      u"ID|CODE|ADDRESS_NOTE|STATE_ID|REG_DT|INT_POSSIBLE_COMMISSION|NOTE_OBJECT"_s.replace(u'|', V);
    for (const QString& row : rows)
        payload += R + QString(row).replace(u'|', V);
    ASSERT_EQ(web->CheckAnswer(F + u"OK"_s + F + payload + WebProtocol::EndMark()), wrOK);
    TWebResponseTable& t = web->Response().GetTable(0);
    TWebApplyPlan plan;
    ASSERT_TRUE(t.GetUpdateOrInsertScript(t.Fields().GetFieldNames(), u"ID"_s, plan));
    ASSERT_TRUE(web->ExecutePlan(plan)) << web->ScriptErrorText().toStdString();

    fb::Transaction tr(db.db());
    fb::Query q(tr, u"SELECT ID, CODE, ADDRESS_NOTE, STATE_ID, REG_DT, INT_POSSIBLE_COMMISSION, NOTE_OBJECT "
                    "FROM FLAT ORDER BY ID"_s);
    q.open();
    QStringList got;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const fb::FieldValue f = q.field(i);
            // Timestamps are formatted with milliseconds, so the .5 second in row 3 can be
            // compared as text.
            row << (f.isNull()                          ? u"<null>"_s
                    : q.fieldInfo(i).kind == fb::FieldKind::Timestamp ? f.asDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)
                                                                       : f.asVariant().toString());
        }
        got << row.join(u'|');
    }
    EXPECT_EQ(got, (QStringList{
                       // The record trigger writes 0 for a NULL number; a value left from the
                       // row before would show here.
                       u"1|A|short|0|2025-01-02 03:04:05.000|1.5|note"_s,
                       u"2|||0|<null>|0|"_s,
                       u"3|BBBBBBBBBBBBBBBBBBBB|"_s + address + u"|7|2025-03-30 02:30:00.500|123456.78|"_s + longNote,
                       u"4|C|x|0|<null>|0|"_s,
                   }));
}
