// The start-up reminders on the demo agency with a fixed "today": the stale-listing check and the
// rent and contract end notices, with IVANOV logged in.
#include "support/DemoIds.h"
#include "EditingFixture.h"

#include "core/base/DataClasses.h"
#include "core/ui/FormManager.h"
#include "editing/phones/CheckExposition.h"
#include "editing/phones/CheckObjectNotice.h"
#include "editing/phones/ReminderClock.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace edtest;

namespace {

// A fixed "today" that SetUp gives the reminders' clock, so day counts do not depend on when the
// tests run.
const QDate kToday(2024, 4, 1);

// IVANOV's own records of the demo, one per kind used here.
using dvtest::demo::kCommerce;
// kFlatDemand and kHouse are IVANOV's flat demand and house, and kLand is IVANOV's land record.
constexpr qint64 kFlatDemand = 1020000109;
constexpr qint64 kHouse = 1020000110;
using dvtest::demo::kGarage;
constexpr qint64 kLand = 1020000114;

class RemindersTest : public EditingTest {
protected:
    // The factories allow every edit and record each editor opening as class/id instead of
    // building a form, so double clicks can be checked through opened.
    void SetUp() override {
        EditingTest::SetUp();
        SetRemindersClock([] { return kToday; });
        TFormFactories f;
        f.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        f.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64,
                                  qint64 id) -> TEditFormBase* {
            opened << QStringLiteral("%1/%2").arg(dc).arg(id);
            return nullptr;
        };
        SetFormFactories(f);
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The manager goes first. The clock hook is then emptied and both settings are reset, so
        // the next test starts plain.
        manager.reset();
        SetRemindersClock({});
        AgencySettings() = TAgencySettings();
        UserSettings() = TUserSettings();
        EditingTest::TearDown();
    }

    // Every offer and demand of the demo edited two days ago: nothing is stale.
    void freshenAll() {
        // Data classes 1 to 10 cover every table of offers and demands that the check reads.
        for (DataClass dc = 1; dc <= 10; ++dc)
            Sql(QStringLiteral("UPDATE %1 SET EDIT_DT='%2'").arg(DataClassToTableName(dc), stamp(2)));
    }
    // Returns noon on the day the given number of days before kToday, in the form the SQL literal
    // takes.
    static QString stamp(int daysAgo) {
        return kToday.addDays(-daysAgo).toString(u"yyyy-MM-dd") + " 12:00:00";
    }
    static QString day(int daysAhead) { return kToday.addDays(daysAhead).toString(u"yyyy-MM-dd"); }
    // Gives the data class of an id used with notices: 3 for the flats, 5 for the house, 1 for
    // commerce, 7 for the garage and 9 for the rest.
    static DataClass dataClassOf(qint64 id) {
        return id == kFlat1 || id == kFlat2 ? 3
               : id == kHouse               ? 5
               : id == kCommerce            ? 1
               : id == kGarage              ? 7
                                            : 9;
    }
    // UPDATE OR INSERT matching class, object and type keeps one rent notice per object, so
    // calling it twice adds no second row.
    void addRentNotice(qint64 id, int daysAhead) {
        Sql(QStringLiteral(
                "UPDATE OR INSERT INTO OBJECT_NOTICE (DATA_CLASS, OBJECT_ID, NOTICE_TYPE, EVENT_DT) VALUES "
                "(%1, %2, 1, '%3') MATCHING (DATA_CLASS, OBJECT_ID, NOTICE_TYPE)")
                .arg(dataClassOf(id))
                .arg(id)
                .arg(day(daysAhead)));
    }
    // ACTIVE_NOT is 1 only when neither sale nor rent is active, so passing 0 for both archives
    // the record.
    void setRecord(DataClass dc, qint64 id, int daysAgo, int sale, int rent, int agent = kIvanov) {
        Sql(QStringLiteral(
                "UPDATE %1 SET EDIT_DT='%2', ACTIVE_SALE=%3, ACTIVE_RENT=%4, ACTIVE_NOT=%5, AGENT_ID=%6 "
                "WHERE ID=%7")
                .arg(DataClassToTableName(dc), stamp(daysAgo))
                .arg(sale)
                .arg(rent)
                .arg(sale || rent ? 0 : 1)
                .arg(agent)
                .arg(id));
    }
    // The entries are sorted as class/id strings, so the comparison ignores the order in which the
    // form loaded them.
    static QStringList listed(const TfmCheckExposition& form) {
        QStringList out;
        for (int i = 0; i < form.Count(); ++i)
            out << QStringLiteral("%1/%2").arg(form.ItemDataClass(i)).arg(form.ItemId(i));
        out.sort();
        return out;
    }
    QString userSwitch() {
        // Reads IVANOV's stored start-up switch; an empty string means no row has been written.
        return Scalar(QStringLiteral(
                          "SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=%1 AND SECTION='SHOW_MESSAGE' "
                          "AND PARAM='CHECK_EXPOSITION'")
                          .arg(kIvanov))
            .toString();
    }
    QString notices() {
        QStringList rows;
        // Uses a transaction of its own on the test database, so it sees committed rows rather
        // than those of any form.
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT DATA_CLASS, OBJECT_ID, NOTICE_TYPE FROM OBJECT_NOTICE "
                                       "ORDER BY DATA_CLASS, OBJECT_ID, NOTICE_TYPE"));
        q.open();
        while (q.next())
            rows << QStringLiteral("%1/%2:%3")
                        .arg(q.field(0).asInt())
                        .arg(q.field(1).asInt64())
                        .arg(q.field(2).asInt());
        // Rows come out as class/id:type joined by spaces, so counting ':' counts the rows.
        return rows.join(' ');
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    QStringList opened;
    TScopedFormFactories scopedFormFactories;
};

} // namespace

// Each case starts from nothing stale, dates one record and expects it alone listed, or nothing.
TEST_F(RemindersTest, TheCheckListsTheUsersOwnRecordsWhosePeriodHasPassed) {
    // The defaults seen here are 90 days for flats and their demands, 180 for commerce and 120 for
    // land. With sale and rent both active, a record is listed when either period has passed, as
    // 40 days against a rent period of 30 shows.
    const struct {
        const char* name;
        DataClass dc;
        qint64 id;
        int daysAgo, sale, rent;
        // Agency overrides of the periods, keyed as FLAT_SALE or FLAT_RENT; an empty map means the
        // defaults apply.
        QMap<QString, int> periods;
        int agent;
        bool listed;
    } cases[] = {
        {"flat for sale past the default 90 days", 3, kFlat1, 91, 1, 0, {}, kIvanov, true},
        {"flat for sale within 90 days", 3, kFlat1, 89, 1, 0, {}, kIvanov, false},
        {"flat for sale past the agency's 30 days", 3, kFlat1, 31, 1, 0, {{"FLAT_SALE", 30}}, kIvanov, true},
        {"sale and rent: only the rent period passed",
         3,
         kFlat1,
         40,
         1,
         1,
         {{"FLAT_RENT", 30}},
         kIvanov,
         true},
        {"sale and rent: neither passed", 3, kFlat1, 40, 1, 1, {{"FLAT_SALE", 60}}, kIvanov, false},
        {"flat demand, even kind", 4, kFlatDemand, 95, 1, 0, {}, kIvanov, true},
        {"commerce within its default 180 days", 1, kCommerce, 179, 1, 0, {}, kIvanov, false},
        {"commerce past 180 days", 1, kCommerce, 181, 0, 1, {}, kIvanov, true},
        {"land within its default 120 days", 9, kLand, 119, 1, 0, {}, kIvanov, false},
        {"land past 120 days", 9, kLand, 121, 1, 0, {}, kIvanov, true},
        {"another agent's flat", 3, kFlat1, 400, 1, 1, {}, kPetrova, false},
        {"an archived flat", 3, kFlat1, 400, 0, 0, {}, kIvanov, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshenAll();
        // Only this record is dated back; freshenAll made every other record two days old.
        setRecord(c.dc, c.id, c.daysAgo, c.sale, c.rent, c.agent);
        AgencySettings().ExpositionDays = c.periods;
        TfmCheckExposition form(nullptr);
        EXPECT_FALSE(form.LoadFailed());
        EXPECT_EQ(listed(form),
                  c.listed ? QStringList{QStringLiteral("%1/%2").arg(c.dc).arg(c.id)} : QStringList{});
        // Puts the record back as IVANOV's active sale of two days ago, undoing any agent or
        // archive change before the next case.
        setRecord(c.dc, c.id, 2, 1, 0, kIvanov);
    }
    // An id beyond 32 bits comes back whole.
    freshenAll();
    // 50020000108 is above 2^32 = 4294967296, so a 32-bit read could not hold it.
    const qint64 big = 50020000108;
    Sql(QStringLiteral("UPDATE FLAT SET ID=%1 WHERE ID=%2").arg(big).arg(kFlat1));
    setRecord(3, big, 91, 1, 0);
    TfmCheckExposition form(nullptr);
    EXPECT_EQ(listed(form), QStringList{QStringLiteral("3/%1").arg(big)});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// Confirm, take off and skip, one record each: only the first two change, and the last step
// closes the window.
TEST_F(RemindersTest, TheWalkConfirmsTakesOffAndSkipsUntilTheLastClosesIt) {
    freshenAll();
    // Three stale records: the flat and the flat demand for sale, 100 days old, and the house for
    // rent, 200 days old.
    setRecord(3, kFlat1, 100, 1, 0);
    setRecord(4, kFlatDemand, 100, 1, 0);
    setRecord(5, kHouse, 200, 0, 1);
    // The agency shows its records' clients.
    Sql(QStringLiteral(
        "INSERT INTO CONFIG_AGENCY (ID, AGENCY_ID, SECTION, PARAM, VAL) VALUES (990, 1, 'SECURITY', "
        "'SHOW_OBJECT_CONTACT', 'True')"));
    TfmCheckExposition form(nullptr);
    ASSERT_EQ(form.Count(), 3);
    // Started from the menu rather than at start-up, so the don't-ask-again box stays hidden.
    form.Start(false);
    EXPECT_FALSE(form.ckNotAgain->isVisibleTo(&form));
    // One second back, so that a stamp written during the walk cannot compare as earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QMap<qint64, QString> done;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.laCount->text(), QStringLiteral("Объект/заявка %1 из 3").arg(i + 1));
        const int dc = form.ItemDataClass(i);
        const qint64 id = form.ItemId(i);
        // Odd data classes are offers and even ones are demands, which picks the deactivate
        // caption.
        EXPECT_EQ(form.btDeactivate->text(),
                  dc % 2 ? QStringLiteral("Снять предложение") : QStringLiteral("Снять заявку"));
        EXPECT_TRUE(form.laEditDt->text().startsWith(QStringLiteral("Дата последнего редактирования: ")))
            << form.laEditDt->text().toStdString();
        EXPECT_FALSE(form.laObjectNote->text().isEmpty());
        if (id == kFlat1) {
            // The demo's flat has its client; the double click opens the record.
            EXPECT_TRUE(form.laContact->text().startsWith(QStringLiteral("Клиент: ")));
            QTest::mouseDClick(form.laObjectNote, Qt::LeftButton);
            EXPECT_EQ(opened, QStringList{QStringLiteral("3/%1").arg(kFlat1)});
        }
        const char* step[] = {"confirm", "deactivate", "skip"};
        // Step i applies to the i-th listed record, whatever its kind, and the map keeps which
        // record got which step.
        done[id] = QString::fromLatin1(step[i]);
        if (i == 0)
            form.btConfirm->click();
        else if (i == 1)
            form.btDeactivate->click();
        else
            form.btSkip->click();
        // Only the third and last step ends the dialog, with Accepted.
        EXPECT_EQ(form.result(), i == 2 ? QDialog::Accepted : 0);
    }
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        SCOPED_TRACE(it.value().toStdString());
        // The form's order is not fixed, so the class is worked out from the id.
        const DataClass dc = it.key() == kFlat1 ? 3 : it.key() == kFlatDemand ? 4 : 5;
        fb::Transaction tr(tdb.db());
        fb::Query q(
            tr, QStringLiteral("SELECT EDIT_DT, EDIT_AGENT_ID, LOCAL_CHANGE_TYPE, ACTIVE_SALE, ACTIVE_RENT, "
                               "ACTIVE_NOT, DEACTIVATE_DT FROM %1 WHERE ID=%2")
                    .arg(DataClassToTableName(dc))
                    .arg(it.key()));
        q.open();
        ASSERT_TRUE(q.next());
        // The skipped record keeps its old edit time and stays active.
        if (it.value() == "skip") {
            EXPECT_LT(q.field(0).asDateTime(), before);
            EXPECT_EQ(q.field(5).asInt(), 0);
            continue;
        }
        // A confirmed or taken-off record is stamped now by IVANOV and marked changed with
        // LOCAL_CHANGE_TYPE 2. Taking off also clears sale and rent, sets ACTIVE_NOT and fills
        // DEACTIVATE_DT.
        EXPECT_GE(q.field(0).asDateTime(), before);
        EXPECT_EQ(q.field(1).asInt(), kIvanov);
        EXPECT_EQ(q.field(2).asInt(), 2);
        const bool off = it.value() == "deactivate";
        EXPECT_EQ(q.field(3).asInt() + q.field(4).asInt() == 0, off);
        EXPECT_EQ(q.field(5).asInt(), off ? 1 : 0);
        EXPECT_EQ(q.field(6).isNull(), !off);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(RemindersTest, CancelLeavesTheRemainingRecordsUntouched) {
    freshenAll();
    setRecord(3, kFlat1, 100, 1, 0);
    setRecord(9, kLand, 200, 1, 0);
    TfmCheckExposition form(nullptr);
    ASSERT_EQ(form.Count(), 2);
    form.Start(false);
    const qint64 first = form.ItemId(0);
    // The first record is confirmed, then Cancel rejects the dialog before the second is reached.
    form.btConfirm->click();
    form.btCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Exactly one of the two records is marked changed, and it is the first.
    EXPECT_EQ(Count(QStringLiteral(
                        "SELECT COUNT(*) FROM V_CHECK_OBJECT WHERE LOCAL_CHANGE_TYPE=2 AND ID IN (%1, %2)")
                        .arg(kFlat1)
                        .arg(kLand)),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM V_CHECK_OBJECT WHERE LOCAL_CHANGE_TYPE=2 AND ID=%1")
                        .arg(first)),
              1);
    // The switch is the start-up's alone.
    EXPECT_EQ(userSwitch(), QString());
}

// At start-up the check box asks, and every way of closing stores the answer; from the menu the
// check has no check box and leaves the switch alone. With nothing stale no window comes.
TEST_F(RemindersTest, OnlyTheStartUpsCheckAsksAndStoresWhetherToRunAgain) {
    freshenAll();
    bool shown = false;
    // WhenModalShows runs the handler once the modal form shows. With nothing stale, neither call
    // opens the form.
    auto watch = WhenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) {
        shown = true;
        form->reject();
    });
    ShowCheckExposition(nullptr, true);
    ShowCheckExposition(nullptr, false);
    EXPECT_FALSE(shown);
    watch.reset();

    // From here on, one stale flat makes the window appear.
    setRecord(3, kFlat1, 100, 1, 0);
    bool asked = false;
    watch = WhenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) {
        asked = form->ckNotAgain->isVisible();
        // Ticked and then closed by the title bar, the start-up check stores False, and
        // UserSettings follows.
        form->ckNotAgain->setChecked(true);
        form->close();
    });
    ShowCheckExposition(nullptr, true);
    EXPECT_TRUE(asked);
    EXPECT_EQ(userSwitch(), QStringLiteral("False"));
    EXPECT_FALSE(UserSettings().ShowCheckExposition);

    asked = true;
    watch = WhenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) {
        asked = form->ckNotAgain->isVisible();
        form->btSkip->click();
    });
    // From the menu the box is hidden, and skipping to the end leaves the stored False as it was.
    ShowCheckExposition(nullptr, false);
    EXPECT_FALSE(asked);
    EXPECT_EQ(userSwitch(), QStringLiteral("False"));
    EXPECT_FALSE(UserSettings().ShowCheckExposition);

    // Left unticked at start-up, the switch stays on.
    watch = WhenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) { form->btCancel->click(); });
    ShowCheckExposition(nullptr, true);
    EXPECT_EQ(userSwitch(), QStringLiteral("True"));
    EXPECT_TRUE(UserSettings().ShowCheckExposition);
}

TEST_F(RemindersTest, AFailingLoadShowsTheErrorBoxAndNoWindow) {
    setRecord(3, kFlat1, 100, 1, 0);
    // Both note procedures now raise E_NO_ID_USER, so the check and the rent notices fail while
    // loading their notes.
    Sql(QStringLiteral(
        "ALTER PROCEDURE GET_FLAT_NOTE (AID BIGINT, ADBUSER_ID INTEGER) RETURNS (NOTE_STR VARCHAR(1000)) "
        "AS BEGIN EXCEPTION E_NO_ID_USER; SUSPEND; END"));
    // Setting the rent end ten days ahead puts a rent notice for the flat into OBJECT_NOTICE, as
    // the last check shows.
    Sql(QStringLiteral("UPDATE FLAT SET RENT_UNTIL_DT='%1' WHERE ID=%2").arg(day(10)).arg(kFlat1));
    Sql(QStringLiteral(
        "ALTER PROCEDURE GET_OBJECT_NOTE (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT, ADBUSER_ID INTEGER) "
        "RETURNS (NOTE_STR VARCHAR(1000)) AS BEGIN EXCEPTION E_NO_ID_USER; SUSPEND; END"));
    bool shown = false;
    auto watch = WhenModalShows<QDialog>([&](QDialog* form) {
        shown = true;
        form->reject();
    });
    ShowCheckExposition(nullptr, true);
    ShowRentEndNotices(nullptr);
    EXPECT_FALSE(shown);
    // Each call shows one error box, and no modal window opens.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("E_NO_ID_USER"))) << errorLog().toStdString();
    // Nothing was shown, so nothing is forgotten.
    EXPECT_EQ(notices(), QStringLiteral("3/%1:1").arg(kFlat1));
}

// Rent notices of IVANOV's active objects due within a month, also past ones; not those of the
// next month, another agent's or an archived object's, which also stay in the table.
TEST_F(RemindersTest, NoticesDueWithinAMonthOfTheUsersActiveObjectsAreShown) {
    setRecord(9, kLand, 2, 0, 0); // archived
    // Within a month are the flat at +20 and the house at -5. The garage at +40 is too late,
    // kFlat2 is another agent's, and the land is archived.
    const struct {
        DataClass dc;
        qint64 id;
        int daysAhead;
    } rows[] = {{3, kFlat1, 20}, {5, kHouse, -5}, {7, kGarage, 40}, {3, kFlat2, 10}, {9, kLand, 10}};
    for (const auto& r : rows)
        Sql(QStringLiteral("UPDATE %1 SET RENT_UNTIL_DT='%2' WHERE ID=%3")
                .arg(DataClassToTableName(r.dc), day(r.daysAhead))
                .arg(r.id));
    const QString all = notices();
    // Each date update added one notice row, five in all.
    ASSERT_EQ(all.count(':'), 5) << all.toStdString();

    // A rent-end window with its title, date prefix and message lead, built directly so that no
    // modal loop runs.
    TfmCheckObjectNotice form(nullptr, ntRentEnd, QStringLiteral("Уведомление об окончании срока аренды"), 0,
                              QStringLiteral("В аренде до "), QStringLiteral("Внимание!!!"));
    ASSERT_FALSE(form.LoadFailed());
    QSet<qint64> shown;
    for (int i = 0; i < form.Count(); ++i)
        shown << form.ItemObjectId(i);
    EXPECT_EQ(shown, (QSet<qint64>{kFlat1, kHouse}));
    // Loading alone deletes nothing.
    EXPECT_EQ(notices(), all);

    // Showing deletes the first notice and Next deletes the second; at the last item Next is
    // disabled.
    form.show();
    form.btNext->click();
    EXPECT_FALSE(form.btNext->isEnabled());
    form.btClose->click();
    EXPECT_EQ(notices(), QStringLiteral("3/%1:1 7/%2:1 9/%3:1").arg(kFlat2).arg(kGarage).arg(kLand));
}

// Of three notices: the first is deleted as the window shows it, each further one as "Следующий"
// reaches it, none by "Предыдущий"; closing early keeps the rest. A failed delete shows the error
// box and the window stays.
TEST_F(RemindersTest, EachNoticeIsDeletedWhenFirstShownGoingForward) {
    for (const auto& [dc, id] : {std::pair<DataClass, qint64>{3, kFlat1}, {5, kHouse}, {1, kCommerce}})
        Sql(QStringLiteral("UPDATE %1 SET RENT_UNTIL_DT='%2' WHERE ID=%3")
                .arg(DataClassToTableName(dc), day(7))
                .arg(id));
    // Builds a fresh rent-end window each time, loading whatever notices remain.
    const auto open = [] {
        return std::make_unique<TfmCheckObjectNotice>(nullptr, ntRentEnd, QStringLiteral("Аренда"), 0,
                                                      QStringLiteral("В аренде до "),
                                                      QStringLiteral("Внимание!!!"));
    };
    {
        auto form = open();
        ASSERT_EQ(form->Count(), 3);
        form->show();
        EXPECT_EQ(form->laCount->text(), QStringLiteral("Объект 1 из 3"));
        EXPECT_EQ(form->laRentUntilDt->text(),
                  QStringLiteral("В аренде до ") + kToday.addDays(7).toString(u"dd.MM.yyyy"));
        EXPECT_FALSE(form->btPrior->isEnabled());
        EXPECT_TRUE(form->btNext->isEnabled());
        // Escape closes the window after only the first notice was shown, so two notices stay.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(notices().count(':'), 2);

    auto form = open();
    ASSERT_EQ(form->Count(), 2);
    form->show();
    // Showing the second window deletes its first notice at once.
    EXPECT_EQ(notices().count(':'), 1);
    form->btNext->click();
    EXPECT_EQ(notices(), QString());
    // Back to a notice that came again meanwhile: it stays.
    const qint64 first = form->ItemObjectId(0), second = form->ItemObjectId(1);
    // addRentNotice puts the first object's row back. Prior then moves to index 0 and deletes
    // nothing.
    addRentNotice(first, 7);
    form->btPrior->click();
    EXPECT_EQ(form->Index(), 0);
    EXPECT_FALSE(form->btPrior->isEnabled());
    EXPECT_TRUE(form->btNext->isEnabled());
    EXPECT_EQ(notices(), QStringLiteral("%1/%2:1").arg(dataClassOf(first)).arg(first));
    // A double click on the note opens the object's editor through the recording factory.
    QTest::mouseDClick(form->laObjectNote, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1/%2").arg(dataClassOf(first)).arg(first)});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // Forward again to a notice whose delete fails: the error box, and the window stays.
    addRentNotice(second, 7);
    // A trigger that raises on every delete from OBJECT_NOTICE makes the next deletion fail.
    Sql(QStringLiteral(
        "CREATE TRIGGER TEST_NO_NOTICE_DELETE FOR OBJECT_NOTICE BEFORE DELETE AS BEGIN EXCEPTION "
        "E_NO_ID_USER; END"));
    form->btNext->click();
    EXPECT_EQ(boxes.size(), 1);
    // Next still moved to index 1, even though its delete failed.
    EXPECT_EQ(form->Index(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(notices().count(':'), 2);
}

// Dates an exchange stored as the zero date-time (30.12.1899) are none: held with their notice
// rows, they raise no notice of either kind, while a real date beside them does.
TEST_F(RemindersTest, ADateHeldAsTheZeroDateTimeRaisesNoNotice) {
    // The flat's rent and contract ends both hold the zero date-time, while the house's rent ends
    // three days ahead.
    Sql(QStringLiteral("UPDATE FLAT SET RENT_UNTIL_DT='1899-12-30', AGREEMENT_FINISH_DT='1899-12-30' WHERE ID=%1")
            .arg(kFlat1));
    Sql(QStringLiteral("UPDATE HOUSE SET RENT_UNTIL_DT='%1' WHERE ID=%2").arg(day(3)).arg(kHouse));
    // There are three notice rows, the flat's two and the house's one, so rows exist even for the
    // zero date.
    ASSERT_EQ(notices().count(':'), 3) << notices().toStdString();
    const struct {
        int type;
        QList<qint64> shown;
    } kinds[] = {{ntRentEnd, {kHouse}}, {ntAgreementEnd, {}}};
    for (const auto& k : kinds) {
        TfmCheckObjectNotice form(nullptr, k.type, QStringLiteral("Уведомление"), 0, QStringLiteral("До "),
                                  QStringLiteral("Внимание!!!"));
        ASSERT_FALSE(form.LoadFailed());
        QList<qint64> shown;
        for (int i = 0; i < form.Count(); ++i)
            shown << form.ItemObjectId(i);
        // Only the house's real date is listed, and the contract kind lists nothing.
        EXPECT_EQ(shown, k.shown) << k.type;
    }
}

// One object with both dates: each kind has its own window with its own texts, and each deletes
// only its own notice.
TEST_F(RemindersTest, RentAndContractEndsOfOneObjectComeInWindowsOfTheirOwn) {
    // The rent ends in three days and the contract in nine, giving one notice of type 1 and one of
    // type 2.
    Sql(QStringLiteral("UPDATE FLAT SET RENT_UNTIL_DT='%1', AGREEMENT_FINISH_DT='%2' WHERE ID=%3")
            .arg(day(3), day(9))
            .arg(kFlat1));
    QStringList seen;
    auto watch = std::make_unique<QTimer>();
    // Every 10 ms the timer looks for an open notice window, records its texts and the notice
    // rows, and then closes it, so that each Show call returns.
    QObject::connect(watch.get(), &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<TfmCheckObjectNotice*>(QApplication::activeModalWidget())) {
            seen << w->windowTitle() + " | " + w->laMessage->text() + " | " + w->laRentUntilDt->text() +
                        " | " + w->laCount->text();
            // Recorded while the window is open, after its notice was deleted on showing.
            seen << notices();
            w->btClose->click();
        }
    });
    watch->start(10);
    ShowRentEndNotices(nullptr);
    ShowAgreementEndNotices(nullptr);
    ShowRentEndNotices(nullptr); // nothing left: no window
    const QString flat = QString::number(kFlat1);
    // The rent window sees only the contract notice left, and the contract window then sees none.
    EXPECT_EQ(seen, (QStringList{
                        "Уведомление об окончании срока аренды | Внимание!!! Заканчивается срок аренды по "
                        "объекту: | В аренде до " +
                            kToday.addDays(3).toString(u"dd.MM.yyyy") + " | Объект 1 из 1",
                        "3/" + flat + ":2",
                        "Уведомление об окончании срока действия договора | Внимание!!! Заканчивается срок "
                        "действия договора по объекту: | Срок действия договора до " +
                            kToday.addDays(9).toString(u"dd.MM.yyyy") + " | Объект 1 из 1",
                        QString()}));
}
