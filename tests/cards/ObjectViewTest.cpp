// The record of shown cards, on the demo agency's records.
#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "cards/ObjectView.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kIvanov;
// A second viewer id for the demo data; the cases below show kIvanov's flat to this viewer as "a
// colleague's object".
constexpr int kPetrova = 103;

// Each test gets a fresh copy of the demo database. RecordObjectView always writes through the
// fixture's tr, while scalar opens a new transaction for every read.
class ObjectViewTest : public ::testing::Test {
protected:
    // Runs the query in a new transaction and returns the first column of the first row, or an
    // invalid QVariant when the query yields no rows.
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    // Picks the lowest OBJECT_ID of the data class that matches the SQL condition pasted in as %2.
    // With no match the invalid QVariant converts to 0, which the ASSERT_NE checks in the test
    // catch.
    qint64 recordOf(int dataClass, const QString& condition) {
        return scalar(QStringLiteral("SELECT FIRST 1 OBJECT_ID FROM OBJECT WHERE DATA_CLASS = %1 AND %2 "
                                     "ORDER BY OBJECT_ID")
                          .arg(dataClass)
                          .arg(condition))
            .toLongLong();
    }
    // Total rows in OBJECT_VIEW; the loop compares it before and after each call to learn how many
    // rows that one call added.
    int views() { return scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_VIEW")).toInt(); }

    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr{tdb.db()};
};

TEST_F(ObjectViewTest, WritesOneRowPerShowingToSomebodyElse) {
    // The first flat (class 3) whose AGENT_ID is 102; the cases show it to kIvanov expecting no
    // row and to kPetrova expecting one.
    const qint64 ivanovsFlat = recordOf(3, QStringLiteral("AGENT_ID = 102"));
    // A flat of agency 2 with PUBLISH_MLS set, used after the loop for the MLS and the copied
    // owner columns.
    const qint64 otherAgencysFlat = recordOf(3, QStringLiteral("AGENCY_ID = 2 AND PUBLISH_MLS = 1"));
    const qint64 advert = recordOf(23, QStringLiteral("1 = 1"));
    // Any contact; viewing a class 11 record is expected to add nothing, so its id is not
    // asserted.
    const qint64 contact = scalar(QStringLiteral("SELECT FIRST 1 ID FROM CONTACT")).toLongLong();
    ASSERT_NE(ivanovsFlat, 0);
    ASSERT_NE(otherAgencysFlat, 0);
    ASSERT_NE(advert, 0);

    // added is how many OBJECT_VIEW rows one call must add: 0 for the viewer's own flat and for a
    // client, 1 for a colleague's flat and 1 again on the repeat, so repeated showings are not
    // merged into one row.
    const struct {
        const char* name;
        DataClass dataClass;
        qint64 id;
        int viewer;
        int added;
    } cases[] = {
        {"his own object", 3, ivanovsFlat, kIvanov, 0},
        {"a colleague's object", 3, ivanovsFlat, kPetrova, 1},
        {"the same again", 3, ivanovsFlat, kPetrova, 1},
        {"a client", 11, contact, kPetrova, 0},
        {"a private advert", 23, advert, kIvanov, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = views();
        // The other arguments stay fixed at 1, 0 and 1; only the class, the record and the viewer
        // vary between cases.
        RecordObjectView(tr, c.dataClass, 1, c.id, 0, c.viewer, 1);
        EXPECT_EQ(views() - before, c.added);
    }

    // From the auto-match window, on a multi-listing object of the other agency.
    RecordObjectView(tr, 3, 1, otherAgencysFlat, 11, kPetrova, 2);
    fb::Transaction read(tdb.db());
    // Reads the newest OBJECT_VIEW row joined to its object, so the owner columns copied into the
    // row can be compared with the object's own AGENCY_ID, FILIAL_ID and AGENT_ID.
    fb::Query q(read, QStringLiteral("SELECT v.*, o.AGENCY_ID AS O_AGENCY, o.FILIAL_ID AS O_FILIAL, "
                                     "o.AGENT_ID AS O_AGENT FROM OBJECT_VIEW v JOIN OBJECT o ON "
                                     "o.DATA_CLASS = v.DATA_CLASS AND o.OBJECT_ID = v.OBJECT_ID "
                                     "ORDER BY v.ID DESC ROWS 1"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.field(QStringLiteral("ID")).asInt64(), 0);
    EXPECT_EQ(q.field(QStringLiteral("DATA_CLASS")).asInt(), 3);
    EXPECT_EQ(q.field(QStringLiteral("OBJECT_ID")).asInt64(), otherAgencysFlat);
    // AGENCY_ID and FILIAL_ID come from the call's arguments 1 and 11, while OBJECT_AGENCY_ID is
    // the listed flat's own agency, 2.
    EXPECT_EQ(q.field(QStringLiteral("AGENCY_ID")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("FILIAL_ID")).asInt(), 11);
    EXPECT_EQ(q.field(QStringLiteral("AGENT_ID")).asInt(), kPetrova);
    EXPECT_EQ(q.field(QStringLiteral("OBJECT_AGENCY_ID")).asInt(), 2);
    EXPECT_EQ(q.field(QStringLiteral("OBJECT_AGENCY_ID")).asInt(), q.field(QStringLiteral("O_AGENCY")).asInt());
    EXPECT_EQ(q.field(QStringLiteral("OBJECT_FILIAL_ID")).asInt(), q.field(QStringLiteral("O_FILIAL")).asInt());
    EXPECT_EQ(q.field(QStringLiteral("OBJECT_AGENT_ID")).asInt(), q.field(QStringLiteral("O_AGENT")).asInt());
    // The call's last argument, 2, is expected in both VIEW_SOURCE and VIEW_INTERFACE; MLS is 1
    // here, and the flat was picked with PUBLISH_MLS = 1.
    EXPECT_EQ(q.field(QStringLiteral("VIEW_SOURCE")).asInt(), 2);
    EXPECT_EQ(q.field(QStringLiteral("VIEW_INTERFACE")).asInt(), 2);
    EXPECT_EQ(q.field(QStringLiteral("MLS")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("LOCAL_CHANGE_TYPE")).asInt(), 1);
    EXPECT_FALSE(q.field(QStringLiteral("EDIT_DT")).isNull());
}

} // namespace
