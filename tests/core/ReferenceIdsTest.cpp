#include "support/TestDatabase.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every name of ReferenceIds.h carries the row that inserts it as its comment; the value, the
// comment and the row of the demo database must agree, and no id may have two names in a
// namespace.
TEST(ReferenceIdsTest, EveryNameIsTheRowBesideIt) {
    QFile header(dvtest::sourceRoot() + QStringLiteral("/src/core/base/ReferenceIds.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(header.readAll()).split(QLatin1Char('\n'));

    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr(tdb.db());
    fb::Query q(tr, QStringLiteral("SELECT PARENT_ID, NPP, NAME FROM REFERENCE WHERE ID = :ID AND CITY_ID = :CITY"));

    static const QRegularExpression space(QStringLiteral("^namespace (\\w+) \\{"));
    static const QRegularExpression named(
        QStringLiteral("^constexpr int (\\w+) = (-?\\d+);\\s*// \\((-?\\d+), (\\d+), (-?\\d+), (\\d+), '([^']*)'\\)"));
    QString ns;
    QSet<QString> seen;
    int count = 0;
    for (const QString& line : lines) {
        if (const auto m = space.match(line); m.hasMatch())
            ns = m.captured(1);
        if (!line.startsWith(QLatin1String("constexpr ")))
            continue;
        // An id the server's books have and the demo's lack says so.
        if (line.endsWith(QLatin1String("// no row")))
            continue;
        const auto m = named.match(line);
        ASSERT_TRUE(m.hasMatch()) << "no row beside: " << line.toStdString();
        ++count;
        const QString name = ns + QStringLiteral("::") + m.captured(1);
        const QString value = m.captured(2);
        EXPECT_EQ(value, m.captured(3)) << name.toStdString();
        EXPECT_FALSE(seen.contains(ns + value)) << "a second name for " << value.toStdString() << ": "
                                                << name.toStdString();
        seen.insert(ns + value);

        q.setParam(QStringLiteral("ID"), m.captured(3).toInt());
        q.setParam(QStringLiteral("CITY"), m.captured(4).toInt());
        q.open();
        ASSERT_TRUE(q.next()) << "no row for " << name.toStdString();
        EXPECT_EQ(q.field(0).asInt(), m.captured(5).toInt()) << name.toStdString();
        EXPECT_EQ(q.field(1).asInt(), m.captured(6).toInt()) << name.toStdString();
        EXPECT_EQ(q.field(2).asString(), m.captured(7)) << name.toStdString();
        if (ns == QLatin1String("refkind"))
            EXPECT_EQ(q.field(0).asInt(), 0) << name.toStdString() << " is not a kind";
        q.close();
    }
    EXPECT_GT(count, 0);
}

} // namespace
