#include "support/Printers.h"

#include "firebird/SqlText.h"

#include <gtest/gtest.h>

using namespace fb::sqltext;

namespace {

struct WhereCase {
    const char* name;
    const char* select;
    const char* where; // the main WHERE read from it
    const char* replaced; // with the main WHERE set to "X = 1"
};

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
     "NAME = 'ORDER BY' -- where", "SELECT * FROM T /* WHERE no */ WHERE X = 1"},
    {"parameters and rows", "select * from T where ID = :ID rows 1 to 10", "ID = :ID", "select * from T WHERE X = 1 rows 1 to 10"},
    {"lower case and new lines", "select *\nfrom T\norder by ID", "", "select *\nfrom T WHERE X = 1 order by ID"},
};

TEST(SqlTextTest, MainWhereOfRealSelects) {
    for (const WhereCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mainWhere(QString::fromUtf8(c.select)), QString::fromUtf8(c.where));
        EXPECT_EQ(setMainWhere(QString::fromUtf8(c.select), QStringLiteral("X = 1")), QString::fromUtf8(c.replaced));
    }
}

TEST(SqlTextTest, EmptyConditionRemovesTheWhere) {
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T WHERE A = 1 ORDER BY B"), QString()),
              QStringLiteral("SELECT * FROM T ORDER BY B"));
    EXPECT_EQ(setMainWhere(QStringLiteral("SELECT * FROM T"), QString()), QStringLiteral("SELECT * FROM T"));
}

TEST(SqlTextTest, RowsLimitIsAddedAndRemovedAtTheEnd) {
    EXPECT_EQ(withRowsLimit(QStringLiteral("SELECT * FROM T ORDER BY A"), 500),
              QStringLiteral("SELECT * FROM T ORDER BY A ROWS 1 TO 500"));
    EXPECT_EQ(withRowsLimit(QStringLiteral("SELECT * FROM T ROWS 1 TO 10"), 500), QStringLiteral("SELECT * FROM T ROWS 1 TO 500"));
    EXPECT_EQ(withoutRowsLimit(QStringLiteral("SELECT * FROM T ROWS 1 TO 500")), QStringLiteral("SELECT * FROM T"));
    EXPECT_EQ(withRowsLimit(QStringLiteral("SELECT * FROM T ROWS 1 TO 500"), 0), QStringLiteral("SELECT * FROM T"));
    EXPECT_EQ(rowsClause(500), QStringLiteral(" ROWS 1 TO 500"));
}

TEST(SqlTextTest, ParametersOutsideStringsAndComments) {
    ParsedParams p = parseParams(QStringLiteral("SELECT ':NOT', \":NO\" FROM T /* :NO */ WHERE A = :a AND B = :B -- :x\n AND C = :A"));
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(p.sql, QStringLiteral("SELECT ':NOT', \":NO\" FROM T /* :NO */ WHERE A = ? AND B = ? -- :x\n AND C = ?"));

    // In EXECUTE BLOCK only the header's parameters are the caller's.
    ParsedParams b = parseParams(QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS BEGIN Y = :X + 1; SUSPEND; END"));
    EXPECT_EQ(b.names, QStringList{QStringLiteral("X")});
    EXPECT_TRUE(b.sql.contains(QStringLiteral("Y = :X + 1")));
}

TEST(SqlTextTest, Identifiers) {
    EXPECT_TRUE(isIdentifier(QStringLiteral("FLAT_DEMAND")));
    EXPECT_TRUE(isIdentifier(QStringLiteral("RDB$DATABASE")));
    EXPECT_FALSE(isIdentifier(QStringLiteral("T; DROP")));
    EXPECT_FALSE(isIdentifier(QStringLiteral("1A")));
    EXPECT_FALSE(isIdentifier(QString()));
}

} // namespace
