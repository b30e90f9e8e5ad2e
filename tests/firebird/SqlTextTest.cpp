/*
 * Checks the SQL text helpers in fb::sqltext against table-driven cases. The helpers read and
 * replace the main WHERE of a select, add and remove its ROWS limit, refuse statements without a
 * main FROM, turn named parameters into question marks, and list the names a statement uses. Each
 * row pairs an input with the exact text expected back, so blanks, line breaks and comment
 * placement are all part of what is checked. Strings, quoted names, q-strings and comments recur
 * in the cases because every helper must skip keywords and names inside them, and unclosed ones
 * must raise fb::Error.
 */
#include "support/Printers.h"

#include "firebird/Error.h"
#include "firebird/SqlText.h"

#include <gtest/gtest.h>

using namespace fb::sqltext;

namespace {

// One row of kCases. name labels a failing row through SCOPED_TRACE, and both expected texts are
// compared exactly, character for character.
struct WhereCase {
    const char* name;
    const char* select;
    const char* where; // the main WHERE read from it
    const char* replaced; // with the main WHERE set to "X = 1"
};

// The new WHERE lands right after the main FROM's table list: before GROUP BY, ORDER BY, ROWS,
// OFFSET/FETCH, FOR UPDATE or a trailing line comment. A WHERE inside a sub-select, a derived
// table or a CTE is never the main one. As the last row shows, the line break after "from T"
// becomes a single blank around the inserted " WHERE X = 1 ", and the keyword is written in upper
// case even in lower-case text.
const WhereCase kCases[] = {
    {"plain", "SELECT * FROM FLAT", "", "SELECT * FROM FLAT WHERE X = 1"},
    {"with where", "SELECT * FROM FLAT WHERE ID > 0", "ID > 0", "SELECT * FROM FLAT WHERE X = 1"},
    {"joins and order", "SELECT m.*, u.NAME FROM FLAT m LEFT JOIN DBUSER u ON u.ID = m.AGENT_ID WHERE m.STATE = 1 ORDER BY m.ID",
     "m.STATE = 1", "SELECT m.*, u.NAME FROM FLAT m LEFT JOIN DBUSER u ON u.ID = m.AGENT_ID WHERE X = 1 ORDER BY m.ID"},
    {"sub-select in the column list",
     "SELECT m.ID, (SELECT COUNT(*) FROM OBJECT_PHOTO p WHERE p.OBJECT_ID = m.ID) AS N FROM FLAT m ORDER BY 1",
     "", "SELECT m.ID, (SELECT COUNT(*) FROM OBJECT_PHOTO p WHERE p.OBJECT_ID = m.ID) AS N FROM FLAT m WHERE X = 1 ORDER BY 1"},
    {"sub-select in the where", "SELECT * FROM FLAT m WHERE m.ID IN (SELECT ID FROM T WHERE A = 'where') ROWS 1 TO 500",
     "m.ID IN (SELECT ID FROM T WHERE A = 'where')", "SELECT * FROM FLAT m WHERE X = 1 ROWS 1 TO 500"},
    {"derived table", "SELECT * FROM (SELECT ID FROM T WHERE A = 1) d GROUP BY ID", "",
     "SELECT * FROM (SELECT ID FROM T WHERE A = 1) d WHERE X = 1 GROUP BY ID"},
    {"group by after where", "SELECT A, COUNT(*) FROM T WHERE B = 2 GROUP BY A HAVING COUNT(*) > 1", "B = 2",
     "SELECT A, COUNT(*) FROM T WHERE X = 1 GROUP BY A HAVING COUNT(*) > 1"},
    {"keywords inside strings and comments", "SELECT * FROM T /* WHERE no */ WHERE NAME = 'ORDER BY' -- where\n",
     "NAME = 'ORDER BY'", "SELECT * FROM T /* WHERE no */ WHERE X = 1 -- where\n"},
    {"trailing line comment", "SELECT * FROM T -- all rows", "", "SELECT * FROM T WHERE X = 1 -- all rows"},
    {"line comment before the next clause", "SELECT * FROM T WHERE A = 1 -- first\nORDER BY A", "A = 1",
     "SELECT * FROM T WHERE X = 1 -- first\nORDER BY A"},
    {"line comment ended by a CR", "SELECT * FROM T -- c\rORDER BY A", "", "SELECT * FROM T WHERE X = 1 -- c\rORDER BY A"},
    {"q-string", "SELECT * FROM T WHERE NAME = q'{it's ORDER BY}' ORDER BY ID", "NAME = q'{it's ORDER BY}'",
     "SELECT * FROM T WHERE X = 1 ORDER BY ID"},
    {"offset and fetch", "SELECT * FROM T WHERE A = 1 OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY", "A = 1",
     "SELECT * FROM T WHERE X = 1 OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY"},
    {"fetch alone", "SELECT * FROM T FETCH FIRST 5 ROWS ONLY", "", "SELECT * FROM T WHERE X = 1 FETCH FIRST 5 ROWS ONLY"},
    {"lock clauses", "SELECT * FROM T FOR UPDATE WITH LOCK", "", "SELECT * FROM T WHERE X = 1 FOR UPDATE WITH LOCK"},
    {"common table expression", "WITH C AS (SELECT ID FROM T WHERE A = 1) SELECT * FROM C ORDER BY ID", "",
     "WITH C AS (SELECT ID FROM T WHERE A = 1) SELECT * FROM C WHERE X = 1 ORDER BY ID"},
    {"parameters and rows", "select * from T where ID = :ID rows 1 to 10", "ID = :ID", "select * from T WHERE X = 1 rows 1 to 10"},
    {"lower case and new lines", "select *\nfrom T\norder by ID", "", "select *\nfrom T WHERE X = 1 order by ID"},
};

// Both functions run on the same select. mainWhere yields the condition without the WHERE keyword,
// or an empty string when the main select has none.
TEST(SqlTextTest, MainWhereOfRealSelects) {
    for (const WhereCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mainWhere(QString::fromUtf8(c.select)), QString::fromUtf8(c.where));
        EXPECT_EQ(setMainWhere(QString::fromUtf8(c.select), QStringLiteral("X = 1")), QString::fromUtf8(c.replaced));
    }
}

// An empty condition drops the WHERE keyword and its condition together, leaving one blank before
// the next clause.
TEST(SqlTextTest, EmptyConditionRemovesTheWhere) {
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T WHERE A = 1 ORDER BY B"), QString()),
              QStringLiteral("SELECT * FROM T ORDER BY B"));
    // With no WHERE to drop, the text comes back unchanged.
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T"), QString()), QStringLiteral("SELECT * FROM T"));
    // What follows a line comment goes on a line of its own.
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T -- c\nWHERE A = 1 ORDER BY B"), QString()),
              QStringLiteral("SELECT * FROM T -- c\nORDER BY B"));
    // A condition ending in a line comment gets a newline after it; otherwise the comment would
    // swallow "ORDER BY B".
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T ORDER BY B"), QStringLiteral("A = 1 -- note")),
              QStringLiteral("SELECT * FROM T WHERE A = 1 -- note\nORDER BY B"));
}

// One row of kLimitCases. The third text serves twice: once as the result of withoutRowsLimit, and
// once as that of withRowsLimit with a limit of 0.
struct LimitCase {
    const char* name;
    const char* select;
    const char* limited; // withRowsLimit(select, 500)
    const char* without; // withoutRowsLimit(select)
};

// withRowsLimit replaces an existing main ROWS n TO m, ROWS :N or OFFSET/FETCH pair with " ROWS 1
// TO 500". The clause goes before FOR UPDATE/WITH LOCK, a trailing line comment or a terminator. A
// ROWS inside a sub-select is neither replaced nor removed.
const LimitCase kLimitCases[] = {
    {"none", "SELECT * FROM T ORDER BY A", "SELECT * FROM T ORDER BY A ROWS 1 TO 500", "SELECT * FROM T ORDER BY A"},
    {"rows to", "SELECT * FROM T ROWS 1 TO 10", "SELECT * FROM T ROWS 1 TO 500", "SELECT * FROM T"},
    {"rows parameter", "SELECT * FROM T ORDER BY A ROWS :N", "SELECT * FROM T ORDER BY A ROWS 1 TO 500", "SELECT * FROM T ORDER BY A"},
    {"trailing line comment", "SELECT * FROM T -- all", "SELECT * FROM T ROWS 1 TO 500 -- all", "SELECT * FROM T -- all"},
    {"rows, comment, terminator", "SELECT * FROM T ROWS 5 -- five\n;", "SELECT * FROM T ROWS 1 TO 500 -- five\n;",
     "SELECT * FROM T -- five\n;"},
    {"lock clauses", "SELECT * FROM T ORDER BY A FOR UPDATE WITH LOCK",
     "SELECT * FROM T ORDER BY A ROWS 1 TO 500 FOR UPDATE WITH LOCK", "SELECT * FROM T ORDER BY A FOR UPDATE WITH LOCK"},
    {"rows before a lock", "SELECT * FROM T ROWS 1 TO 10 WITH LOCK", "SELECT * FROM T ROWS 1 TO 500 WITH LOCK",
     "SELECT * FROM T WITH LOCK"},
    {"offset and fetch", "SELECT * FROM T ORDER BY A OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY",
     "SELECT * FROM T ORDER BY A ROWS 1 TO 500", "SELECT * FROM T ORDER BY A"},
    {"rows in a sub-select", "SELECT * FROM T WHERE ID IN (SELECT ID FROM U ROWS 3)",
     "SELECT * FROM T WHERE ID IN (SELECT ID FROM U ROWS 3) ROWS 1 TO 500", "SELECT * FROM T WHERE ID IN (SELECT ID FROM U ROWS 3)"},
};

TEST(SqlTextTest, RowsLimitOfRealSelects) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withRowsLimit(QString::fromUtf8(c.select), 500), QString::fromUtf8(c.limited));
        EXPECT_EQ(withoutRowsLimit(QString::fromUtf8(c.select)), QString::fromUtf8(c.without));
        // A limit of 0 means no limit, so the result must equal withoutRowsLimit's.
        EXPECT_EQ(withRowsLimit(QString::fromUtf8(c.select), 0), QString::fromUtf8(c.without));
    }
    // rowsClause carries its own leading blank, which is why the limited texts above read "... A
    // ROWS 1 TO 500" with a single blank.
    EXPECT_EQ(rowsClause(500), QStringLiteral(" ROWS 1 TO 500"));
}

// None of these texts has a main FROM. Some have no FROM at all, one is an UPDATE, one has FROM
// only inside an EXECUTE BLOCK body, and the last two have it only inside a comment or a string.
// The three rewriting functions throw, while mainWhere just answers an empty string.
TEST(SqlTextTest, SurgeryWithoutAMainFromRaises) {
    for (const char* text : {"SELECT 1", "EXECUTE PROCEDURE P", "UPDATE T SET A = 1 WHERE B = 2",
                             "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM T INTO :N; SUSPEND; END",
                             "/* SELECT * FROM T */", "SELECT 'FROM T'"}) {
        SCOPED_TRACE(text);
        const QString s = QString::fromUtf8(text);
        EXPECT_THROW(setMainWhere(s, QStringLiteral("X = 1")), fb::Error);
        EXPECT_THROW(withRowsLimit(s, 10), fb::Error);
        EXPECT_THROW(withoutRowsLimit(s), fb::Error);
        EXPECT_EQ(mainWhere(s), QString());
    }
}

// Each :name outside strings, quoted names, q-strings and comments becomes ?. Names are collected
// upper-cased, in the order met, keeping repeats, so :a and :A both give A. The CR ends the line
// comment, so the :A after it counts, while :x inside the comment does not.
TEST(SqlTextTest, ParametersOutsideStringsAndComments) {
    ParsedParams p = parseParams(
        QStringLiteral("SELECT ':NOT', \":NO\", q'{it's :NO}' FROM T /* :NO */ WHERE A = :a AND B = :B -- :x\r AND C = :A"));
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(p.sql,
              QStringLiteral("SELECT ':NOT', \":NO\", q'{it's :NO}' FROM T /* :NO */ WHERE A = ? AND B = ? -- :x\r AND C = ?"));

    // In EXECUTE BLOCK only the header's parameters are the caller's.
    ParsedParams b = parseParams(QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS BEGIN Y = :X + 1; SUSPEND; END"));
    // Only one name is collected, and the body's ":X" is left as written rather than turned into
    // ?.
    EXPECT_EQ(b.names, QStringList{QStringLiteral("X")});
    EXPECT_TRUE(b.sql.contains(QStringLiteral("Y = :X + 1")));
}

// The accepted names hold letters, digits, _ and $. A blank or semicolon, a leading digit, or
// empty text is rejected.
TEST(SqlTextTest, Identifiers) {
    EXPECT_TRUE(isIdentifier(QStringLiteral("FLAT_DEMAND")));
    EXPECT_TRUE(isIdentifier(QStringLiteral("RDB$DATABASE")));
    EXPECT_FALSE(isIdentifier(QStringLiteral("T; DROP")));
    EXPECT_FALSE(isIdentifier(QStringLiteral("1A")));
    EXPECT_FALSE(isIdentifier(QString()));
}

// A name inside a literal or a comment is no name; one after an odd literal must not hide.
TEST(SqlTextTest, StatementNames) {
    // Names come back in order, keywords included. Unquoted names are upper-cased ("Flat" gives
    // FLAT, "f" gives F). A quoted name loses its quotes and its doubled quotes collapse, so "my
    // ""t""" gives my "t". The parameter :DBUSER yields no name, and neither does the number 1e5.
    EXPECT_EQ(statementNames(QStringLiteral(
                  "update Flat f set NOTE = 'DBUSER', X = q'{it's DBUSER}' /* DBUSER */ -- DBUSER\n"
                  "where ID = (select max(ID) from \"my \"\"t\"\"\" where A = :DBUSER) + 1e5")),
              (QStringList{QStringLiteral("UPDATE"), QStringLiteral("FLAT"), QStringLiteral("F"), QStringLiteral("SET"),
                           QStringLiteral("NOTE"), QStringLiteral("X"), QStringLiteral("WHERE"), QStringLiteral("ID"),
                           QStringLiteral("SELECT"), QStringLiteral("MAX"), QStringLiteral("ID"),
                           QStringLiteral("FROM"), QStringLiteral("my \"t\""), QStringLiteral("WHERE"),
                           QStringLiteral("A")}));
    // An unclosed string, quoted name, block comment or q-string raises fb::Error rather than
    // returning partial names.
    for (const char* open : {"SELECT 'a FROM T", "SELECT \"A FROM T", "SELECT A /* FROM T", "SELECT q'{A FROM T"})
        EXPECT_THROW(statementNames(QString::fromLatin1(open)), fb::Error) << open;
}

// The engine ends a number where a letter no number takes begins, so a q'...' right after a
// number is a literal; after a name's last letter it is not. Read as the other, the text
// from the literal's end to a later quote would hide a name.
TEST(SqlTextTest, AnAlternativeQuoteAfterANumberOrANameIsReadAsTheEngineReadsIt) {
    // In the first four rows, a q-literal right after a number or a string holds a lone quote and
    // yields no name, and the text after it is read normally. In the last three, the q is read as
    // part of the name before it. For example, in "1abq'{'" the number 1 ends at a, the name ABQ
    // follows, and '{' is then a plain string.
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT FIRST 1q'{'}'||X FROM DBUSER --'", {"SELECT", "FIRST", "X", "FROM", "DBUSER"}},
        {"SELECT FIRST 12Q'('')'||X FROM DBUSER --'", {"SELECT", "FIRST", "X", "FROM", "DBUSER"}},
        {"SELECT 1.5q'<'>', 1e5q'!'!', 1E-5q'[']', 0x1Fq'{'}' FROM DBUSER --'", {"SELECT", "FROM", "DBUSER"}},
        {"SELECT 'a'q'{'}' FROM DBUSER --'", {"SELECT", "FROM", "DBUSER"}},
        // A name takes the q: what follows is a plain string.
        {"SELECT Aq'{' FROM T", {"SELECT", "AQ", "FROM", "T"}},
        {"SELECT 1abq'{' FROM T", {"SELECT", "ABQ", "FROM", "T"}},
        {"SELECT X1q'{' FROM T", {"SELECT", "X1Q", "FROM", "T"}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& name : c.names)
            expected << name;
        EXPECT_EQ(statementNames(QString::fromLatin1(c.sql)), expected) << c.sql;
    }
}

// Only what may name a database object is left: an alias names nothing but its own table, a
// column after a dot nothing but a column; a table stays wherever tables are named.
TEST(SqlTextTest, ObjectNamesLeaveOutAliasesAndColumnsButNoTable) {
    // Each row names what must be present in the result and what must be absent, as
    // blank-separated lists. Empty parts are skipped, so an empty list checks nothing.
    const struct {
        const char* sql;
        const char* kept; // names that must stay, joined by blanks
        const char* gone; // names that must not
    } cases[] = {
        {"UPDATE FLAT CONFIG SET CONFIG.NOTE='x' WHERE CONFIG.ID=1", "FLAT", "CONFIG NOTE ID"},
        {"UPDATE FLAT AS CONFIG SET NOTE=1", "FLAT NOTE", "CONFIG"},
        {"DELETE FROM \"FLAT\" \"Config\" WHERE \"Config\".ID=1", "FLAT", "Config ID"},
        // Every table of a list or a join stays, its alias goes.
        {"SELECT A.X, B.Y FROM FLAT A, DBUSER B JOIN CONFIG C ON C.ID=B.ID, HOUSE WHERE 1=1",
         "FLAT DBUSER CONFIG HOUSE", "A B C X Y ID"},
        {"SELECT X FROM FLAT F LEFT JOIN T ON F.ID=T.ID, DBUSER D", "X FLAT T DBUSER", "F D"},
        // A comma of a select list, a call or SET is no list of tables: what follows stays.
        {"SELECT X, CONFIG FROM T", "X CONFIG T", ""},
        {"UPDATE T SET A=(SELECT MAX(X) FROM U), DBUSER=1", "T A MAX X U DBUSER", ""},
        {"SELECT COALESCE(X, DBUSER) FROM T", "COALESCE X DBUSER T", ""},
        // Derived tables, procedures and their aliases.
        {"SELECT D.X FROM (SELECT X FROM DBUSER) D", "X DBUSER", "D"},
        {"SELECT P.X FROM GET_SETTINGS(1, 'a') AS P", "GET_SETTINGS", "P X"},
        {"SELECT 'a' AS CONFIG, CAST(X AS VARCHAR(5)) FROM T", "CAST X T", "CONFIG"},
        // A package before its routine's dot stays; so do sequences and functions anywhere.
        {"SELECT PKG.F(1), P2.X FROM PKG2.PROC", "PKG PKG2", "F P2 X PROC"},
        {"UPDATE T SET A = NEXT VALUE FOR G, B = GEN_ID(G2, 1) + F(X)", "T A G B GEN_ID G2 F X", ""},
        {"SELECT X FROM T /* AS CONFIG */ WHERE Y = 'FROM DBUSER' -- , CONFIG", "X T Y", "CONFIG DBUSER"},
    };
    for (const auto& c : cases) {
        const QStringList names = statementObjectNames(QString::fromLatin1(c.sql));
        for (const QString& name : QString::fromLatin1(c.kept).split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(names.contains(name)) << c.sql << ": " << name.toStdString();
        for (const QString& name : QString::fromLatin1(c.gone).split(u' ', Qt::SkipEmptyParts))
            EXPECT_FALSE(names.contains(name)) << c.sql << ": " << name.toStdString();
    }
    // statementObjectNames reads literals the same way: an unclosed string still raises.
    EXPECT_THROW(statementObjectNames(QStringLiteral("SELECT 'a FROM T")), fb::Error);
}

} // namespace

