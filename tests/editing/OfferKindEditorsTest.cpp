/*
 * Drives the house, garage and land offer editors through a TFormManager that has editing plugged
 * in, as the program opens them. The tests check navigator groups, deal check boxes, field
 * enabling, plot area conversions, per-kind save validation, saving a new record, match-relevant
 * change detection and resort wording. The open form is held in a QPointer, so a test may delete
 * it itself and TearDown deletes only what is still alive. Message boxes raised during Save are
 * collected in boxes and answered from answers. Asked turns "field not filled" warnings into a
 * comma list of field names.
 */
#include "EditingFixture.h"

#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/estate/EditGarage.h"
#include "editing/estate/EditHouse.h"
#include "editing/estate/EditLand.h"
#include "editing/frames/MediaFrames.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace edtest;

namespace {

// IVANOV's demo offers.
constexpr qint64 kOkHouse = 1020000110;  // "Д-1": sale, plot 8 in hundredths (1178)
constexpr qint64 kOkGarage = 1020000112; // "Г-1"
constexpr qint64 kOkLand = 1020000114;   // "У-1": plot 10 in hundredths, type 2227
constexpr int kOkResortCity = 5402;      // Заозёрск

// The house, garage and land editors reached through the window manager as the program plugs
// them in; message boxes answered Ok (go on) unless the test queues an answer.
class OfferKindEditorsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Deleting through the QPointer is a no-op once a test has already deleted the form; the
        // form goes before the manager that opened it.
        delete form.data();
        manager.reset();
        // MatchRelevantFieldsPerKind switches this global setting, so it is restored for the
        // following tests.
        ProgramSettings().SimplifiedAddressMode = false;
        EditingTest::TearDown();
    }

    template <class T> T* Open(DataClass dc, qint64 id) {
        // Keeps the form as TEditFormOffer and returns it cast to T, which is null for another
        // editor type, so callers ASSERT on the result.
        form = dynamic_cast<TEditFormOffer*>(manager->OpenEditForm(nullptr, dc, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return dynamic_cast<T*>(form.data());
    }
    template <class T> T* OpenNew(DataClass dc) {
        // Opens an empty form for a new record of the class, with no parent record.
        form = dynamic_cast<TEditFormOffer*>(manager->OpenNewEditForm(nullptr, dc, 0, 0));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return dynamic_cast<T*>(form.data());
    }
    TDVControl* Binding(const char* field) const {
        // Tests set values through the field's data binding, bypassing the widget.
        return form->EditData()->FindByField(QLatin1String(field));
    }
    template <class W = QWidget> W* Widget(const char* name) const {
        auto* w = form->Control<W>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QCheckBox* Box(const char* name) const { return Widget<QCheckBox>(name); }
    // Chooses the node of a one-choice tree as a click does.
    void Choose(const char* treeName, qint64 id) {
        auto* tree = dynamic_cast<TDVTreeView*>(form->Binding(QLatin1String(treeName)));
        // An ASSERT in a void helper only returns from the helper; the calling test goes on.
        ASSERT_NE(tree, nullptr) << treeName;
        // Checking the node on the tree's parameter selects it the same way a click does.
        tree->Param->SetChecked(true, id);
    }
    void Type(const char* name, const QString& text) {
        auto* spin = Widget<TSpinEdit>(name);
        // Empty text clears the spin edit, leaving the field without a value.
        spin->SetText(text);
    }
    QVariant Value(const char* table, qint64 id, const char* column) {
        // The first arg fills %1 and %2 with column and table, the second fills %3, e.g.
        // Value("HOUSE", kOkHouse, "ACTIVE_NOT") runs SELECT ACTIVE_NOT FROM HOUSE WHERE
        // ID=1020000110.
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3")
                          .arg(QLatin1String(column), QLatin1String(table))
                          .arg(id));
    }
    QString Asked() const {
        // Takes the text between the first pair of apostrophes in each "not filled" warning, in
        // the order the boxes came. These warnings do not stop Save, which the tests assert
        // succeeds.
        QStringList asked;
        for (const QString& b : boxes)
            if (b.startsWith(QStringLiteral("Внимание!: Не заполнено поле '")))
                asked << b.section(u'\'', 1, 1);
        return asked.join(u',');
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    QPointer<TEditFormOffer> form;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(OfferKindEditorsTest, TheListsReachEachKindsEditorWithItsOwnGroups) {
    struct Case {
        DataClass dc;
        qint64 id;
        QStringList nodes;
    };
    const Case cases[] = {
        {DC_HOUSE,
         kOkHouse,
         {"Тип предложения", "Местоположение", "Размеры дома и участка", "Постройки",
          "Технические характеристики", "Обстановка, расположение"}},
        {DC_GARAGE,
         kOkGarage,
         {"Тип предложения", "Расположение", "Местоположение", "Размеры", "Технические характеристики",
          "Обстановка, расположение"}},
        {DC_LAND,
         kOkLand,
         {"Тип предложения", "Размеры", "Местоположение", "Постройки", "Технические характеристики",
          "Обстановка, расположение"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Open<TEditFormOffer>(c.dc, c.id), nullptr) << c.dc;
        QStringList nodes;
        // Only the kind's own groups are compared; the node after them must be the shared
        // financial terms group.
        for (int i = 0; i < c.nodes.size(); ++i)
            nodes << form->Navigator->topLevelItem(i)->text(0);
        EXPECT_EQ(nodes, c.nodes) << c.dc;
        EXPECT_EQ(form->Navigator->topLevelItem(c.nodes.size())->text(0),
                  QStringLiteral("Финансовые условия"));
        EXPECT_EQ(form->EditData()->DataSet->AsInt64(form->EditData()->DataSet->FieldIndex("ID")), c.id);
        // Deleted each round so the next kind opens in a fresh form.
        delete form.data();
    }
}

TEST_F(OfferKindEditorsTest, HouseDealBoxesArchiveAndRestore) {
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    QCheckBox* sale = Box("ckActive_Sale");
    QCheckBox* rent = Box("ckActive_Rent");
    QCheckBox* archive = Box("ckActive_Not");
    ASSERT_TRUE(sale->isChecked());
    // With rent unticked, unticking sale leaves no deal, which ticks the archive box and disables
    // exchange; ticking sale again reverses both.
    sale->click();
    EXPECT_TRUE(archive->isChecked()) << "neither sale nor rent: archived";
    EXPECT_FALSE(Box("ckActive_Exchange")->isEnabled());
    sale->click();
    EXPECT_FALSE(archive->isChecked());
    EXPECT_TRUE(Box("ckActive_Exchange")->isEnabled());

    // Ticking "Архив" unticks both and remembers them once.
    archive->click();
    EXPECT_FALSE(sale->isChecked());
    rent->click();
    archive->click();
    EXPECT_FALSE(rent->isChecked());
    answers = {QMessageBox::No};
    // The first box answered No makes Save return false; the remembered sale box is ticked again
    // and ACTIVE_NOT stays 0 in the table.
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(sale->isChecked()) << "the first remembered pair";
    EXPECT_FALSE(rent->isChecked());
    EXPECT_FALSE(archive->isChecked());
    EXPECT_EQ(Value("HOUSE", kOkHouse, "ACTIVE_NOT").toInt(), 0);

    // None ticked: the offer type is asked for and nothing is written.
    archive->click();
    // Two archive clicks, first restoring then archiving with nothing remembered anew, leave all
    // three boxes unticked.
    archive->click();
    ASSERT_FALSE(sale->isChecked() || rent->isChecked() || archive->isChecked());
    boxes.clear();
    EXPECT_FALSE(form->Save());
    // A missing offer type is a blocking warning of a different wording than the soft "not filled"
    // ones, and EDIT_DT shows no row was written.
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить Тип предложения"});
    EXPECT_EQ(Value("HOUSE", kOkHouse, "EDIT_DT").toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(9, 10)));
}

TEST_F(OfferKindEditorsTest, HouseShareStatusAndElectricity) {
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    QCheckBox* partBox = Box("ckHOUSE_PART");
    auto* part = Widget<QLineEdit>("edHOUSE_PART");
    // The share box stays disabled until a house type that allows a share is chosen; ticking it
    // enables the share field prefilled with 1/2.
    EXPECT_FALSE(partBox->isEnabled());
    Choose("tvHouse_Type_Id", 1364);
    ASSERT_TRUE(partBox->isEnabled()) << "the house type that allows a share";
    EXPECT_FALSE(part->isEnabled());
    partBox->click();
    EXPECT_TRUE(part->isEnabled());
    EXPECT_EQ(part->text(), QStringLiteral("1/2"));

    // Typed letters are refused; a pasted text keeps its digits and slashes.
    part->clear();
    part->setFocus();
    // Letters are dropped keystroke by keystroke, so "3a/b4" becomes "3/4"; pasting "1a/2b"
    // likewise keeps "1/2".
    QTest::keyClicks(part, QStringLiteral("3a/b4"));
    EXPECT_EQ(part->text(), QStringLiteral("3/4"));
    part->clear();
    QApplication::clipboard()->setText(QStringLiteral("1a/2b"));
    QTest::keyClick(part, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(part->text(), QStringLiteral("1/2"));

    // The rent-until date only for the status with a date; cleared otherwise.
    auto* until = Widget<TDateEdit>("dtRENT_UNTIL_DT");
    // Setting a binding directly does not refresh enabling, so UpdateControls is called after each
    // status change; the save below shows the date is cleared, not only disabled.
    Binding("STATUS_ID")->SetId(1744);
    form->UpdateControls();
    EXPECT_TRUE(until->isEnabled());
    Binding("RENT_UNTIL_DT")->SetValue(QStringLiteral("01.02.2030"));
    Binding("STATUS_ID")->SetId(1713);
    form->UpdateControls();
    EXPECT_FALSE(until->isEnabled());

    // No electricity: voltage, power and reserve go.
    Widget<QRadioButton>("rbElectro_Voltage_2")->click();
    Binding("ELECTRO_POWER")->SetValue(QStringLiteral("15"));
    Box("ckElectro_Reserve")->click();
    Box("ckElectro_Not")->click();
    for (const char* name :
         {"rbElectro_Voltage_1", "rbElectro_Voltage_2", "edElectro_Power", "ckElectro_Reserve"})
        EXPECT_FALSE(Widget(name)->isEnabled()) << name;

    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
    EXPECT_EQ(Value("HOUSE", kOkHouse, "HOUSE_PART").toString(), QStringLiteral("1/2"));
    EXPECT_EQ(Value("HOUSE", kOkHouse, "HOUSE_TYPE_ID").toInt(), 1364);
    EXPECT_TRUE(Value("HOUSE", kOkHouse, "RENT_UNTIL_DT").isNull());
    EXPECT_EQ(Value("HOUSE", kOkHouse, "ELECTRO_NOT").toInt(), 1);
    EXPECT_TRUE(Value("HOUSE", kOkHouse, "ELECTRO_VOLTAGE").isNull() ||
                Value("HOUSE", kOkHouse, "ELECTRO_VOLTAGE").toInt() == 0);
    EXPECT_TRUE(Value("HOUSE", kOkHouse, "ELECTRO_POWER").isNull() ||
                Value("HOUSE", kOkHouse, "ELECTRO_POWER").toDouble() == 0);
    EXPECT_EQ(Value("HOUSE", kOkHouse, "ELECTRO_RESERVE").toInt(), 0);
}

// The demo's units: square metre (1), hundredth (100), hectare (10 000).
TEST_F(OfferKindEditorsTest, PlotAreaInTheOtherUnits) {
    // A house shows its plot in the other units as it opens.
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    auto* transfer = Widget<QLabel>("laSquare_Ground_Transfer");
    // A plot of 8 hundredths is 8×100 = 800 m² and 800/10000 = 0,08 ha; typing 10 gives 1000 m²
    // and 0,1 ha.
    EXPECT_EQ(transfer->text(), QStringLiteral("800 кв.м, 0,08 га"));
    Type("edSQUARE_GROUND", QStringLiteral("10"));
    EXPECT_EQ(transfer->text(), QStringLiteral("1000 кв.м, 0,1 га"));
    // Index 2 picks hectares: 10 ha is 100000 m² and 1000 hundredths.
    Widget<QComboBox>("cbSQUARE_GROUND_UNIT_ID")->setCurrentIndex(2);
    EXPECT_EQ(transfer->text(), QStringLiteral("100000 кв.м, 1000 сот."));
    delete form.data();

    // A land offer opens with the label empty; a unit of factor 0 is left out.
    Sql(QStringLiteral("UPDATE REFERENCE SET VAL='0' WHERE ID=1179"));
    ASSERT_TRUE(dm.ReloadReferences());
    ASSERT_NE(Open<TfmEditLand>(DC_LAND, kOkLand), nullptr);
    transfer = Widget<QLabel>("laSquare_Ground_Transfer");
    EXPECT_EQ(transfer->text(), QString());
    Type("edSQUARE_GROUND", QStringLiteral("12"));
    // 12 hundredths show only as 1200 m², since the unit whose factor is 0 is left out.
    EXPECT_EQ(transfer->text(), QStringLiteral("1200 кв.м"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("laPlans"))->text(), QStringLiteral("Планы участка "));
}

TEST_F(OfferKindEditorsTest, ValidationAsksPerKind) {
    // A house plot area without its unit is refused.
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    // An area with no unit chosen is a blocking error naming the unit field.
    Widget<QComboBox>("cbSQUARE_GROUND_UNIT_ID")->setCurrentIndex(-1);
    EXPECT_FALSE(form->Save());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.join(u'\n').contains(QStringLiteral("Единица площади")))
        << boxes.join(u'\n').toStdString();
    // Without an area the unit is not needed; the area itself is asked about.
    boxes.clear();
    Type("edSQUARE_GROUND", QString());
    // With the area cleared the save goes through, and only a soft warning names the area.
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(Asked().contains(QStringLiteral("Земельный участок Площадь"))) << Asked().toStdString();
    EXPECT_FALSE(boxes.join(u'\n').contains(QStringLiteral("Единица площади")));
    delete form.data();

    // A garage with an area asks nothing about length and width; without one it asks all three.
    ASSERT_NE(Open<TfmEditGarage>(DC_GARAGE, kOkGarage), nullptr);
    boxes.clear();
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_FALSE(Asked().contains(QStringLiteral("Длина")));
    EXPECT_FALSE(Asked().contains(QStringLiteral("Ширина")));
    // Clearing the garage's area makes the save warn about length, width and area together, in
    // that order.
    Type("edSQUARE", QString());
    boxes.clear();
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(Asked().contains(QStringLiteral("Длина,Ширина,Площадь"))) << Asked().toStdString();
    delete form.data();

    // Land of type 1461 asks for the building's area and levels; other types do not.
    ASSERT_NE(Open<TfmEditLand>(DC_LAND, kOkLand), nullptr);
    boxes.clear();
    ASSERT_TRUE(form->Save());
    EXPECT_FALSE(Asked().contains(QStringLiteral("Площадь общая"))) << Asked().toStdString();
    // Only land type 1461 adds the building's levels and total area to the warnings.
    Choose("tvLand_Type_Id", 1461);
    boxes.clear();
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(Asked().contains(QStringLiteral("Количество уровней постройки,Площадь общая")))
        << Asked().toStdString();
}

TEST_F(OfferKindEditorsTest, NewGarageKeepsANegativeOrEmptyFloor) {
    ASSERT_NE(OpenNew<TfmEditGarage>(DC_GARAGE), nullptr);
    Box("ckActive_Sale")->click();
    Type("edSQUARE", QStringLiteral("18"));
    auto* floor = Widget<TSpinEdit>("edOBJECT_FLOOR");
    // A new garage starts with an empty floor; typing "-1" is kept as a negative floor.
    EXPECT_EQ(floor->Text(), QString()) << "a new garage has no floor";
    floor->setFocus();
    QTest::keyClicks(floor, QStringLiteral("-1"));
    EXPECT_EQ(floor->Text(), QStringLiteral("-1"));
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
    const qint64 id = form->ObjectId();
    // Ids carry the owning user in their upper digits, e.g. 1020000112 / 10000000 = 102.
    EXPECT_EQ(id / 10000000, kIvanov) << "an id of the user's";
    EXPECT_EQ(Value("GARAGE", id, "OBJECT_FLOOR").toInt(), -1);
    // A newly saved garage gets LOCAL_CHANGE_TYPE 1.
    EXPECT_EQ(Value("GARAGE", id, "LOCAL_CHANGE_TYPE").toInt(), 1);
    // Clearing the floor saves NULL rather than 0.
    floor->SetText(QString());
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(Value("GARAGE", id, "OBJECT_FLOOR").isNull());
}

TEST_F(OfferKindEditorsTest, MatchRelevantFieldsPerKind) {
    struct Case {
        DataClass dc;
        qint64 id;
        const char* field;
        QString value;
        bool relevant;
    };
    const Case cases[] = {
        {DC_HOUSE, kOkHouse, "SQUARE_HOUSE", "150", true}, {DC_HOUSE, kOkHouse, "FENCE", "Забор", false},
        {DC_GARAGE, kOkGarage, "GATE_WIDTH", "3", true},   {DC_LAND, kOkLand, "SQUARE_GROUND", "12", true},
        {DC_LAND, kOkLand, "FENCE", "Сетка", false},
    };
    for (const bool simplified : {false, true}) {
        // Set before each open so the form is built in that address mode.
        ProgramSettings().SimplifiedAddressMode = simplified;
        for (const Case& c : cases) {
            ASSERT_NE(Open<TEditFormOffer>(c.dc, c.id), nullptr);
            // A freshly opened form reports no match-relevant change; then one field set through
            // its binding must report the change listed for it.
            EXPECT_FALSE(form->IsMatchRelevantChanged()) << c.field;
            TDVControl* binding = Binding(c.field);
            ASSERT_NE(binding, nullptr) << c.field;
            binding->SetValue(c.value);
            EXPECT_EQ(form->IsMatchRelevantChanged(), c.relevant) << c.field << " simplified " << simplified;
            delete form.data();
        }
    }
}

TEST_F(OfferKindEditorsTest, ResortWordingAndRows) {
    // City 5402 is the resort city, which switches the room wording and enables sleeping places
    // and sea view.
    Sql(QStringLiteral("UPDATE HOUSE SET CITY_ID=%1 WHERE ID=%2").arg(kOkResortCity).arg(kOkHouse));
    Sql(QStringLiteral("UPDATE LAND SET CITY_ID=%1 WHERE ID=%2").arg(kOkResortCity).arg(kOkLand));
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число спален:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_LIVING")->text(), QStringLiteral("Комнаты:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_KITCHEN")->text(), QStringLiteral("Гостиная:"));
    EXPECT_TRUE(Widget("edSLEEPS")->isEnabled());
    EXPECT_TRUE(Box("ckSEASCAPE")->isEnabled());
    // With resort wording a cleared room count is warned about as "Число спален".
    Type("edROOM_COUNT", QString());
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(Asked().contains(QStringLiteral("Число спален,"))) << Asked().toStdString();
    delete form.data();

    ASSERT_NE(Open<TfmEditLand>(DC_LAND, kOkLand), nullptr);
    // Land uses the area wording for the same two fields.
    EXPECT_EQ(form->CaptionLabel("laROOM_COUNT")->text(), QStringLiteral("Число спален:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_LIVING")->text(), QStringLiteral("Площадь комнат:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_KITCHEN")->text(), QStringLiteral("Площадь гостиной:"));
    delete form.data();

    // Elsewhere the sleeping places and the sea view are hidden and emptied at saving.
    Sql(QStringLiteral("UPDATE HOUSE SET CITY_ID=5401, SLEEPS=6, SEASCAPE=1 WHERE ID=%1").arg(kOkHouse));
    ASSERT_NE(Open<TfmEditHouse>(DC_HOUSE, kOkHouse), nullptr);
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число комнат:"));
    EXPECT_FALSE(Widget("edSLEEPS")->isEnabled());
    EXPECT_FALSE(Box("ckSEASCAPE")->isVisible());
    Binding("FENCE")->SetValue(QStringLiteral("Забор"));
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(Value("HOUSE", kOkHouse, "SLEEPS").isNull() ||
                Value("HOUSE", kOkHouse, "SLEEPS").toInt() == 0);
    EXPECT_EQ(Value("HOUSE", kOkHouse, "SEASCAPE").toInt(), 0);
}

} // namespace
