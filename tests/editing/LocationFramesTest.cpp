/*
 * Tests the location frames of estate editors against a test database. SetUp plugs editing in,
 * registers TTestLocationEditor, and replaces the map services with closures that log each call to
 * mapCalls and answer with mapAnswer. OpenNew opens a new record, sets region 54 and city 5401,
 * ticks sale and reruns the controls, so each test starts with a city filled in. Tests drive
 * TfrObjectLocation for offers and TfrDemandLocation for demands through their Enter/Exit
 * handlers, typed text and key clicks. They check bindings, the message boxes collected in boxes,
 * and the rows saved to the tables.
 */
#include "EditingFixture.h"
#include "TestLocationEditor.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditingServices.h"
#include "editing/frames/DistrictListDelegate.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditDataSet.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <clocale>

using namespace edtest;

namespace {

// Ids of two streets in the test references. kStreetLenina is the street whose building combo
// lists 10 and 12а.
constexpr int kStreetLenina = 540131;
constexpr int kStreetSovetskaya = 540132;

// The street-panorama links reach the desktop's https handler.
class LocationUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL passed to open, in order. QDesktopServices calls the slot by the name given to
    // setUrlHandler, which is why open is a slot.
    QList<QUrl> Urls;
public slots:
    void open(const QUrl& url) { Urls << url; }
};

// The window manager with record editing plugged in and the location test editor registered for
// every estate class; the map dialogs are fakes that record what they were asked.
class LocationFramesTest : public EditingTest {
protected:
    // A copy of the current services is changed and installed again, so only SelectOnMap and
    // ShowOnMap differ. SelectOnMap logs caption, location, initial text, mode and zoom joined by
    // "|". It reports a cancel when mapAnswer is empty; otherwise it copies the answer into place.
    // ShowOnMap logs the same line with a "show " prefix. The manager is created after the
    // services are set.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        TTestLocationEditor::Register();
        TEditingServices services = EditingServices();
        services.SelectOnMap = [this](QWidget*, const QString& caption, const QString& location,
                                      const QString& initial, int mode, int zoom, TMapPlace& place) {
            mapCalls << QStringLiteral("%1|%2|%3|%4|%5").arg(caption, location, initial).arg(mode).arg(zoom);
            if (!mapAnswer)
                return false;
            place = *mapAnswer;
            return true;
        };
        services.ShowOnMap = [this](QWidget*, const QString& caption, const QString& location,
                                    const QString& initial, int mode, int zoom, const TMapPlace&) {
            mapCalls << QStringLiteral("show %1|%2|%3|%4|%5").arg(caption, location, initial).arg(mode).arg(zoom);
        };
        SetEditingServices(services);
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    // Open editors are collected as guarded pointers before any is deleted, so an editor destroyed
    // while deleting another reads null and is not deleted twice. They go before the manager.
    // UseSmall is reset so the small frame does not carry into later tests.
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        TTestLocationEditor::Unregister();
        TTestLocationEditor::UseSmall = false;
        EditingTest::TearDown();
    }

    // Failure is reported with EXPECT and a null return, because ASSERT cannot be used in a
    // function that returns a value; callers assert on the result. CheckCityReferences must accept
    // the region and city combos once their ids are set, before sale is ticked and UpdateControls
    // runs.
    TTestLocationEditor* OpenNew(DataClass dc) {
        auto* form = dynamic_cast<TTestLocationEditor*>(manager->OpenNewEditForm(nullptr, dc, 0, 0));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        if (!form)
            return nullptr;
        // A new record starts in the agency's city, as the kind editors set it.
        Binding(form, "REGION_ID")->SetId(54);
        Binding(form, "CITY_ID")->SetId(5401);
        EXPECT_TRUE(form->CheckCityReferences(form->findChild<QComboBox*>("cbRegion_Id"),
                                              form->findChild<QComboBox*>("cbCity_Id")));
        form->ckSale->click();
        form->UpdateControls();
        return form;
    }
    // Opens a stored record by id and, like OpenNew, reports failure through an expectation and a
    // null result.
    TTestLocationEditor* Open(DataClass dc, qint64 id) {
        auto* form = dynamic_cast<TTestLocationEditor*>(manager->OpenEditForm(nullptr, dc, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Looks up the field in the form's estate edit data, where the location bindings are read from
    // in these tests.
    TDVControl* Binding(TTestLocationEditor* form, const char* field) {
        return form->EstateEditData()->FindByField(QLatin1String(field));
    }
    // Clears the line edit first, so the keys TypeText sends replace the current text instead of
    // being appended to it.
    static void TypeInto(QComboBox* box, const QString& text) {
        box->lineEdit()->clear();
        TypeText(box, text);
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    // Each call of the fake map dialogs as one "|"-joined line.
    QStringList mapCalls;
    // Answer of the fake select dialog; empty makes the dialog report a cancel.
    std::optional<TMapPlace> mapAnswer;
    TScopedFormFactories scopedFormFactories;
    TScopedEditingServices scopedEditingServices;
};

// Each case opens a new flat, makes one change to the frame, saves, and reads the saved row joined
// by "|". "12А" splits into number 12 and corpus А, "А" alone gives number 0 and corpus А, and a
// disabled building box saves 0 and an empty corpus. A listed locality clears CITY_ID but keeps
// MASTER_CITY_ID 5401, and a typed unknown one keeps neither. With no city and no locality the
// name is "-" and a message names the empty city field.
TEST_F(LocationFramesTest, AnOfferIsSavedWithItsBuildingSplitAndItsLocalityNamed) {
    struct Case {
        const char* name;
        std::function<void(TfrObjectLocation*)> setup;
        const char* row; // BUILDING_NUM|CORPUS|CITY_ID|MASTER_CITY_ID|LOCATION_NAME
    };
    // Runs the Enter and Exit handlers around the edit, so the exit handler sees the new text and
    // applies the locality to the city fields.
    auto locality = [](TfrObjectLocation* f, const QString& text) {
        f->cbLOCATION_IDEnter();
        f->cbLOCATION_ID->setEditText(text);
        f->cbLOCATION_IDExit();
    };
    const Case cases[] = {
        {"number and corpus", [](TfrObjectLocation* f) { f->cbBuilding_Num->setEditText("12А"); }, "12|А|5401|5401|Приреченск"},
        {"corpus alone", [](TfrObjectLocation* f) { f->cbBuilding_Num->setEditText("А"); }, "0|А|5401|5401|Приреченск"},
        {"disabled building",
         [](TfrObjectLocation* f) {
             f->cbBuilding_Num->setEditText("5");
             f->cbBuilding_Num->setEnabled(false);
         },
         "0||5401|5401|Приреченск"},
        {"listed locality", [&](TfrObjectLocation* f) { locality(f, "Луговое"); }, "0||0|5401|Луговое"},
        {"typed locality", [&](TfrObjectLocation* f) { locality(f, "Выселки"); }, "0||0|0|Выселки"},
        {"neither city nor locality",
         [this](TfrObjectLocation* f) {
             // The case reaches its editor through the frame's window and moves the city binding
             // to item 0, which leaves CITY_ID 0 in the saved row.
             Binding(dynamic_cast<TTestLocationEditor*>(f->window()), "CITY_ID")->SetItemIndex(0);
         },
         "0||0|0|-"},
    };
    qint64 disabledId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // boxes holds the message boxes of one save, so it is emptied for each case.
        boxes.clear();
        TTestLocationEditor* form = OpenNew(DC_FLAT);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->Location->cbCity_Id->currentText().trimmed(), QStringLiteral("Приреченск"));
        c.setup(form->Location);
        ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT BUILDING_NUM||'|'||CORPUS||'|'||CITY_ID||'|'||MASTER_CITY_ID||'|'||"
                                        "LOCATION_NAME FROM FLAT WHERE ID=%1")
                             .arg(form->ObjectId()))
                      .toString(),
                  QString::fromUtf8(c.row));
        if (QLatin1String(c.name) == QLatin1String("neither city nor locality"))
            EXPECT_TRUE(boxes.join(u'\n').contains(QStringLiteral("Не заполнено поле 'Город'"))) << boxes.join(u'\n').toStdString();
        // The record with the disabled building is kept so it can be reopened after the loop.
        if (QLatin1String(c.name) == QLatin1String("disabled building"))
            disabledId = form->ObjectId();
        delete form;
    }
    // A stored 0 and "" show an empty building box.
    TTestLocationEditor* form = Open(DC_FLAT, disabledId);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Location->cbBuilding_Num->currentText(), QString());
    // Reopening must not mark the record modified, although the stored 0 is shown as an empty box.
    EXPECT_FALSE(form->EstateEditData()->GetModified());
}

// The default QLocale and the C numeric locale are switched to Russian, which writes decimals with
// a comma. FormatGeoPoint must still write a point, and it returns an empty string when either
// coordinate is 0.
TEST_F(LocationFramesTest, ThePointIsWrittenWithAPointUnderAnyLocaleAndOnlyNumbersInRangeAreRead) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* f = form->Location;
    EXPECT_EQ(TfrObjectLocation::FormatGeoPoint(55.7, 37.6), QStringLiteral("55.7000000000000,37.6000000000000"));
    EXPECT_EQ(TfrObjectLocation::FormatGeoPoint(55.7, 0), QString());
    EXPECT_EQ(TfrObjectLocation::FormatGeoPoint(0, 37.6), QString());

    EXPECT_FALSE(f->IsModified());
    // Latitude above 90, longitude above 180, non-numbers, a third part, a wrong separator and
    // empty text are all rejected. None of them changes the modified flag.
    for (const char* bad : {"91,10", "10,181", "abc", "55.7,37.6,1", "55;7", ""}) {
        EXPECT_FALSE(f->ParseGeoPoint(QLatin1String(bad))) << bad;
        EXPECT_FALSE(f->IsModified()) << bad;
    }
    // Only an accepted point sets Latitude, Longitude and the modified flag, and then
    // UpdateControls hides the no-coordinates label.
    EXPECT_TRUE(f->ParseGeoPoint(QStringLiteral("55.7000000000000,37.6000000000000")));
    EXPECT_DOUBLE_EQ(f->Latitude, 55.7);
    EXPECT_DOUBLE_EQ(f->Longitude, 37.6);
    EXPECT_TRUE(f->IsModified());
    f->UpdateControls();
    EXPECT_TRUE(f->laNoCoords->isHidden());

    // Zoom steps: point or building 16, street 14, locality 12, city 10, none 7; a point with one
    // zero coordinate is no point.
    EXPECT_EQ(f->GetMapZoom(), 16);
    // Zeroing only the longitude already counts as no point: the label shows again and
    // FormatGeoPoint() is empty, so the zoom comes from the address parts.
    f->Longitude = 0;
    f->UpdateControls();
    EXPECT_FALSE(f->laNoCoords->isHidden());
    EXPECT_EQ(f->FormatGeoPoint(), QString());
    // Each part is cleared before the next is set, because the most specific filled part decides
    // the zoom.
    f->cbBuilding_Num->setEditText(QStringLiteral("7"));
    EXPECT_EQ(f->GetMapZoom(), 16);
    f->cbBuilding_Num->setEditText(QString());
    f->cbStreet_Id->setEditText(QStringLiteral("Ленина ул."));
    EXPECT_EQ(f->GetMapZoom(), 14);
    f->cbStreet_Id->setEditText(QString());
    f->cbLOCATION_ID->setEditText(QStringLiteral("Выселки"));
    EXPECT_EQ(f->GetMapZoom(), 12);
    f->cbLOCATION_ID->setEditText(QString());
    EXPECT_EQ(f->GetMapZoom(), 10);
    Binding(form, "CITY_ID")->SetItemIndex(0);
    EXPECT_EQ(f->GetMapZoom(), 7);

    // The map dialog chooses a point; the frame takes it and is modified.
    f->ClearModified();
    Binding(form, "CITY_ID")->SetId(5401);
    mapAnswer = TMapPlace{TGeoPoint{53.35, 83.77}, {}};
    f->btGetGeoCoordinatesClick();
    EXPECT_EQ(mapCalls, QStringList{"Выбрать местоположение|Приречная обл., Приреченск||1|10"});
    EXPECT_DOUBLE_EQ(f->Latitude, 53.35);
    EXPECT_TRUE(f->IsModified());
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}

// Two letters leave the full list. From the third letter the list is refilled with the streets
// matching the typed text regardless of case ("зао" lists both Заозёрский entries), and the typed
// text and cursor position are kept while the popup opens.
TEST_F(LocationFramesTest, TypeAheadRefillsFromTheThirdLetterAndCloseUpRestoresTheTextOfEnter) {
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    form->show();
    QComboBox* street = form->Location->cbStreet_Id;
    const int all = street->count();
    ASSERT_GT(all, 2);

    TypeInto(street, QStringLiteral("Ле"));
    EXPECT_EQ(street->count(), all);
    EXPECT_EQ(street->currentText(), QStringLiteral("Ле"));

    TypeInto(street, QStringLiteral("зао"));
    QStringList listed;
    for (int i = 0; i < street->count(); ++i)
        listed << street->itemText(i);
    EXPECT_EQ(listed, (QStringList{"Заозёрский ш.", "Заозёрский ул."}));
    EXPECT_EQ(street->currentText(), QStringLiteral("зао"));
    EXPECT_EQ(street->lineEdit()->cursorPosition(), 3);
    EXPECT_TRUE(street->view()->isVisible());

    // Esc closes the list keeping the typed text; Enter takes the highlighted street. Either way
    // the closed list holds every street again.
    QTest::keyClick(street->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(street->count(), all);
    EXPECT_EQ(street->currentText(), QStringLiteral("зао"));
    // Escape takes no street, so STREET_ID stays 0.
    EXPECT_EQ(Binding(form, "STREET_ID")->GetId(), 0);

    TypeInto(street, QStringLiteral("зао"));
    ASSERT_TRUE(street->view()->isVisible());
    // Row 1 is highlighted, so Enter takes the second match rather than the first. processEvents
    // lets the popup close and the list refill before the checks.
    street->view()->setCurrentIndex(street->model()->index(1, 0));
    QTest::keyClick(street->view(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(street->count(), all);
    EXPECT_EQ(street->currentText(), QStringLiteral("Заозёрский ул."));
    EXPECT_NE(Binding(form, "STREET_ID")->GetId(), 0);
}

// Each type-ahead box keeps the item picked from its narrowed list with Down and Enter: its
// text and its id, also once the closed list holds every item again.
TEST_F(LocationFramesTest, AnItemPickedFromANarrowedListIsKept) {
    const struct {
        DataClass dc;
        const char* box;
        const char* field;
        const char* typed;
        const char* picked;
    } cases[] = {
        {DC_HOUSE, "cbLOCATION_ID", "LOCATION_ID", "Луг", "Луговое"},
        {DC_HOUSE, "cbStreet_Id", "STREET_ID", "Сов", "Советская ул."},
        {DC_GARAGE, "cbCOOPERATIVE_ID", "COOPERATIVE_ID", "Мот", "ГСК «Мотор»"},
        {DC_LAND, "cbCOOPERATIVE_ID", "COOPERATIVE_ID", "Ром", "СНТ «Ромашка»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        TTestLocationEditor* form = OpenNew(c.dc);
        ASSERT_NE(form, nullptr);
        form->show();
        auto* box = form->Location->findChild<QComboBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        TypeInto(box, QString::fromUtf8(c.typed));
        ASSERT_TRUE(box->view()->isVisible());
        ASSERT_EQ(box->itemText(0), QString::fromUtf8(c.picked));
        // Down moves the highlight onto item 0, the match checked above, and Enter takes it. The
        // text is checked against the item at currentIndex of the refilled list, not only against
        // the edit text.
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Enter);
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->view()->isVisible());
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.picked));
        EXPECT_EQ(box->itemText(box->currentIndex()), QString::fromUtf8(c.picked));
        EXPECT_NE(Binding(form, c.field)->GetId(), 0);
    }
}

// Entering and leaving the locality and city boxes without a change must keep city 5401, leave the
// record unmodified and show no box. Changing to 5402 asks whether to load references, and answers
// queues the reply to that box.
TEST_F(LocationFramesTest, TheCascadeActsOnlyOnChangesAndSetsARefusedCityBack) {
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* f = form->Location;
    form->EstateEditData()->ClearModified();

    f->cbLOCATION_IDEnter();
    f->cbLOCATION_IDExit();
    f->cbCity_IdEnter();
    f->cbCity_IdExit();
    EXPECT_EQ(form->EstateEditData()->GetComboId(f->cbCity_Id), 5401);
    EXPECT_FALSE(form->EstateEditData()->GetModified());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // Заозёрск has no books here and the agent declines to load them.
    f->cbCity_IdEnter();
    Binding(form, "CITY_ID")->SetId(5402);
    answers = {QMessageBox::No};
    f->cbCity_IdExit();
    // The reply No puts the city back to 5401.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Загрузить справочники?")));
    EXPECT_EQ(form->EstateEditData()->GetComboId(f->cbCity_Id), 5401);
    // The agent wants them, but the download fails (offline): the city goes back as well, and the
    // record keeps the books of the city it had.
    boxes.clear();
    f->cbCity_IdEnter();
    Binding(form, "CITY_ID")->SetId(5402);
    answers = {QMessageBox::Yes};
    f->cbCity_IdExit();
    ASSERT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(boxes[1], QStringLiteral("Ошибка: В ходе выполнения операции произошла ошибка"));
    EXPECT_EQ(form->EstateEditData()->GetComboId(f->cbCity_Id), 5401);
    EXPECT_EQ(form->EstateEditData()->CityKey, 5401);

    // A listed locality typed and left as the agent does: the city goes, the locality's sub-region
    // comes.
    form->show();
    QApplication::setActiveWindow(form);
    f->cbLOCATION_ID->setFocus(Qt::TabFocusReason);
    f->cbLOCATION_ID->setEditText(QStringLiteral("Сосновка"));
    f->cbStreet_Id->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(f->cbStreet_Id->hasFocus());
    EXPECT_EQ(f->cbCity_Id->currentText(), QStringLiteral("-"));
    EXPECT_EQ(form->EstateEditData()->GetComboId(f->cbLOCATION_ID), 5412);
    EXPECT_EQ(form->EstateEditData()->GetComboId(f->cbSubRegion_Id), 5410);
}

TEST_F(LocationFramesTest, AKnownBuildingHandsItsAttributesOnAndAFlatTakesItsPoint) {
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* f = form->Location;
    QList<TBuildingParams> seen;
    // Records each building-info callback, so the test can count the reports and read the
    // parameters they carried.
    f->OnBuildingInfo = [&seen](const TBuildingParams& p) { seen << p; };

    Binding(form, "STREET_ID")->SetId(kStreetLenina);
    // Leaving the street box loads that street's buildings into the combo. Leaving the building
    // box with "10" then reports a material of 2107 and a flat type of 2099.
    f->cbStreet_IdExit();
    EXPECT_GT(f->cbBuilding_Num->count(), 0); // the street's buildings
    f->cbBuilding_Num->setEditText(QStringLiteral("10"));
    f->cbBuilding_NumExit();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].BUILDING_MATERIAL_ID, 2107);
    EXPECT_EQ(seen[0].FLAT_TYPE_ID, 2099);

    // A point is preset before the street changes to Sovetskaya with building "3". Leaving the
    // street box sets both coordinates to 0 and sends a second report.
    f->Latitude = 53.3;
    f->Longitude = 83.7;
    Binding(form, "STREET_ID")->SetId(kStreetSovetskaya);
    f->cbBuilding_Num->setEditText(QStringLiteral("3"));
    f->cbStreet_IdExit();
    EXPECT_EQ(f->Latitude, 0);
    EXPECT_EQ(f->Longitude, 0);
    EXPECT_EQ(seen.size(), 2);
}

// With dcfWarnIfEmpty, Validate marks district, street and corpus warn-if-empty but not CITY_ID.
// With dcfRequired the street is marked required instead. The district combo is checked to be
// enabled before either call.
TEST_F(LocationFramesTest, ValidateGivesAFlatsAddressTheLevel) {
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* f = form->Location;
    f->UpdateControls();
    ASSERT_TRUE(f->cbDistrict_Id->isEnabled());
    EXPECT_TRUE(f->Validate(false, dcfWarnIfEmpty));
    for (const char* field : {"DISTRICT_ID", "STREET_ID", "CORPUS"})
        EXPECT_EQ(Binding(form, field)->Flags & (dcfRequired | dcfWarnIfEmpty), dcfWarnIfEmpty) << field;
    EXPECT_EQ(Binding(form, "CITY_ID")->Flags & dcfWarnIfEmpty, 0);
    EXPECT_TRUE(f->Validate(false, dcfRequired));
    EXPECT_EQ(Binding(form, "STREET_ID")->Flags & (dcfRequired | dcfWarnIfEmpty), dcfRequired);
}

// Checking a second zone on a commercial offer leaves only that one checked, so GetCheckedIds is
// "2098".
TEST_F(LocationFramesTest, ACommercialOfferKeepsOneZone) {
    TTestLocationEditor* form = OpenNew(DC_COMMERCE);
    ASSERT_NE(form, nullptr);
    auto* zones = qobject_cast<TTreeViewParam*>(Binding(form, "ZONE_ID")->GetControl());
    ASSERT_NE(zones, nullptr);
    zones->SetChecked(true, 2096);
    zones->SetChecked(true, 2098);
    EXPECT_EQ(zones->GetCheckedIds(), QStringLiteral("2098"));
}

// openUrl calls for https go to the catcher, so no browser opens; the handler is removed before
// the checks. The path joins region, city, street and building with ", ", and the fully encoded
// form percent-encodes the non-ASCII text and keeps no spaces. Street text with "/../", "?" and
// "#" stays inside the path instead of becoming a query or a fragment.
TEST_F(LocationFramesTest, StreetViewOpensAnEncodedPathOnTheServiceHost) {
    TTestLocationEditor* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* f = form->Location;
    LocationUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    f->cbStreet_Id->setEditText(QStringLiteral("Ленина"));
    f->cbBuilding_Num->setEditText(QStringLiteral("12а"));
    f->laShowStreetViewDblClick();
    f->cbStreet_Id->setEditText(QStringLiteral("x/../?q=1#top"));
    f->laShowStreetViewDblClick();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.Urls.size(), 2);
    const QUrl url = catcher.Urls[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("www.google.com"));
    EXPECT_EQ(url.path(), QStringLiteral("/maps/place/Приречная обл., Приреченск, Ленина, 12а"));
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("https://www.google.com/maps/place/%D0%9F"))) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(u' '));
    // Address text cannot add a query or a fragment.
    EXPECT_FALSE(catcher.Urls[1].hasQuery());
    EXPECT_FALSE(catcher.Urls[1].hasFragment());
    EXPECT_TRUE(catcher.Urls[1].path().endsWith(QStringLiteral("x/../?q=1#top, 12а")));
}


// A second sub-region of the region with a locality whose master city is Заозёрск.
class DemandLocationTest : public LocationFramesTest {
protected:
    // The rows are written straight into ADDRESS1, so the references are reloaded, and must
    // reload, before any form opens. The base SetUp runs first, so the services and the manager
    // exist.
    void SetUp() override {
        LocationFramesTest::SetUp();
        Sql(QStringLiteral("INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID, SUB_PARENT_ID, "
                           "MASTER_CITY_ID, REGION_ID) VALUES (5420, 3, 'Нагорный', 'р-н', 54, 0, 0, 0, 54)"));
        Sql(QStringLiteral("INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID, SUB_PARENT_ID, "
                           "MASTER_CITY_ID, REGION_ID) VALUES (5421, 6, 'Каменка', 'с.', 54, 0, 5420, 5402, 54)"));
        ASSERT_TRUE(dm.ReloadReferences());
    }
    // Returns the given columns of one record of the data class's table as one string; columns may
    // be an SQL expression such as a "||" join.
    QString Row(DataClass dc, qint64 id, const QString& columns) {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(columns, DataClassToTableName(dc)).arg(id))
            .toString();
    }
};

// Setting LOCATION_IDS selects the localities' sub-regions and leaves the city at "-". The
// choosers keep their list order, so "5411|5421" reads back as "5421|5411". The saved master
// cities follow that order: 5421 gives 5402 and 5411 gives 5401. Two localities of one sub-region
// give one sub-region and one master city, and CITY_ID saves as 0.
TEST_F(DemandLocationTest, LocalitiesChooseTheirSubRegionsAndGiveTheirMasterCities) {
    // The choosers keep their list's order; the master cities follow the chosen localities.
    struct Case {
        const char* chosen;
        const char* localities;
        const char* subRegions;
        const char* masters;
    };
    for (const Case& c : {Case{"5411|5421", "5421|5411", "5410|5420", "5402|5401"},
                          Case{"5411|5412", "5412|5411", "5410", "5401"}}) {
        SCOPED_TRACE(c.chosen);
        TTestLocationEditor* form = OpenNew(DC_HOUSE_DEMAND);
        ASSERT_NE(form, nullptr);
        TfrDemandLocation* f = form->Demand;
        Binding(form, "LOCATION_IDS")->SetValue(QLatin1String(c.chosen));
        EXPECT_EQ(f->Chooser("SUBREGION_IDS")->GetSelectedIds(), QLatin1String(c.subRegions));
        EXPECT_EQ(f->cbCity_Id->currentText(), QStringLiteral("-"));
        EXPECT_EQ(f->Chooser("LOCATION_IDS")->GetSelectedIds(), QLatin1String(c.localities));
        ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
        EXPECT_EQ(Row(DC_HOUSE_DEMAND, form->ObjectId(), "MASTER_CITY_IDS||'/'||SUBREGION_IDS||'/'||CITY_ID"),
                  QStringLiteral("%1/%2/0").arg(QLatin1String(c.masters), QLatin1String(c.subRegions)));
        // Districts are asked about only with a city.
        EXPECT_FALSE(boxes.join(u'\n').contains(QStringLiteral("Район города"))) << boxes.join(u'\n').toStdString();
        delete form;
    }
}

// One chosen street enables the building box and fills it with that street's two buildings. A
// second street disables it, so the saved row has building 0 and an empty corpus although "12а"
// was typed.
TEST_F(DemandLocationTest, OneStreetOpensTheBuildingAndASecondClosesAndClearsIt) {
    TTestLocationEditor* form = OpenNew(DC_FLAT_DEMAND);
    ASSERT_NE(form, nullptr);
    TfrDemandLocation* f = form->Demand;
    EXPECT_FALSE(f->cbBuilding_Num->isEnabled());
    Binding(form, "STREET_IDS")->SetValue(QString::number(kStreetLenina));
    EXPECT_TRUE(f->cbBuilding_Num->isEnabled());
    EXPECT_EQ(f->cbBuilding_Num->count(), 2); // 10 and 12а
    f->cbBuilding_Num->setEditText(QStringLiteral("12а"));
    Binding(form, "STREET_IDS")->SetValue(QStringLiteral("%1|%2").arg(kStreetLenina).arg(kStreetSovetskaya));
    EXPECT_FALSE(f->cbBuilding_Num->isEnabled());
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT_DEMAND, form->ObjectId(), "BUILDING_NUM||'|'||CORPUS||'|'||MASTER_CITY_IDS"),
              QStringLiteral("0||5401"));
    // With a city the empty districts are asked about.
    EXPECT_TRUE(boxes.join(u'\n').contains(QStringLiteral("Не заполнено поле 'Район города'")))
        << boxes.join(u'\n').toStdString();
}

// A street found through the chooser's filter and moved over with "->" is saved, shown again,
// and its buildings are offered.
TEST_F(DemandLocationTest, AStreetFoundThroughTheFilterIsChosenSavedAndShownAgain) {
    TTestLocationEditor* form = OpenNew(DC_FLAT_DEMAND);
    ASSERT_NE(form, nullptr);
    form->show();
    const qint64 id = form->ObjectId();
    auto* filter = form->findChild<QLineEdit*>(QStringLiteral("edFilterStreet"));
    auto* available = form->findChild<QListView*>(QStringLiteral("lvStreetAvailable"));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(available, nullptr);
    filter->setFocus();
    // The filter narrows the available list to one street. A click on its row selects it, and the
    // add button moves it to the chosen list, after which the building box is enabled.
    TypeText(filter, QStringLiteral("Лен"));
    ASSERT_EQ(available->model()->rowCount(), 1);
    const QModelIndex lenina = available->model()->index(0, 0);
    EXPECT_EQ(lenina.data().toString(), QStringLiteral("Ленина ул."));
    QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualRect(lenina).center());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btStreetAdd")), Qt::LeftButton);
    EXPECT_TRUE(form->Demand->cbBuilding_Num->isEnabled());
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT_DEMAND, id, "STREET_IDS"), QString::number(kStreetLenina));
    delete form;

    // Reopening reads STREET_IDS back into the chosen list, and with one street the building box
    // is enabled again.
    form = Open(DC_FLAT_DEMAND, id);
    ASSERT_NE(form, nullptr);
    auto* chosen = form->findChild<QListView*>(QStringLiteral("lvStreetChosen"));
    ASSERT_EQ(chosen->model()->rowCount(), 1);
    EXPECT_EQ(chosen->model()->index(0, 0).data().toString(), QStringLiteral("Ленина ул."));
    EXPECT_TRUE(form->Demand->cbBuilding_Num->isEnabled());
}

// The answer is a rectangle, and a corner latitude of 95 is out of range, so nothing is stored and
// the frame stays unmodified. A valid rectangle is stored as "lat,lon;lat,lon". It marks the frame
// and the estate data modified and enables the show button. Both dialogs get the region,
// sub-region and locality, with mode 2 and zoom 12. Saving writes GEO_COORDINATES and clears the
// frame's flag.
TEST_F(DemandLocationTest, AnAreaChosenOnTheMapIsKeptInRangeAndMarksTheFrame) {
    TTestLocationEditor* form = OpenNew(DC_HOUSE_DEMAND);
    ASSERT_NE(form, nullptr);
    TfrDemandLocation* f = form->Demand;
    Binding(form, "LOCATION_IDS")->SetValue(QStringLiteral("5411"));
    form->EstateEditData()->ClearModified();
    EXPECT_FALSE(f->btShowOnMap->isEnabled());

    // Out of range: nothing is stored.
    mapAnswer = TMapPlace{{}, {TGeoRect{{53.3, 83.7}, {95, 83.8}}}};
    f->btGetGeoCoordinatesClick();
    EXPECT_EQ(f->GeoText(), QString());
    EXPECT_FALSE(f->IsModified());

    mapAnswer = TMapPlace{{}, {TGeoRect{{53.3, 83.7}, {53.4, 83.8}}}};
    f->btGetGeoCoordinatesClick();
    EXPECT_EQ(f->GeoText(), QStringLiteral("53.3,83.7;53.4,83.8"));
    EXPECT_TRUE(f->IsModified());
    EXPECT_TRUE(form->EstateEditData()->GetModified());
    EXPECT_TRUE(f->btShowOnMap->isEnabled());
    ASSERT_EQ(mapCalls.size(), 2);
    EXPECT_EQ(mapCalls[1], QStringLiteral("Выбрать область|Приречная обл., Заречный р-н, Луговое||2|12"));
    f->btShowOnMapClick();
    EXPECT_EQ(mapCalls.last(), QStringLiteral("show Область на карте|Приречная обл., Заречный р-н, Луговое||2|12"));
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Row(DC_HOUSE_DEMAND, form->ObjectId(), "GEO_COORDINATES"), QStringLiteral("53.3,83.7;53.4,83.8"));
    EXPECT_FALSE(f->IsModified());
}

// With UseSmall the editor has its small frame. Each new record is saved without a city, and the
// city message appears for flats and garages alike. Garage demands have no AVAILABLE_SEA binding,
// and neither class has FIRST_LINE_WANT_ID.
TEST_F(DemandLocationTest, TheSmallFrameAlwaysAsksAboutEmptyDistrictsAndGaragesHaveNoDistances) {
    TTestLocationEditor::UseSmall = true;
    for (const DataClass dc : {DC_FLAT_DEMAND, DC_GARAGE_DEMAND}) {
        boxes.clear();
        auto* form = dynamic_cast<TTestLocationEditor*>(manager->OpenNewEditForm(nullptr, dc, 0, 0));
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->Small, nullptr);
        form->ckSale->click();
        EXPECT_EQ(Binding(form, "AVAILABLE_SEA") != nullptr, dc != DC_GARAGE_DEMAND);
        EXPECT_EQ(Binding(form, "FIRST_LINE_WANT_ID"), nullptr);
        ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
        EXPECT_TRUE(boxes.join(u'\n').contains(QStringLiteral("Не заполнено поле 'Город'")))
            << boxes.join(u'\n').toStdString();
        delete form;
    }
}

} // namespace

#include "LocationFramesTest.moc"
