// The building-scheme window on a copy of the demo agency, opened through the window manager as
// the flat card opens it, logged in as IVANOV; the parameters dialog answered by the test.
#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/ui/FormManager.h"
#include "exchange/excel/ExcelApp.h"
#include "exchange/schemes/BuildingSchemeForms.h"
#include "exchange/schemes/BuildingSchemeViews.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using dvtest::demo::kIvanov;
constexpr int kPetrova = 103;

void processEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// "Приреченск, Ленина, 10" of the demo's city and street.
TBuildingAddress Address() {
    return MakeBuildingAddress(54, 0, 5401, 0, QStringLiteral("Приреченск"), 540131, QStringLiteral("Ленина"),
                               10, QString());
}

// The step runs on the dialog as soon as it shows; it closes it.
void onParamsDialog(std::function<void(TfmEditBuildingScheme*)> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto* dialog = qobject_cast<TfmEditBuildingScheme*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start(10);
}

void clickButton(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

class BuildingSchemeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kIvanov;
        ASSERT_TRUE(dm.LoadCurrentUser(kIvanov));
        ASSERT_TRUE(dm.LoadUserConfig());
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        });
        TExcelEnvironment excel;
        excel.Folder = dir.path() + QStringLiteral("/Книги");
        excel.Opener = [this](const QUrl& url) {
            workbooks << url.toLocalFile();
            return true;
        };
        SetExcelEnvironment(std::move(excel));

        // Flats of the own agency open as the window manager decides: edit windows and cards
        // are recorded.
        TFormFactories f;
        f.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64,
                                  qint64 id) -> TEditFormBase* {
            opened << QStringLiteral("edit %1/%2").arg(dc).arg(id);
            return nullptr;
        };
        f.CreateCardForm = [this](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
            opened << QStringLiteral("card %1/%2").arg(dc).arg(id);
            return nullptr;
        };
        f.ObjectAllowEdit = [this](fb::Transaction&, DataClass, int, qint64) { return allowEdit; };
        SetFormFactories(f);
        RegisterBuildingSchemeWindow();
        main.resize(800, 600);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        for (TDVForm* form : manager ? manager->Forms() : QList<TDVForm*>())
            if (auto* w = qobject_cast<TfmViewBuildingScheme*>(form))
                w->Controller().Scheme().AGENT_ID = 0; // leave without saving
        if (manager)
            manager->CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.reset();
        SetExcelEnvironment({});
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        ProgramSettings() = TProgramSettings();
        SetErrorLogFolder(QString());
    }

    void Sql(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::ScriptRunner(tr).run(sql);
        if (tr.isActive())
            tr.commit();
    }
    QString Rows(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.field(i).isNull() ? QStringLiteral("null") : q.field(i).asString());
            rows << values.join(u'|');
        }
        return rows.join(u'\n');
    }
    // A flat offer of the demo agency at the address.
    void AddFlat(qint64 id, int number, int floor, bool onSale = true, int status = 0, int agency = 1) {
        Sql(QStringLiteral(
                "INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, REGION_ID, SUBREGION_ID, CITY_ID, "
                "LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, FLAT_NUM, "
                "OBJECT_FLOOR, BUILDING_FLOOR, ROOM_COUNT, SQUARE_HOUSE, SQUARE_LIVING, "
                "SQUARE_KITCHEN, PRICE_FULL, PRICE_CURRENCY_ID, STATUS_ID, ACTIVE_SALE, "
                "WINDOW_TO_SOUTH, WINDOW_TO_EAST, REG_DT) VALUES (%1, %2, %3, 54, 0, 5401, 0, "
                "'Приреченск', 540131, 'Ленина', 10, '', '%4', %5, 9, 2, 54.25, 30.5, 9, 5400000, "
                "1172, %6, %7, 1, 1, '2024-01-01');")
                .arg(id)
                .arg(agency)
                .arg(kIvanov)
                .arg(number)
                .arg(floor)
                .arg(status == 0 ? QStringLiteral("null") : QString::number(status))
                .arg(onSale ? 1 : 0));
    }
    // Flats 1 (sold), 5 (booked), 6 (deposit), 8 (on sale) and 35 of the second section.
    void AddFlats() {
        AddFlat(1020000601, 1, 1, false);
        AddFlat(1020000602, 5, 2, true, 1713);
        AddFlat(1020000603, 6, 2, true, 1714);
        AddFlat(1020000604, 8, 3);
        AddFlat(1020000605, 35, 2);
    }
    // A stored scheme of the agent: sections of floors of 3 flats numbered on from 1.
    void AddScheme(int agent, const QList<int>& floorsOfSections) {
        QString script =
            QStringLiteral("INSERT INTO BUILDING_SCHEME (ID, AGENCY_ID, AGENT_ID, REG_DT, REGION_ID, "
                           "SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, "
                           "BUILDING_NUM, CORPUS) VALUES (1020000700, 1, %1, '2024-01-01', 54, 0, 5401, 0, "
                           "'Приреченск', 540131, 'Ленина', 10, '');\n")
                .arg(agent);
        int first = 1, id = 701;
        for (int s = 0; s < floorsOfSections.size(); ++s)
            for (int floor = 1; floor <= floorsOfSections[s]; ++floor, first += 3)
                script +=
                    QStringLiteral("INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, "
                                   "SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR) VALUES (1020000%1, "
                                   "1020000700, 1, %2, %3, %4, %5, 3);\n")
                        .arg(id++)
                        .arg(agent)
                        .arg(s + 1)
                        .arg(floor)
                        .arg(first);
        Sql(script);
    }
    QString Floors() {
        return Rows(QStringLiteral(
                        "SELECT SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR FROM BUILDING_FLOOR "
                        "ORDER BY SECTION_NUM, FLOOR"))
            .replace(u'\n', QStringLiteral("; "));
    }

    // The window as OpenBuildingScheme gives it, once its load has run; none when it closed.
    TfmViewBuildingScheme* Open(int flat, int agency = 1) {
        QPointer<TBuildingSchemeFormBase> form = manager->OpenBuildingScheme(&main, Address(), flat, agency);
        processEventsFor(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qobject_cast<TfmViewBuildingScheme*>(form.data());
    }
    static TBuildingFloorModel* ModelOf(TfmViewBuildingScheme* w) {
        return qobject_cast<TBuildingFloorModel*>(w->gdFloors->model());
    }
    static QStringList Header(TfmViewBuildingScheme* w) {
        QStringList captions;
        const QAbstractItemModel* m = w->gdFloors->model();
        for (int c = 0; c < m->columnCount(); ++c)
            captions << m->headerData(c, Qt::Horizontal).toString();
        return captions;
    }
    // Focuses the floor's row in the window's grid.
    static void FocusFloor(TfmViewBuildingScheme* w, int number) {
        TBuildingFloorModel* m = ModelOf(w);
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->FloorAt(row)->Number == number)
                w->gdFloors->setCurrentIndex(m->index(row, 1));
    }
    // Leaves a picture of the window to look at in DV_SCREENSHOT_DIR, when it is set.
    static void Screenshot(QWidget* w, const QString& name) {
        const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    QStringList boxes;
    QStringList opened;
    QStringList workbooks;
    bool allowEdit = true;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(BuildingSchemeWindowTest, OwnAgencyWithoutSchemeOffersTheProposedStandardBuilding) {
    AddFlats();
    // "Отмена" closes the window and writes nothing.
    bool asked = false;
    onParamsDialog([&](TfmEditBuildingScheme* d) {
        asked = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры здания: Приреченск, Ленина, 10"));
        EXPECT_TRUE(d->rbStandart->isChecked());
        EXPECT_EQ(d->edSectionCount->value(), 2);
        EXPECT_EQ(d->edFloorCount[0]->value(), 10);
        EXPECT_EQ(d->edFlatsOnFloor[0]->value(), 3);
        EXPECT_TRUE(d->edFlatsOnFloor[0]->isEnabled());
        // Only row 1 shows, without its caption; the other rows hold its values.
        EXPECT_FALSE(d->laSection[0]->isVisible());
        EXPECT_FALSE(d->pnSection[1]->isVisible());
        EXPECT_EQ(d->edFloorCount[1]->value(), 10);
        clickButton(d, "btCancel");
    });
    EXPECT_EQ(Open(0), nullptr);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(manager->Forms().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_SCHEME")), QStringLiteral("0"));

    // "OK" builds the scheme: the second section has 9 floors of 4 flats given in its own row.
    onParamsDialog([&](TfmEditBuildingScheme* d) {
        d->rbDifferentSections->setChecked(true);
        EXPECT_TRUE(d->pnSection[1]->isVisible());
        EXPECT_FALSE(d->pnSection[2]->isVisible());
        const int standardHeight = d->height();
        d->edSectionCount->setValue(3);
        EXPECT_GT(d->height(), standardHeight);
        d->edSectionCount->setValue(2);
        d->edFloorCount[1]->setValue(9);
        d->edFlatsOnFloor[1]->setValue(4);
        clickButton(d, "btOK");
    });
    TfmViewBuildingScheme* w = Open(6);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Схема здания: Приреченск, Ленина, 10 - Иванов С.П."));
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->acOptions->isEnabled());
    ASSERT_EQ(w->tcSections->count(), 2);
    EXPECT_EQ(w->tcSections->tabText(1), QStringLiteral("2"));
    // Flat 6 was asked for: its floor and cell are focused, and the fields show its floor.
    EXPECT_EQ(w->gdFloors->currentIndex().column(), 3);
    EXPECT_EQ(ModelOf(w)->FloorAt(w->gdFloors->currentIndex().row())->Number, 2);
    EXPECT_TRUE(w->edFirstFlatNum->isEnabled());
    EXPECT_EQ(w->edFirstFlatNum->value(), 4);
    EXPECT_EQ(w->edFlatsOnFloor->value(), 3);
    EXPECT_EQ(Header(w), (QStringList{"Этаж", "Кв. 1", "Кв. 2", "Кв. 3"}));
    EXPECT_EQ(ModelOf(w)->rowCount(), 10);
    EXPECT_EQ(ModelOf(w)->index(0, 0).data().toString(), QStringLiteral("10\r\nЭтаж"));
    EXPECT_EQ(ModelOf(w)->index(9, 2).data().toString(), QStringLiteral("2"));

    w->close();
    processEventsFor(20);
    EXPECT_TRUE(manager->Forms().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT AGENCY_ID, AGENT_ID, LOCATION_NAME, STREET_ID, BUILDING_NUM, "
                                  "LOCAL_CHANGE_TYPE FROM BUILDING_SCHEME")),
              QStringLiteral("1|102|Приреченск|540131|10|1"));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT SECTION_NUM, COUNT(*), MIN(FIRST_FLAT_NUM), MAX(FLATS_ON_FLOOR) FROM "
                            "BUILDING_FLOOR GROUP BY SECTION_NUM")),
        QStringLiteral("1|10|1|3\n2|9|31|4"));
}

TEST_F(BuildingSchemeWindowTest, AnotherAgencyWithoutSchemeClosesWithoutAMessage) {
    AddFlat(2010000601, 3, 1, true, 0, 2);
    EXPECT_EQ(Open(3, 2), nullptr);
    EXPECT_TRUE(manager->Forms().isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_SCHEME")), QStringLiteral("0"));
}

// PETROVA's scheme as IVANOV sees it: nothing to change, but the export and the flats work.
TEST_F(BuildingSchemeWindowTest, AnotherAuthorsSchemeIsReadOnlyButExportsAndOpensFlats) {
    AddFlats();
    AddScheme(kPetrova, {10, 10});
    const QString before = Floors();
    TfmViewBuildingScheme* w = Open(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Схема здания: Приреченск, Ленина, 10 - Петрова О.И."));
    EXPECT_FALSE(w->IsAuthor());
    EXPECT_FALSE(w->acOptions->isEnabled());
    FocusFloor(w, 2);
    EXPECT_FALSE(w->edFirstFlatNum->isEnabled());
    EXPECT_FALSE(w->edFlatsOnFloor->isEnabled());
    EXPECT_FALSE(w->laFirstFlatNum->isEnabled());

    // Flat 5 stands at floor 2, position 2: a double click opens it, as a card without the right.
    TBuildingFloorModel* m = ModelOf(w);
    const QModelIndex five = m->index(8, 2);
    ASSERT_NE(m->FlatAt(8, 2), nullptr);
    allowEdit = false;
    emit w->gdFloors->doubleClicked(five);
    allowEdit = true;
    emit w->gdFloors->doubleClicked(five);
    // A position without a flat opens nothing.
    emit w->gdFloors->doubleClicked(m->index(8, 1));
    EXPECT_EQ(opened, (QStringList{"card 3/1020000602", "edit 3/1020000602"}));

    w->acExcel->trigger();
    EXPECT_EQ(workbooks.size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    w->close();
    processEventsFor(20);
    EXPECT_TRUE(manager->Forms().isEmpty());
    EXPECT_EQ(Floors(), before);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_FLOOR WHERE LOCAL_CHANGE_TYPE <> 0")),
              QStringLiteral("0"));
}

// Sections stored as 0 and -1 (a damaged or foreign scheme): every stored floor shows, and a
// floor too wide for a worksheet is refused with its reason.
TEST_F(BuildingSchemeWindowTest, SectionsNumberedZeroOrBelowShowTheirFloorsAndAWideFloorIsNamed) {
    Sql(QStringLiteral(
        "INSERT INTO BUILDING_SCHEME (ID, AGENCY_ID, AGENT_ID, REG_DT, REGION_ID, SUBREGION_ID, CITY_ID, "
        "LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS) VALUES (1020000700, 1, %1, "
        "'2024-01-01', 54, 0, 5401, 0, 'Приреченск', 540131, 'Ленина', 10, '');\n"
        "INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, SECTION_NUM, FLOOR, FIRST_FLAT_NUM, "
        "FLATS_ON_FLOOR) VALUES (1020000701, 1020000700, 1, %1, 0, 1, 1, 3);\n"
        "INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, SECTION_NUM, FLOOR, FIRST_FLAT_NUM, "
        "FLATS_ON_FLOOR) VALUES (1020000702, 1020000700, 1, %1, -1, 1, 4, 32000);\n")
            .arg(kPetrova));
    TfmViewBuildingScheme* w = Open(0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->tcSections->count(), 2);
    EXPECT_EQ(w->tcSections->tabText(0), QStringLiteral("-1"));
    EXPECT_EQ(w->tcSections->currentIndex(), 0);
    ASSERT_EQ(ModelOf(w)->rowCount(), 1);
    EXPECT_EQ(ModelOf(w)->FloorAt(0)->FlatsOnFloor, 32000);
    w->tcSections->setCurrentIndex(1);
    ASSERT_EQ(ModelOf(w)->rowCount(), 1);
    EXPECT_EQ(ModelOf(w)->FloorAt(0)->FlatsOnFloor, 3);
    processEventsFor(20);
    Screenshot(w, QStringLiteral("scheme-section-zero"));

    w->acExcel->trigger();
    EXPECT_TRUE(workbooks.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Ошибка: В секции -1 на этаже 1 32000 квартир: на листе Excel помещается не более "
                                       "8191 квартир на этаже.\r\nИзмените параметры здания и повторите операцию."));
}

// The two number fields belong to the focused floor of the shown section: a switch of tabs,
// which leaves no floor focused, leaves them empty until a floor of the new section is chosen.
TEST_F(BuildingSchemeWindowTest, ANewTabShowsNoFloorOfTheSectionBefore) {
    AddScheme(kIvanov, {3, 3});
    TfmViewBuildingScheme* w = Open(0);
    ASSERT_NE(w, nullptr);
    FocusFloor(w, 2);
    EXPECT_EQ(w->edFirstFlatNum->text(), QStringLiteral("4"));
    EXPECT_EQ(w->edFlatsOnFloor->text(), QStringLiteral("3"));
    w->tcSections->setCurrentIndex(1);
    EXPECT_FALSE(w->edFirstFlatNum->isEnabled());
    EXPECT_EQ(w->edFirstFlatNum->text(), QString());
    EXPECT_EQ(w->edFlatsOnFloor->text(), QString());
    FocusFloor(w, 2);
    EXPECT_TRUE(w->edFirstFlatNum->isEnabled());
    EXPECT_EQ(w->edFirstFlatNum->text(), QStringLiteral("13"));
    EXPECT_EQ(w->edFirstFlatNum->minimum(), 13);
    EXPECT_EQ(w->edFlatsOnFloor->text(), QStringLiteral("3"));
    // Back on the first section's floor 2: the same values as before the switch show again.
    w->tcSections->setCurrentIndex(0);
    FocusFloor(w, 2);
    EXPECT_EQ(w->edFirstFlatNum->text(), QStringLiteral("4"));
    EXPECT_EQ(w->edFirstFlatNum->minimum(), 4);
    w->edFlatsOnFloor->setValue(4);
    w->close();
    processEventsFor(20);
    EXPECT_EQ(Floors(), QStringLiteral("1|1|1|3; 1|2|4|4; 1|3|8|4; 2|1|12|3; 2|2|15|3; 2|3|18|3"));
}

// Whatever the number of the first stored section, the flats run on from 1 across the sections
// in their order, and the building parameters change the scheme's own sections.
TEST_F(BuildingSchemeWindowTest, ASchemeWhoseFirstSectionIsNotOneIsNumberedAndResizedInItsOwnSections) {
    for (const int firstSection : {-1, 0, 1}) {
        SCOPED_TRACE(firstSection);
        Sql(QStringLiteral("DELETE FROM BUILDING_FLOOR; DELETE FROM BUILDING_SCHEME;"));
        QString script = QStringLiteral(
            "INSERT INTO BUILDING_SCHEME (ID, AGENCY_ID, AGENT_ID, REG_DT, REGION_ID, SUBREGION_ID, CITY_ID, "
            "LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS) VALUES (1020000700, 1, "
            "%1, '2024-01-01', 54, 0, 5401, 0, 'Приреченск', 540131, 'Ленина', 10, '');\n")
                             .arg(kIvanov);
        // Two sections of two floors of 3 flats, stored numbered from 1 whatever their section.
        int id = 701, first = 1;
        for (int section = firstSection; section < firstSection + 2; ++section)
            for (int floor = 1; floor <= 2; ++floor, first += 3)
                script += QStringLiteral("INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, "
                                         "SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR) VALUES "
                                         "(1020000%1, 1020000700, 1, %2, %3, %4, %5, 3);\n")
                              .arg(id++)
                              .arg(kIvanov)
                              .arg(section)
                              .arg(floor)
                              .arg(first);
        Sql(script);
        TfmViewBuildingScheme* w = Open(0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->tcSections->count(), 2);
        EXPECT_EQ(w->tcSections->tabText(0), QString::number(firstSection));
        TBuildingFloorModel* m = ModelOf(w);
        w->tcSections->setCurrentIndex(0);
        EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("1"));
        w->tcSections->setCurrentIndex(1);
        EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("7"));

        // Three floors in the first section, a third section of two: the rows of the dialog are
        // the sections in their order, and the new one follows the last.
        onParamsDialog([&](TfmEditBuildingScheme* d) {
            EXPECT_EQ(d->edSectionCount->value(), 2);
            d->edSectionCount->setValue(3);
            d->edFloorCount[0]->setValue(3);
            d->edFloorCount[1]->setValue(2);
            d->edFloorCount[2]->setValue(2);
            clickButton(d, "btOK");
        });
        w->acOptions->trigger();
        ASSERT_EQ(w->tcSections->count(), 3);
        EXPECT_EQ(w->tcSections->tabText(2), QString::number(firstSection + 2));
        w->close();
        processEventsFor(20);
        EXPECT_EQ(Floors(), QStringLiteral("%1|1|1|3; %1|2|4|3; %1|3|7|3; %2|1|10|3; %2|2|13|3; %3|1|16|3; "
                                           "%3|2|19|3")
                                .arg(firstSection)
                                .arg(firstSection + 1)
                                .arg(firstSection + 2));
    }
}

TEST_F(BuildingSchemeWindowTest, OpeningAgainBringsTheSameWindowWithReloadedFlatsAtTheFlat) {
    AddFlats();
    AddScheme(kIvanov, {10, 10});
    TfmViewBuildingScheme* w = Open(5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tcSections->currentIndex(), 0);
    // A flat offered meanwhile shows once the window is asked again, for a flat of section 2.
    AddFlat(1020000606, 34, 2, true, 1713);
    EXPECT_EQ(manager->OpenBuildingScheme(&main, Address(), 34, 1), w);
    processEventsFor(20);
    EXPECT_EQ(manager->Forms().size(), 1);
    EXPECT_EQ(w->tcSections->currentIndex(), 1);
    EXPECT_EQ(w->Controller().CurrentSection, 2);
    const QModelIndex current = w->gdFloors->currentIndex();
    EXPECT_EQ(ModelOf(w)->FloorAt(current.row())->Number, 2);
    EXPECT_EQ(current.column(), 1);
    const TBuildingFlat* flat = ModelOf(w)->FlatAt(current.row(), current.column());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->ID, 1020000606);
    EXPECT_EQ(flat->StateText, QStringLiteral("Забронирована"));
}

TEST_F(BuildingSchemeWindowTest, WrongFlatsGetTheErrorsColumnUntilTheFloorsNumbersFitThem) {
    // Flat 8 is offered on floor 2, which holds flats 4-6.
    AddFlat(1020000601, 8, 2);
    AddScheme(kIvanov, {3});
    TfmViewBuildingScheme* w = Open(0);
    ASSERT_NE(w, nullptr);
    QAbstractItemModelTester tester(w->gdFloors->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(Header(w), (QStringList{"Этаж", "Кв. 1", "Кв. 2", "Кв. 3", "Ошибки"}));
    TBuildingFloorModel* m = ModelOf(w);
    EXPECT_EQ(m->index(1, 4).data().toString(), QStringLiteral("Ошибка в квартирах: 8"));
    EXPECT_EQ(m->index(0, 4).data().toString(), QString());

    // The first flat of floor 2 moved to 6: it holds 6-8, floor 3 follows with 9-11.
    FocusFloor(w, 2);
    ASSERT_TRUE(w->edFirstFlatNum->isEnabled());
    EXPECT_EQ(w->edFirstFlatNum->minimum(), 4);
    w->edFirstFlatNum->setValue(6);
    EXPECT_EQ(Header(w), (QStringList{"Этаж", "Кв. 1", "Кв. 2", "Кв. 3"}));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("9"));
    ASSERT_NE(m->FlatAt(1, 3), nullptr);
    EXPECT_EQ(m->FlatAt(1, 3)->FLAT_NUM, 8);
    // The focus stays on the floor while its numbers change.
    EXPECT_EQ(m->FloorAt(w->gdFloors->currentIndex().row())->Number, 2);

    // A fourth flat on floor 2 widens the grid; floor 3, of the same count, follows.
    w->edFlatsOnFloor->setValue(4);
    EXPECT_EQ(m->columnCount(), 5);
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("10"));
    EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("13"));
    EXPECT_EQ(m->index(2, 4).data().toString(), QString());

    w->close();
    processEventsFor(20);
    EXPECT_EQ(Floors(), QStringLiteral("1|1|1|3; 1|2|6|4; 1|3|10|4"));
}

TEST_F(BuildingSchemeWindowTest, ParametersOfAStoredSchemeChangeFloorsOnly) {
    AddFlats();
    AddScheme(kIvanov, {9});
    TfmViewBuildingScheme* w = Open(1);
    ASSERT_NE(w, nullptr);
    onParamsDialog([&](TfmEditBuildingScheme* d) {
        EXPECT_TRUE(d->rbDifferentSections->isChecked());
        EXPECT_EQ(d->edSectionCount->value(), 1);
        EXPECT_EQ(d->edFloorCount[0]->value(), 9);
        EXPECT_FALSE(d->edFlatsOnFloor[0]->isEnabled());
        EXPECT_FALSE(d->laFlatsOnFloor[0]->isEnabled());
        EXPECT_TRUE(d->laSection[0]->isVisible());
        Screenshot(d, QStringLiteral("building-parameters"));
        d->edFloorCount[0]->setValue(12);
        clickButton(d, "btOK");
    });
    w->acOptions->trigger();
    TBuildingFloorModel* m = ModelOf(w);
    EXPECT_EQ(m->rowCount(), 12);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("12\r\nЭтаж"));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("36"));

    // A save that fails keeps the window open with its data, and the database as it was.
    Sql(QStringLiteral("CREATE EXCEPTION E_TEST_FLOOR 'no floors today';\n"
                       "SET TERM ^;\nCREATE TRIGGER T_TEST_FLOOR FOR BUILDING_FLOOR BEFORE INSERT AS BEGIN "
                       "EXCEPTION E_TEST_FLOOR; END^\nSET TERM ;^\n"));
    QPointer<TfmViewBuildingScheme> alive(w);
    w->close();
    processEventsFor(20);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: В ходе выполнения операции произошла ошибка")})
        << boxes.join(" | ").toStdString();
    EXPECT_EQ(m->rowCount(), 12);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_FLOOR")), QStringLiteral("9"));

    Sql(QStringLiteral("DROP TRIGGER T_TEST_FLOOR;"));
    w->close();
    processEventsFor(20);
    EXPECT_FALSE(alive);
    EXPECT_EQ(Rows(QStringLiteral("SELECT FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR, LOCAL_CHANGE_TYPE FROM "
                                  "BUILDING_FLOOR WHERE FLOOR > 9 ORDER BY FLOOR")),
              QStringLiteral("10|28|3|1\n11|31|3|1\n12|34|3|1"));
}

// The floor model under the tester while the sections change, and a picture of a section with
// sold, booked and deposit flats.
TEST_F(BuildingSchemeWindowTest, FloorModelPassesTheModelTesterAndDrawsTheStates) {
    AddFlats();
    AddFlat(1020000607, 40, 3); // on floor 4 of section 2: a wrong flat there
    AddScheme(kIvanov, {10, 10});
    TfmViewBuildingScheme* w = Open(0);
    ASSERT_NE(w, nullptr);
    QAbstractItemModelTester tester(w->gdFloors->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->resize(900, 700);
    // The size is kept for the user under the window's key.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT PARAM, VAL FROM DBUSER_CONFIG WHERE DBUSER_ID = 102 AND "
                  "SECTION = 'BUILDING_SCHEME_WINDOW_SIZE' AND PARAM <> 'MAXIMIZED' ORDER BY PARAM")),
              QStringLiteral("HEIGHT|700\nWIDTH|900"));
    // Floors 1 and 2 hold the sold, booked and deposit flats.
    w->gdFloors->scrollToBottom();
    processEventsFor(20);
    Screenshot(w, QStringLiteral("building-scheme"));
    w->tcSections->setCurrentIndex(1);
    EXPECT_EQ(Header(w).last(), QStringLiteral("Ошибки"));
    FocusFloor(w, 3);
    w->edFlatsOnFloor->setValue(9);
    // Scrolled sideways, a flat cell that gets the focus comes out from under the floor column.
    w->gdFloors->horizontalScrollBar()->setValue(w->gdFloors->horizontalScrollBar()->maximum());
    const QModelIndex first = w->gdFloors->model()->index(2, 1);
    w->gdFloors->setCurrentIndex(first);
    EXPECT_GE(w->gdFloors->visualRect(first).left(), w->gdFloors->columnWidth(0));
    FocusFloor(w, 3);
    w->edFlatsOnFloor->setValue(2);
    w->tcSections->setCurrentIndex(0);
    EXPECT_EQ(w->Controller().CurrentSection, 1);
    EXPECT_EQ(Header(w).size(), 4);
    // The floor column stays over the grid's left edge when it scrolls sideways.
    auto* fixed = w->findChild<QTableView*>(QStringLiteral("gdFloorsFixed"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->width(), w->gdFloors->columnWidth(0));
}

} // namespace

namespace {

// Only row 1 shows in a standard building: every section takes its values, also where the
// other rows were changed before the kind was switched back, and values out of range are refused.
TEST(BuildingParametersDialog, StandardBuildingHasEverySectionAsRowOne) {
    TBuildingSchemeParams params;
    params.Kind = 2;
    params.SectionCount = 3;
    params.Sections[0] = {9, 4};
    params.Sections[1] = {0, 101}; // out of range: the row keeps row 1's values
    params.Sections[2] = {5, 2};
    TfmEditBuildingScheme dialog(nullptr, Address(), params, true);
    dialog.show();
    EXPECT_TRUE(dialog.rbDifferentSections->isChecked());
    EXPECT_EQ(dialog.edFloorCount[1]->value(), 9);
    EXPECT_EQ(dialog.edFlatsOnFloor[1]->value(), 4);
    EXPECT_EQ(dialog.edFloorCount[2]->value(), 5);
    EXPECT_TRUE(dialog.pnSection[2]->isVisible());
    EXPECT_FALSE(dialog.pnSection[3]->isVisible());

    dialog.rbStandart->setChecked(true);
    EXPECT_FALSE(dialog.pnSection[1]->isVisible());
    dialog.edFlatsOnFloor[0]->setValue(6);
    clickButton(&dialog, "btOK");
    EXPECT_EQ(dialog.result(), 1);
    const TBuildingSchemeParams& stored = dialog.Params();
    EXPECT_EQ(stored.Kind, 1);
    EXPECT_EQ(stored.SectionCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stored.Sections[size_t(i)], (std::pair<int, int>{9, 6})) << i;
}

} // namespace
