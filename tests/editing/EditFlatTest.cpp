/*
 * Drives the flat editing window through the fixture's form manager and checks both the widgets
 * and the FLAT table and its detail tables. Tests open existing or new flats, act on them by
 * setting fields in code, by keys and by real clicks, then save or close and read rows back with
 * SQL. The fixture class adds a few helpers: filling what a save requires, writing a test JPEG,
 * and queuing scripted handlers for modal dialogs, which must be queued before the click that
 * opens the dialog. It also replaces the auto-match service with a recorder of ids. The fixture's
 * shared lists hold the texts of shown message boxes and the answers to give them, and tests clear
 * them before the step they check.
 */
#include "DetailsFixture.h"

#include "support/TestPictures.h"

#include "core/base/CoreServices.h"
#include "core/data/Buildings.h"
#include "editing/base/EditDataObject.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/estate/EditFlat.h"
#include "editing/frames/FinancialFrames.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectLocation.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditWidgets.h"
#include "framework/itemlist/ItemEditor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace edtest;

namespace {

// City ids used with CITY_ID and SetCity. The tests expect kZaozersk to switch on the resort
// captions and fields, while kPrirechensk, the ordinary city, hides them.
constexpr int kPrirechensk = 5401;
constexpr int kZaozersk = 5402; // a resort city

// The program's flat editor (the table's maker), opened through the window manager; the matching
// run is counted.
class EditFlatTest : public DetailsTest {
protected:
    // The base SetUp must run first so the manager and services exist. After it, the core services
    // are copied, changed and set back, so the recorder is in place before any form opens.
    void SetUp() override {
        DetailsTest::SetUp();
        SetEditFormMaker(DC_FLAT, {});
        TCoreServices core = CoreServices();
        // Ignores the widget and the int argument, appends the object id and reports success, so
        // matching tests count runs instead of matching.
        core.RunAutoMatch = [this](QWidget*, int, qint64 id) {
            matchRuns << id;
            return true;
        };
        SetCoreServices(core);
    }

    // A window that is not a TfmEditFlat casts to null. The EXPECT logs the error text but the
    // null is still returned, so each caller asserts it again before use.
    TfmEditFlat* OpenFlat(qint64 id) {
        auto* form = dynamic_cast<TfmEditFlat*>(manager->OpenEditForm(nullptr, DC_FLAT, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // The new record already has its ObjectId before any save; tests read it first to query the
    // rows written later.
    TfmEditFlat* NewFlat() {
        auto* form = dynamic_cast<TfmEditFlat*>(manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Looks a data control up by its database field name; when none matches, the failure message
    // names the field.
    static TDVControl* Field(TfmEditFlat* form, const char* name) {
        TDVControl* c = form->EditData()->FindByField(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // True only when the control is bound, belongs to a subgroup, and that subgroup is hidden. An
    // unknown name or a control without a subgroup gives false, so it reads as shown.
    static bool RowHidden(TfmEditFlat* form, const char* control) {
        const TDVControl* c = form->Binding(QLatin1String(control));
        return c && c->SubGroup && c->SubGroup->IsHidden();
    }
    // The address and deal a new flat needs to be saved without questions.
    void FillRequired(TfmEditFlat* form) {
        // Ticking Sale gives the offer its required deal type, which
        // TheDealBoxesRuleTheArchiveAndAnOfferNeedsOne shows a save refuses without. The city goes
        // both into CITY_ID and into the estate data, because the city-dependent rules are driven
        // through SetCity.
        form->Control<QCheckBox>("ckActive_Sale")->click();
        Field(form, "REGION_ID")->SetId(54);
        Field(form, "CITY_ID")->SetId(kPrirechensk);
        form->EstateEditData()->SetCity(kPrirechensk);
        Field(form, "ROOM_COUNT")->SetValue(QStringLiteral("2"));
        Field(form, "PRICE_FULL")->SetValue(QStringLiteral("5000000"));
        Field(form, "PRICE_CURRENCY_ID")->SetId(1172);
    }
    // A new flat with what a save needs, on screen for keys and clicks.
    TfmEditFlat* ShownNewFlat() {
        // Returns null when NewFlat failed, so callers only assert once. Key clicks and focus
        // changes need a mapped window, so it waits until the window is exposed.
        TfmEditFlat* form = NewFlat();
        if (!form)
            return nullptr;
        FillRequired(form);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    // Fills the columns text and the id into one SELECT and returns the first value as text. The
    // columns may be an expression, e.g. "A || ':' || B" with A=1 and B=2 returns "1:2", so one
    // call can check several columns.
    QString FlatRow(qint64 id, const QString& columns) {
        return Scalar(QStringLiteral("SELECT %1 FROM FLAT WHERE ID=%2").arg(columns).arg(id)).toString();
    }
    // Writes a 64×48 red JPEG under sourceDir, creating the folder first, and overwrites any
    // earlier file of that name. SaveToFolderWritesThePhotosTheWindowHolds checks that size on the
    // exported copy.
    QString Picture(const QString& name) {
        const QString path = sourceDir.path() + u'/' + name;
        QDir().mkpath(sourceDir.path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dvtest::SolidJpeg(64, 48, Qt::red));
        return path;
    }
    // The link dialog is modal, so its handler is queued before the button click that opens it.
    // The handler requires exactly two line edits, fills the first with the name and the second
    // with the link, and confirms. An ASSERT inside the lambda leaves only the lambda, so tests
    // confirm the handler ran with script.Done().
    void AddLink(TfmEditFlat* form, const QString& name, const QString& link) {
        script.Add([name, link](QWidget* w) {
            auto* dialog = dynamic_cast<TDVItemEditorForm*>(w);
            ASSERT_NE(dialog, nullptr);
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 2);
            edits[0]->setText(name);
            edits[1]->setText(link);
            dialog->btOK->click();
        });
        form->findChild<QPushButton*>(QStringLiteral("btAddWebLink"))->click();
    }
    // The list's file chooser is replaced with one that returns the test picture, so AddImages
    // adds it without a dialog.
    void AddPhoto(TfmEditFlat* form) {
        const QString path = Picture(QStringLiteral("a.jpg"));
        form->Photo->Photos->List().chooseFiles = [path](QWidget*) { return QStringList{path}; };
        form->Photo->Photos->List().AddImages();
    }
    // chosen is set before the click so that the add-file button gets plan.txt; the tests then
    // expect one file row.
    void AddFile(TfmEditFlat* form) {
        chosen = {Source(QStringLiteral("plan.txt"))};
        form->findChild<QPushButton*>(QStringLiteral("btAddFile"))->click();
    }

    // Handlers for the modal dialogs opened by the next steps, taken in the order they were added.
    ModalScript script;
    QList<qint64> matchRuns;
};

// Skips separators and hidden actions and keeps the toolbar's order, so the result is the row of
// captions the user sees.
QStringList actionTexts(QToolBar* bar) {
    QStringList texts;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    return texts;
}

} // namespace

TEST_F(EditFlatTest, TheFlatEditorShowsItsGroupsToolbarAndFrames) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    // The whole list is compared, so a reordered, added or hidden action fails the test.
    EXPECT_EQ(actionTexts(form->findChild<QToolBar*>(QStringLiteral("tbTop"))),
              (QStringList{"Сохранить", "Клонировать", "Снять предложение", "Карточка", "Презентация", "Сообщения",
                           "Передать права", "Выделить цветом", "Схема здания", "Скопировать ссылку"}));
    ASSERT_NE(form->FullLocation, nullptr);
    ASSERT_NE(form->gdFirstImages, nullptr);
    // The window and the Intermediary frame are expected to share one currency label.
    EXPECT_EQ(form->CurrencyLabel(), form->Intermediary->CurrencyLabel());

    QStringList groups;
    QTreeWidgetItem* technical = nullptr;
    // Captions are trimmed before comparing. The technical group is kept to check its sub-nodes
    // afterwards.
    for (int i = 0; i < form->Navigator->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = form->Navigator->topLevelItem(i);
        groups << node->text(0).trimmed();
        if (node->text(0).trimmed() == QStringLiteral("Технические характеристики"))
            technical = node;
    }
    // A caption that is missing gives -1. EXPECT_LT(at(type), at(later)) then fails for a missing
    // later group, so the loop also checks that each group exists.
    const auto at = [&groups](const char* caption) { return groups.indexOf(QString::fromUtf8(caption)); };
    EXPECT_EQ(at("Тип предложения"), 0);
    EXPECT_EQ(at("Число комнат"), 1);
    EXPECT_LT(at("Число комнат"), at("Тип квартиры (здания)"));
    // Greater than 2 means at least three nodes, the location's, come between "Число комнат" and
    // the building type.
    EXPECT_GT(at("Тип квартиры (здания)"), 2) << "the location's nodes come first";
    for (const char* later : {"Этаж", "Размеры", "Технические характеристики", "Обстановка, расположение",
                              "Финансовые условия", "Раздел комиссии", "Фото, изображения, файлы, ссылки"})
        EXPECT_LT(at("Тип квартиры (здания)"), at(later)) << later;
    EXPECT_LT(at("Финансовые условия"), at("Раздел комиссии"));
    EXPECT_LT(at("Раздел комиссии"), at("Фото, изображения, файлы, ссылки"));
    ASSERT_NE(technical, nullptr) << groups.join(u'|').toStdString();
    QStringList subNodes;
    for (int i = 0; i < technical->childCount(); ++i)
        subNodes << technical->child(i)->text(0).trimmed();
    EXPECT_EQ(subNodes, (QStringList{"Коммуникации", "Санузел, сантехника, арматура", "Конструкции здания",
                                     "Балкон, лоджия", "Окна", "Двери", "Отделка", "Состояние объекта"}));

    // The fixed list of guests and the record as loaded.
    auto* guests = form->Control<QComboBox>("cbGuest_Count");
    // Nine fixed entries are expected, from "-" up to "8 и больше".
    ASSERT_EQ(guests->count(), 9);
    EXPECT_EQ(guests->itemText(0), QStringLiteral("-"));
    EXPECT_EQ(guests->itemText(8), QStringLiteral("8 и больше"));
    EXPECT_EQ(Field(form, "ROOM_COUNT")->GetValue(), QStringLiteral("2"));
    // Every control and frame that reports a change right after loading is collected with its
    // field name or class name, so a failure names the culprit. Loading alone must leave the
    // record unmodified.
    QStringList modified;
    for (int i = 0; i < form->EditData()->Count(); ++i)
        if (TDVControl* c = form->EditData()->GetControl(i); c->GetModified())
            modified << c->FieldName + QStringLiteral(" ") + c->ClassName();
    for (TEditFrame* f : form->Frames())
        if (f->IsModified())
            modified << f->metaObject()->className();
    EXPECT_TRUE(modified.isEmpty()) << modified.join(u',').toStdString();
    EXPECT_FALSE(form->EditData()->GetModified());
}

TEST_F(EditFlatTest, TheDealBoxesRuleTheArchiveAndAnOfferNeedsOne) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    // ckActive_Not is the archive box. The expectations below show that it is set when no deal box
    // is left and cleared when one is ticked again.
    auto* sale = form->Control<QCheckBox>("ckActive_Sale");
    auto* archive = form->Control<QCheckBox>("ckActive_Not");
    auto* withdraw = form->findChild<QAction*>(QStringLiteral("acWithdraw"));
    ASSERT_TRUE(sale->isChecked());
    EXPECT_TRUE(form->Control("ckUrgent_Sale")->isEnabled());
    EXPECT_TRUE(withdraw->isEnabled());
    // Unticking the only deal box archives the flat: withdrawal and the sale-only boxes such as
    // urgent sale and new building are disabled.
    sale->click();
    EXPECT_TRUE(archive->isChecked());
    EXPECT_FALSE(withdraw->isEnabled());
    EXPECT_FALSE(form->Control("ckUrgent_Sale")->isEnabled());
    EXPECT_FALSE(form->Control("ckNew_Building")->isEnabled());
    sale->click();
    EXPECT_FALSE(archive->isChecked());

    // None of the three: the warning, and nothing is written.
    sale->click();
    // Sale was just unticked, which archived the flat; unticking the archive box as well leaves no
    // box of the three ticked.
    archive->click();
    ASSERT_FALSE(archive->isChecked());
    ASSERT_FALSE(sale->isChecked());
    // Cleared so that the comparison sees only the messages of this save.
    boxes.clear();
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить Тип предложения"});
    // The refused save wrote nothing, so the row still has the sale flag loaded at the start.
    EXPECT_EQ(FlatRow(kFlat1, QStringLiteral("ACTIVE_SALE")), QStringLiteral("1"));
}

TEST_F(EditFlatTest, TheRulesFollowToiletsStatusDeliveryAndRent) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    // SetText does not leave the box, so the rules are run by calling DefaultChange by hand. Two
    // toilets disable the toilet type combo and its label, and one enables them again.
    auto* toilets = form->Control<TSpinEdit>("edTOILET_COUNT");
    toilets->SetText(QStringLiteral("2"));
    form->DefaultChange();
    EXPECT_FALSE(form->Control("cbTOILET_ID")->isEnabled());
    EXPECT_FALSE(form->Control("laTOILET_ID")->isEnabled());
    toilets->SetText(QStringLiteral("1"));
    form->DefaultChange();
    EXPECT_TRUE(form->Control("cbTOILET_ID")->isEnabled());

    // The rent-until date starts disabled with its row hidden. Setting the status combo to 1744 is
    // expected to enable it and show the row.
    EXPECT_FALSE(form->Control("dtRENT_UNTIL_DT")->isEnabled());
    EXPECT_TRUE(RowHidden(form, "dtRENT_UNTIL_DT"));
    form->EditData()->SetComboId(form->Control("cbSTATUS_ID"), 1744);
    form->DefaultChange();
    EXPECT_TRUE(form->Control("dtRENT_UNTIL_DT")->isEnabled());
    EXPECT_FALSE(RowHidden(form, "dtRENT_UNTIL_DT"));

    // A new building, delivered: the delivery term is zeroed and closed.
    form->Control<QCheckBox>("ckNew_Building")->click();
    // Ticking new building enables the delivered box. Ticking delivered then overwrites the year
    // 2027 with 0 and disables the year and its label.
    ASSERT_TRUE(form->Control("ckDELIVERED")->isEnabled());
    Field(form, "DELIVERY_YEAR")->SetValue(QStringLiteral("2027"));
    form->Control<QCheckBox>("ckDELIVERED")->click();
    EXPECT_EQ(Field(form, "DELIVERY_YEAR")->GetValue(), QStringLiteral("0"));
    EXPECT_FALSE(form->Control("edDELIVERY_YEAR")->isEnabled());
    EXPECT_FALSE(form->Control("laDelivery")->isEnabled());

    // Guests and house rules belong to rent.
    EXPECT_TRUE(RowHidden(form, "cbGuest_Count"));
    // Guest count is hidden and pets are disabled until the rent box is ticked; children's row is
    // then shown too.
    EXPECT_FALSE(form->Control("ckAllowed_Pets")->isEnabled());
    form->Control<QCheckBox>("ckActive_Rent")->click();
    EXPECT_FALSE(RowHidden(form, "cbGuest_Count"));
    EXPECT_TRUE(form->Control("ckAllowed_Pets")->isEnabled());
    EXPECT_FALSE(RowHidden(form, "ckAllowed_Children"));

    // Rooms of a shared flat only in a shared flat.
    EXPECT_TRUE(RowHidden(form, "edROOM_COUNT_TOTAL"));
    // The total room count row stays hidden until the in-communal box is ticked.
    form->Control<QCheckBox>("ckIN_COMMUNAL")->click();
    EXPECT_FALSE(RowHidden(form, "edROOM_COUNT_TOTAL"));
}

// The toilets and the floor box run the flat's rules when the agent leaves them, not while he
// types: typed with the keys, left with Tab.
TEST_F(EditFlatTest, LeavingTheToiletsOrTheFloorBoxRunsTheRules) {
    // The window is shown and made active because focus, Ctrl+A and Tab only work on an active
    // window.
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    form->ExpandAllGroups(false);
    form->show();
    QApplication::setActiveWindow(form);
    QAction* scheme = form->findChild<QAction*>(QStringLiteral("acBuildingScheme"));
    ASSERT_NE(scheme, nullptr);
    // A flat number with an empty floor keeps the building scheme disabled, so a floor typed later
    // can be seen enabling it. One toilet keeps the toilet type enabled, so two typed later can be
    // seen disabling it.
    Field(form, "FLAT_NUM")->SetValue(QStringLiteral("12"));
    Field(form, "OBJECT_FLOOR")->SetValue(QString());
    form->UpdateControls();
    ASSERT_FALSE(scheme->isEnabled());
    ASSERT_TRUE(form->Control("cbTOILET_ID")->isEnabled());
    // Each case names a box, the text typed into it, and a check that is true only once the rules
    // have run. Ctrl+A selects the old text so the typing replaces it. The check must be false
    // after typing and true only after Tab.
    const struct {
        const char* box;
        const char* typed;
        std::function<bool()> ruled;
    } cases[] = {
        {"edTOILET_COUNT", "2", [&] { return !form->Control("cbTOILET_ID")->isEnabled(); }},
        {"edObject_Floor", "4", [&] { return scheme->isEnabled(); }},
    };
    for (const auto& c : cases) {
        QWidget* box = form->Control(QLatin1String(c.box));
        box->setFocus();
        ASSERT_TRUE(box->hasFocus()) << c.box;
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QLatin1String(c.typed));
        EXPECT_FALSE(c.ruled()) << c.box << ": not while typing";
        // Tab moves focus out of the box. Leaving the box, not the keystrokes, is what the
        // expected change depends on.
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_FALSE(box->hasFocus()) << c.box;
        EXPECT_TRUE(c.ruled()) << c.box << ": on leaving";
    }
    // Answering No to the question on close leaves the changes unsaved, so the later tests see the
    // loaded record.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
}

TEST_F(EditFlatTest, AResortCityNamesBedroomsAndOtherCitiesEmptyTheResortFieldsAtSave) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    // Only SetCity and UpdateControls are called, no field leave, so the captions and enabled
    // states come from UpdateControls.
    form->EstateEditData()->SetCity(kZaozersk);
    form->UpdateControls();
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число спален:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_LIVING")->text(), QStringLiteral("Комнаты:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_KITCHEN")->text(), QStringLiteral("Гостиная:"));
    // The field's caption changes as well as the label, so messages naming the field say "Число
    // спален".
    EXPECT_EQ(Field(form, "ROOM_COUNT")->Caption, QStringLiteral("Число спален"));
    EXPECT_TRUE(form->Control("edSLEEPS")->isEnabled());
    EXPECT_TRUE(form->Control("ckSEASCAPE")->isEnabled());
    EXPECT_FALSE(RowHidden(form, "edSLEEPS"));
    Field(form, "SLEEPS")->SetValue(QStringLiteral("4"));
    Field(form, "SEASCAPE")->SetValue(QStringLiteral("1"));

    // Back to an ordinary city, the resort rows are hidden but SLEEPS=4 and SEASCAPE=1 are still
    // held in the fields until the save.
    form->EstateEditData()->SetCity(kPrirechensk);
    form->UpdateControls();
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число комнат:"));
    EXPECT_EQ(form->CaptionLabel("laSQUARE_KITCHEN")->text(), QStringLiteral("Кухня:"));
    EXPECT_FALSE(form->Control("edSLEEPS")->isEnabled());
    EXPECT_TRUE(RowHidden(form, "edSLEEPS"));
    EXPECT_TRUE(RowHidden(form, "ckSEASCAPE"));
    // The save is expected to empty the resort fields. COALESCE turns a NULL into 0, so "0:0"
    // passes whether the columns were cleared to NULL or to 0.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    // Emptied: a number never given is kept as 0.
    EXPECT_EQ(FlatRow(kFlat1, QStringLiteral("COALESCE(SLEEPS, 0) || ':' || COALESCE(SEASCAPE, 0)")),
              QStringLiteral("0:0"));
}

TEST_F(EditFlatTest, TheBuildingSchemeNeedsAFloorAndAFlatNumber) {
    QList<int> flatNumbers;
    TFormFactories factories = FormFactories();
    // The scheme window factory is replaced with one that records the flat number and returns
    // null, so triggering the action opens nothing.
    factories.CreateBuildingScheme = [&flatNumbers](TFormManager&, const TBuildingAddress&, int,
                                                    int flatNumber) -> TBuildingSchemeFormBase* {
        flatNumbers << flatNumber;
        return nullptr;
    };
    SetFormFactories(factories);
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    QAction* scheme = form->findChild<QAction*>(QStringLiteral("acBuildingScheme"));
    ASSERT_NE(scheme, nullptr);
    TDVControl* flatNum = Field(form, "FLAT_NUM");
    const struct {
        const char* floor;
        const char* number;
        bool enabled;
    } cases[] = {{"4", "", false}, {"4", "12а", false}, {"", "12", false}, {"0", "12", false}, {"4", "12", true}};
    for (const auto& c : cases) {
        Field(form, "OBJECT_FLOOR")->SetValue(QLatin1String(c.floor));
        flatNum->SetValue(QString::fromUtf8(c.number));
        form->UpdateControls();
        EXPECT_EQ(scheme->isEnabled(), c.enabled) << c.floor << " " << c.number;
    }
    scheme->trigger();
    // The action passes the flat number as an int, so the number 12 reaches the factory.
    EXPECT_EQ(flatNumbers, QList<int>{12});
}

TEST_F(EditFlatTest, AKnownBuildingFillsTypeMaterialFloorsAndHeight) {
    // "Кв-1" moves into the demo's building Ленина 10, whose values differ from its own.
    Sql(QStringLiteral("UPDATE FLAT SET BUILDING_NUM=11 WHERE ID=%1").arg(kFlat1));
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    TfrObjectLocation* location = form->FullLocation;
    ASSERT_NE(location, nullptr);
    // Type 2100 and 5 floors are set and the modified flags cleared. Afterwards only what the
    // building fill changes counts as modified.
    Field(form, "FLAT_TYPE_ID")->SetId(2100);
    Field(form, "BUILDING_FLOOR")->SetValue(QStringLiteral("5"));
    form->EditData()->ClearModified();
    location->cbBuilding_Num->setEditText(QStringLiteral("10"));
    // The exit handler is called directly, as when focus leaves the house number. It fills type
    // 2099, material 2107, 9 floors and height 2.75 from building 10.
    location->cbBuilding_NumExit();
    EXPECT_EQ(Field(form, "FLAT_TYPE_ID")->GetId(), 2099);
    EXPECT_EQ(Field(form, "BUILDING_MATERIAL_ID")->GetId(), 2107);
    EXPECT_EQ(Field(form, "BUILDING_FLOOR")->GetValue(), QStringLiteral("9"));
    EXPECT_DOUBLE_EQ(form->Control<TSpinEdit>("edHEIGHT")->Value(), 2.75);
    // Each filled field must be marked modified so that the next save writes it.
    for (const char* field : {"FLAT_TYPE_ID", "BUILDING_MATERIAL_ID", "BUILDING_FLOOR", "HEIGHT"})
        EXPECT_TRUE(Field(form, field)->GetModified()) << field;
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
}

// The agent passes through "Улица" and "Номер дома" with Tab, as after a city whose books failed
// to download the focus lands in "Улица", and saves a new address note: "Кв-1" keeps its map point
// though its building Ленина 10 has none. A new house without a point then clears it.
TEST_F(EditFlatTest, PassingThroughTheAddressKeepsThePointAndANewHouseWithoutOneClearsIt) {
    // Both cases start from the same row, reset by SQL: a map point, building 10, an empty corpus
    // and an address note. The cases differ only in how the focus reaches "Улица".
    const struct {
        const char* name;
        bool refusedCity;
    } cases[] = {{"clicked into the street", false}, {"after a failed download of a city's books", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("UPDATE FLAT SET LATITUDE=53.3481, LONGITUDE=83.7798, BUILDING_NUM=10, CORPUS='', "
                           "ADDRESS_NOTE='вход со двора' WHERE ID=%1")
                .arg(kFlat1));
        TfmEditFlat* form = OpenFlat(kFlat1);
        ASSERT_NE(form, nullptr);
        TfrObjectLocation* location = form->FullLocation;
        ASSERT_NE(location, nullptr);
        form->show();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Scrolls every QScrollArea ancestor until the widget is visible, processes the pending
        // events so the layout settles, then clicks its centre with a real click.
        auto clickInto = [](QWidget* w) {
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(w);
            QCoreApplication::processEvents();
            RealClick(w, w->rect().center());
        };
        // Both coordinates are read as doubles and joined with ':'. 53.3481 and 83.7798 print back
        // as "53.3481:83.7798", and NULL or zero prints "0:0".
        auto point = [this] {
            const QString column = QStringLiteral("SELECT %1 FROM FLAT WHERE ID=%2");
            return QString::number(Scalar(column.arg(QStringLiteral("LATITUDE")).arg(kFlat1)).toDouble()) +
                   u':' +
                   QString::number(Scalar(column.arg(QStringLiteral("LONGITUDE")).arg(kFlat1)).toDouble());
        };
        // Tab is sent to the window, not to a widget, so it goes wherever focus is, as a real key
        // would.
        auto tab = [form] {
            QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        };
        // The city is changed to kZaozersk with focus in its box. Yes accepts the offer to
        // download its books; the download fails and the city goes back to kPrirechensk. Two
        // message boxes are expected, and the Tab leaves focus in "Улица".
        if (c.refusedCity) {
            // Заозёрск has no books here; the agent wants them, the download fails, the city
            // goes back and the Tab that left the city box lands in "Улица".
            location->cbCity_Id->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(location->cbCity_Id->hasFocus());
            Field(form, "CITY_ID")->SetId(kZaozersk);
            answers = {QMessageBox::Yes};
            tab();
            EXPECT_EQ(form->EstateEditData()->GetComboId(location->cbCity_Id), kPrirechensk);
            EXPECT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
        } else {
            clickInto(location->cbStreet_Id);
        }
        // From either path, two Tabs pass through the street and the house number without typing.
        // That must not count as a new house, so the point has to survive.
        ASSERT_TRUE(location->cbStreet_Id->hasFocus());
        tab();
        ASSERT_TRUE(location->cbBuilding_Num->hasFocus());
        tab();
        ASSERT_FALSE(location->cbBuilding_Num->hasFocus());
        clickInto(location->edADDRESS_NOTE);
        ASSERT_TRUE(location->edADDRESS_NOTE->hasFocus());
        // End puts the cursor after the loaded note so the typed text is appended to it.
        QTest::keyClick(form->windowHandle(), Qt::Key_End);
        TypeText(location->edADDRESS_NOTE, QStringLiteral(", код 12"));
        // laNoCoords hidden means the flat still has a map point, both before and after the save.
        EXPECT_TRUE(location->laNoCoords->isHidden());
        form->findChild<QAction*>(QStringLiteral("acSave"))->trigger();
        EXPECT_EQ(FlatRow(kFlat1, QStringLiteral("ADDRESS_NOTE")), QStringLiteral("вход со двора, код 12"));
        EXPECT_EQ(point(), QStringLiteral("53.3481:83.7798"));
        // The saved city, street and house confirm that passing through the address changed none
        // of them.
        EXPECT_EQ(FlatRow(kFlat1, QStringLiteral("CITY_ID || ':' || STREET_ID || ':' || BUILDING_NUM")),
                  QStringLiteral("5401:540131:10"));
        EXPECT_TRUE(location->laNoCoords->isHidden());

        // Ленина 12а, typed over the house number, has no point either: the flat's point goes.
        clickInto(location->cbBuilding_Num);
        // The house number is replaced with "12а", which has no point, and Tab leaves it. The
        // no-point label appears, and the save stores "12а" with an empty corpus and a point of
        // 0:0.
        ASSERT_TRUE(location->cbBuilding_Num->hasFocus());
        location->cbBuilding_Num->lineEdit()->selectAll();
        TypeText(location->cbBuilding_Num, QStringLiteral("12а"));
        tab();
        EXPECT_FALSE(location->laNoCoords->isHidden());
        form->findChild<QAction*>(QStringLiteral("acSave"))->trigger();
        EXPECT_EQ(FlatRow(kFlat1, QStringLiteral("BUILDING_NUM || CORPUS")), QStringLiteral("12а"));
        EXPECT_EQ(point(), QStringLiteral("0:0"));
        // No at the close question, then the message list is cleared so the second case counts its
        // boxes from zero.
        ASSERT_TRUE(CloseWindow(form, QMessageBox::No)) << boxes.join(u'\n').toStdString();
        boxes.clear();
    }
}

TEST_F(EditFlatTest, ANewFlatIsSavedWithItsDetailsAndStampedAgainOnTheNextSave) {
    TfmEditFlat* form = NewFlat();
    ASSERT_NE(form, nullptr);
    // The id is taken before the save because the detail rows and the CODE are looked up by it.
    const qint64 id = form->ObjectId();
    FillRequired(form);
    AddPhoto(form);
    AddFile(form);
    AddLink(form, QStringLiteral("Сайт"), QStringLiteral("example.com"));
    // Done confirms the link dialog's handler ran, so the link is in the window before the save.
    ASSERT_TRUE(script.Done());
    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    // CODE must equal the number text for this id and contain '-'.
    EXPECT_EQ(FlatRow(id, QStringLiteral("CODE")), dm.GetObjectNumberText(id));
    EXPECT_TRUE(FlatRow(id, QStringLiteral("CODE")).contains(u'-'));
    // After the first save LOCAL_CHANGE_TYPE is expected to be 1, EDIT_AGENT_ID the fixture's
    // agent, and REG_DT set.
    EXPECT_EQ(FlatRow(id, QStringLiteral("LOCAL_CHANGE_TYPE || ':' || EDIT_AGENT_ID || ':' || "
                                         "IIF(REG_DT IS NULL, 0, 1)")),
              QStringLiteral("1:%1:1").arg(kIvanov));
    // One photo, one file and one link are counted in one query. RDB$DATABASE is Firebird's
    // one-row system table, which gives the subselects a single row to come from.
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM OBJECT_PHOTO WHERE OBJECT_ID=%1) || ':' || "
                                          "(SELECT COUNT(*) FROM OBJECT_FILE WHERE OBJECT_ID=%1) || ':' || "
                                          "(SELECT COUNT(*) FROM OBJECT_WEBLINK WHERE OBJECT_ID=%1) FROM RDB$DATABASE")
                               .arg(id);
    EXPECT_EQ(Scalar(counts).toString(), QStringLiteral("1:1:1"));
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));

    // Reopening checks that the photo, the link and the file are read back from the tables, not
    // only held by the closed window.
    form = OpenFlat(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Photo->Photos->List().Count(), 1);
    EXPECT_EQ(Shown(form->findChild<QTreeView*>(QStringLiteral("gdWebLinks"))), QStringList{"Сайт"});
    EXPECT_EQ(Shown(form->findChild<QTreeView*>(QStringLiteral("gdFiles"))).size(), 1);
    Field(form, "ROOM_COUNT")->SetValue(QStringLiteral("3"));
    ASSERT_TRUE(form->Save());
    // The second save of the same record is expected to stamp LOCAL_CHANGE_TYPE as 2 and write the
    // new room count.
    EXPECT_EQ(FlatRow(id, QStringLiteral("LOCAL_CHANGE_TYPE || ':' || ROOM_COUNT")), QStringLiteral("2:3"));
}

// A street picked from the list, with the mouse or by typing and Down and Enter, is shown, saved
// with its id and full name and shown again; the type-ahead list is refilled when it closes.
TEST_F(EditFlatTest, AStreetPickedFromTheListIsSavedAndShownAgain) {
    // By mouse: the popup is opened, the row is found and scrolled into view, and its centre is
    // clicked with a real click. By keys: "Лен" opens a filtered popup whose first item must be
    // the street; Down then Enter picks it.
    const struct {
        const char* name;
        std::function<void(QComboBox*)> pick;
    } cases[] = {
        {"mouse",
         [](QComboBox* street) {
             street->showPopup();
             QAbstractItemView* list = street->view();
             const int row = street->findText(QStringLiteral("Ленина ул."));
             ASSERT_GE(row, 0);
             list->scrollTo(street->model()->index(row, 0));
             RealClick(list->viewport(), list->visualRect(street->model()->index(row, 0)).center());
         }},
        {"keys",
         [](QComboBox* street) {
             TypeText(street, QStringLiteral("Лен"));
             ASSERT_TRUE(street->view()->isVisible());
             ASSERT_EQ(street->itemText(0), QStringLiteral("Ленина ул."));
             QTest::keyClick(street->view(), Qt::Key_Down);
             QTest::keyClick(street->view(), Qt::Key_Enter);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own new flat, so a save in one case cannot satisfy the other.
        TfmEditFlat* form = ShownNewFlat();
        ASSERT_NE(form, nullptr);
        const qint64 id = form->ObjectId();
        auto* street = form->findChild<QComboBox*>(QStringLiteral("cbStreet_Id"));
        street->setFocus();
        c.pick(street);
        QCoreApplication::processEvents();
        // After the pick the popup must be closed and the list refilled. More than 2 items means
        // it no longer holds only the filtered matches.
        EXPECT_FALSE(street->view()->isVisible());
        EXPECT_EQ(street->currentText(), QStringLiteral("Ленина ул."));
        EXPECT_GT(street->count(), 2);
        ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
        // The row stores the street id and the name without the "ул." shown in the box.
        EXPECT_EQ(FlatRow(id, QStringLiteral("STREET_ID || ':' || STREET_NAME")), QStringLiteral("540131:Ленина"));
        ASSERT_TRUE(CloseWindow(form, QMessageBox::No));

        form = OpenFlat(id);
        ASSERT_NE(form, nullptr);
        // Reopened, the box is expected to rebuild the full shown name from the saved id.
        EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("cbStreet_Id"))->currentText(),
                  QStringLiteral("Ленина ул."));
        ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    }
}

// A money or area box takes no more digits than the value holds exactly: a longer number pasted
// is refused whole (not cut to another number), typing stops at the limit, and what the box
// shows is what is stored.
TEST_F(EditFlatTest, ANumberTooLongForItsBoxIsRefusedAndTheShownOneIsStored) {
    // The price box and the total area box are checked the same way: 21 nines pasted over a full
    // selection, then 21 nines typed.
    TfmEditFlat* form = ShownNewFlat();
    ASSERT_NE(form, nullptr);
    const qint64 id = form->ObjectId();
    const QString nines21(21, u'9');
    const QString nines15(15, u'9');
    const QList<TSpinEdit*> spins{form->findChild<TSpinEdit*>(QStringLiteral("edPrice_Full")), form->TotalAreaEdit()};
    for (TSpinEdit* box : spins) {
        ASSERT_NE(box, nullptr);
        SCOPED_TRACE(box->objectName().toStdString());
        QLineEdit* edit = box->findChild<QLineEdit*>();
        box->setFocus();
        edit->selectAll();
        const QString before = box->Text();
        QGuiApplication::clipboard()->setText(nines21);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // The pasted number is refused whole: the text stays what it was and is not cut to another
        // number.
        EXPECT_EQ(box->Text(), before);
        edit->selectAll();
        QTest::keyClicks(edit, nines21);
        // Typing stops at the limit, so 21 nines typed leave 15 nines, the most the value holds
        // exactly.
        EXPECT_EQ(box->Text(), nines15);
    }
    // A price worked out from the price of a metre can outgrow the column: the save names it and
    // the window keeps everything.
    auto* perMetre = form->findChild<TSpinEdit*>(QStringLiteral("edPRICE_M2"));
    // A price per metre of 1000 with an area of 15 nines makes a full price too large for the
    // column.
    ASSERT_NE(perMetre, nullptr);
    perMetre->setFocus();
    perMetre->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(perMetre->findChild<QLineEdit*>(), QStringLiteral("1000"));
    boxes.clear();
    // The save must fail with a warning that names the price box's field caption, and the window
    // must stay open with the area unchanged.
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(boxes.contains(QStringLiteral("Внимание!: Число в поле '%1' слишком велико для сохранения.")
                                   .arg(form->EditData()->FindByControl(spins[0])->Caption)))
        << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->TotalAreaEdit()->Text(), nines15);
    // The price is typed back to 15 nines, so the save goes through with both boxes at the limit.
    spins[0]->setFocus();
    spins[0]->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(spins[0]->findChild<QLineEdit*>(), nines15);
    EXPECT_EQ(spins[0]->Text(), nines15);
    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    for (TSpinEdit* box : spins) {
        const QString field = form->EditData()->FindByControl(box)->FieldName;
        // IIF yields 'exact' when the stored value equals 15 nines, and otherwise the stored value
        // as text, so a failure shows what was written.
        EXPECT_EQ(FlatRow(id, QStringLiteral("IIF(%1 = %2, 'exact', CAST(%1 AS VARCHAR(40)))").arg(field, nines15)),
                  QStringLiteral("exact"))
            << field.toStdString();
    }
}

// Characters the database's Windows-1251 text cannot hold (an emoji, a right-to-left mark, a
// zero-width space) are dropped as they are typed or pasted, so the record saves with the rest.
TEST_F(EditFlatTest, CharactersTheDatabaseCannotHoldAreDroppedAsTypedOrPasted) {
    // The unfit text holds an emoji, a zero-width space and a right-to-left mark, which the
    // database's Windows-1251 text cannot store.
    TfmEditFlat* form = ShownNewFlat();
    ASSERT_NE(form, nullptr);
    const qint64 id = form->ObjectId();
    const QString unfit = QStringLiteral("Дом \U0001F3E0у\u200Bреки\u200F");
    auto* line = form->findChild<QLineEdit*>(QStringLiteral("edADDRESS_NOTE"));
    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("mmNote_object"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(memo, nullptr);

    // On the line: "1" typed, the unfit text pasted, then an emoji and "!" typed. Only "1Дом
    // уреки!" may remain: the space before the dropped emoji stays.
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("1"));
    QGuiApplication::clipboard()->setText(unfit);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    TypeText(line, QStringLiteral("\U0001F600!"));
    EXPECT_EQ(line->text(), QStringLiteral("1Дом уреки!"));
    // Dropping characters must still leave the cursor at the end of the text.
    EXPECT_EQ(line->cursorPosition(), line->text().size());

    // In the memo the clipboard still holds the unfit text. After "a" and Return it is pasted,
    // then a right-to-left mark and "z" are typed, and only the fit characters may remain.
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    TypeText(memo, QStringLiteral("\u200Fz"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nДом уреки" "z"));

    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    EXPECT_EQ(FlatRow(id, QStringLiteral("ADDRESS_NOTE")), QStringLiteral("1Дом уреки!"));
    // Carriage returns are removed because the stored note may use CRLF where the memo has a bare
    // newline.
    EXPECT_EQ(FlatRow(id, QStringLiteral("NOTE_OBJECT")).remove(u'\r'), QStringLiteral("a\nДом уреки" "z"));
}

TEST_F(EditFlatTest, CancellingANewFlatLeavesNoRowNoDetailAndNoCopy) {
    TfmEditFlat* form = NewFlat();
    ASSERT_NE(form, nullptr);
    // The id is kept to check, after the close, that nothing under it is left.
    const qint64 id = form->ObjectId();
    FillRequired(form);
    AddPhoto(form);
    AddFile(form);
    AddLink(form, QStringLiteral("Сайт"), QStringLiteral("example.com"));
    // A law document ticked and a flat sold together.
    auto* lawDocs = form->Law->gdObjectLawDocs;
    // Emitting clicked on the ldcHave column of the first row ticks that law document, as a click
    // on the cell would.
    QAbstractItemModel* model = lawDocs->model();
    ASSERT_GT(model->rowCount(), 0);
    emit lawDocs->clicked(model->index(0, ldcHave));
    form->Control<QCheckBox>("ckTogether")->click();
    // The choose-by-code dialog is modal, so its handler is queued before btAddTogether opens it.
    // The handler picks the flat "Кв-2".
    script.Add([](QWidget* w) {
        auto* dialog = qobject_cast<TfmChoiceByCode*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->edCode->setText(QStringLiteral("Кв-2"));
        dialog->btChoice->click();
    });
    form->findChild<QPushButton*>(QStringLiteral("btAddTogether"))->click();
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(Shown(form->findChild<QTreeView*>(QStringLiteral("gdTogether"))).size(), 1);
    // The record's folder already exists before any save, so cancelling must also remove it.
    ASSERT_TRUE(QDir(RecordFolder(id)).exists());

    // Closing with No discards the new record. Neither the FLAT row nor any of the five detail
    // tables may keep a row for the id, and the folder must be gone.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)), 0);
    for (const char* table : {"OBJECT_PHOTO", "OBJECT_FILE", "OBJECT_WEBLINK", "OBJECT_LAW_DOC", "OBJECT_TOGETHER"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OBJECT_ID=%2").arg(QLatin1String(table)).arg(id)),
                  0)
            << table;
    EXPECT_FALSE(QDir(RecordFolder(id)).exists());
}

TEST_F(EditFlatTest, OnlyMatchingRelevantChangesRunMatching) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    // Matching is switched on for this window, so only which changes count decides whether it
    // runs.
    form->AutoMatchSwitch = true;
    form->Note->mmNOTE_WEB->setPlainText(QStringLiteral("Светлая квартира"));
    AddPhoto(form);
    // The web note and a new photo are saved without any matching run.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_TRUE(matchRuns.isEmpty());
    // A price change is expected to run matching exactly once, for this flat.
    Field(form, "PRICE_FULL")->SetValue(QStringLiteral("5100000"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(matchRuns, QList<qint64>{kFlat1});
}

// Another workstation changes "Кв-1" while it is open here. Alone, saves ask nothing; a save
// that would overwrite a value the other one committed asks: Cancel goes back, Yes writes over
// it, No reads the record again; a value this save does not write is kept either way.
TEST_F(EditFlatTest, AValueAnotherUserCommittedIsNotOverwrittenWithoutAWord) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    TDVControl* rooms = Field(form, "ROOM_COUNT");
    // Every save also asks about the fields left empty: Ok goes on.
    const QString caption = QStringLiteral("Запись изменена другим пользователем");
    // Message boxes with another caption get Ok, e.g. the question about empty fields on every
    // save. Conflict boxes have their text recorded and get the current answer.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QStringList asked;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        if (r.caption != caption)
            return QMessageBox::Ok;
        asked << r.text;
        return answer;
    });
    // Two saves in a row by this window alone must ask nothing: its own committed values are not
    // another user's.
    rooms->SetValue(QStringLiteral("2"));
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    rooms->SetValue(QStringLiteral("3"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(asked, QStringList());

    // Another session changes rooms, price and note. This window then changes only rooms, so rooms
    // is the one field both sides changed.
    Sql(QStringLiteral("UPDATE FLAT SET ROOM_COUNT=4, PRICE_FULL=7100000, NOTE_ADDITION='с другого места' "
                       "WHERE ID=%1").arg(kFlat1));
    rooms->SetValue(QStringLiteral("5"));
    // Cancel refuses the save and the other session's 4 stays. The question names only "Число
    // комнат".
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"Пока запись была открыта, другой пользователь изменил и сохранил в ней: "
                                    u"Число комнат."_qs))
        << asked[0].toStdString();
    EXPECT_EQ(FlatRow(kFlat1, "ROOM_COUNT"), "4");
    // Yes writes 5 over the 4. The other session's price and note are kept because this save does
    // not write them; the price reads "7100000.00" as the column prints it.
    answer = QMessageBox::Yes;
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(FlatRow(kFlat1, "ROOM_COUNT || '/' || PRICE_FULL || '/' || NOTE_ADDITION"),
              "5/7100000.00/с другого места");

    // No: the record is read again as the other one left it.
    Sql(QStringLiteral("UPDATE FLAT SET ROOM_COUNT=6 WHERE ID=%1").arg(kFlat1));
    // Another outside change, then No: the record is reloaded, not marked failed, showing 6 and
    // not modified.
    rooms->SetValue(QStringLiteral("1"));
    answer = QMessageBox::No;
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(form->EditData()->Failed) << errorLog().toStdString();
    EXPECT_EQ(rooms->GetValue(), "6");
    EXPECT_FALSE(form->EditData()->GetModified());
    EXPECT_EQ(FlatRow(kFlat1, "ROOM_COUNT"), "6");
    // Read again, the next save is this user's alone.
    rooms->SetValue(QStringLiteral("2"));
    // After the reload the outside change is no longer a conflict, so the save asks nothing.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(FlatRow(kFlat1, "ROOM_COUNT"), "2");
}

// Another user deletes "Кв-1" while it is open here. "Сохранить" says so in Russian and what
// becomes of the window; the window stays with what was typed; closing it asks again and "Нет"
// lets it go.
TEST_F(EditFlatTest, ARecordDeletedByAnotherUserWhileOpenSaysSoAndKeepsWhatWasTyped) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    // The note is typed into the focused memo of a shown window, so the save runs from the
    // window's own action.
    form->Note->mmNOTE_WEB->setFocus();
    form->Note->mmNOTE_WEB->insertPlainText(QStringLiteral("Светлая квартира"));
    Sql(QStringLiteral("DELETE FROM FLAT WHERE ID=%1").arg(kFlat1));
    boxes.clear();
    form->findChild<QAction*>(QStringLiteral("acSave"))->trigger();
    const QString deleted = QStringLiteral(
        "Запись удалена другим пользователем: Пока запись была открыта, другой пользователь удалил её, поэтому "
        "сохранить изменения нельзя.\r\n\r\nОкно остаётся открытым со всем, что вы ввели: перенесите нужное в "
        "новую запись, затем закройте окно без сохранения.");
    // The last box must be the full deleted-record text, and no box may show "Ошибка".
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), deleted);
    EXPECT_FALSE(boxes.join(u'|').contains(QStringLiteral("Ошибка"))) << boxes.join(u'|').toStdString();
    // The window stays open and keeps the typed note, while the row is still gone.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Note->mmNOTE_WEB->toPlainText().contains(QStringLiteral("Светлая квартира")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(kFlat1)), 0);

    // QPointer turns null once the window is deleted, which shows whether the close really
    // destroyed it.
    QPointer<TfmEditFlat> alive(form);
    boxes.clear();
    // Yes at the close question tries to save, which fails the same way, so the window stays open
    // and the same text is shown again.
    answers = {QMessageBox::Yes};
    form->close();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(form->isVisible()) << "the save it asked for could not be done";
    EXPECT_EQ(boxes.last(), deleted);
    // No closes without saving. Posted deferred deletes are run so the window is actually deleted
    // before the pointer is checked.
    answers = {QMessageBox::No};
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(kFlat1)), 0);
}

// "Сохранить в папку" of the photos writes the record's photos as the window holds them, one
// added here and not yet saved among them; a folder that cannot be written is an error box.
TEST_F(EditFlatTest, SaveToFolderWritesThePhotosTheWindowHolds) {
    TfmEditFlat* form = OpenFlat(kFlat1);
    ASSERT_NE(form, nullptr);
    AddPhoto(form);
    QTemporaryDir out;
    QString folder = out.path();
    // The folder dialog is replaced with a hook that returns the current value of folder. The
    // variable is captured by reference, so changing it later changes what the next click gets.
    dm.browseFolderHook = [&folder](QWidget*, const QString&, QString& chosen) {
        chosen = folder;
        return true;
    };
    auto* save = form->findChild<QPushButton*>(QStringLiteral("btSavePhoto"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить в папку"));
    boxes.clear();
    save->click();
    // No message is shown, and exactly one file is expected in the folder, the photo added here
    // and not yet saved. It is named "Объект … Фото 1.jpg" and is the 64×48 picture.
    EXPECT_EQ(boxes, QStringList());
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(u"Объект "_qs) && files[0].endsWith(u" Фото 1.jpg"_qs)) << files[0].toStdString();
    EXPECT_EQ(QImage(QDir(out.path()).filePath(files[0])).size(), QSize(64, 48));

    // A nested path that does not exist cannot be written, and the click must end in the error
    // box.
    folder = out.filePath(QStringLiteral("missing/deeper"));
    save->click();
    EXPECT_EQ(boxes, QStringList{u"Ошибка: В ходе выполнения операции произошла ошибка"_qs});
    // The hook is reset before the test's locals go out of scope, since it refers to folder.
    dm.browseFolderHook = {};
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
}
