/*
 * Tests a kind editor built only from a row table and a rule table. SetUp registers a DC_FLAT
 * maker that builds TKindTestForm and opens record kFlat1 through a TFormManager. Each test then
 * reads the widgets, the field bindings (TDVControl) and the navigator tree that TEditFormKind
 * makes from Rows(), or drives controls and UpdateControls() to see Rules() applied. Further tests
 * cover rule names that match no control, match-relevant change tracking, and the select text that
 * KindSource and DemandSource assemble. The maker must be set before the form is opened, and
 * TearDown deletes the form before the manager and then clears the maker.
 */
#include "EditingFixture.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/estate/EditFormDemand.h"
#include "editing/estate/EditFormKind.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTreeWidget>

using namespace edtest;

namespace {

// A kind editor of flats written as data: three groups, a sub-heading, a radio pair and the rules
// the kinds use most.
class TKindTestForm : public TEditFormKind {
public:
    // Passes the flat data class and a select-by-ID source on table FLAT to the base. Only
    // ROOM_COUNT and REGION_ID are match-relevant, so edits to other fields leave
    // IsMatchRelevantChanged false, as MatchRelevantFieldsAreData checks.
    TKindTestForm(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId)
        : TEditFormKind(manager, takeOver, sourceByte, id, cloneSourceId, DC_FLAT,
                        {QStringLiteral("SELECT m.* FROM FLAT m WHERE m.ID=:ID"), QStringLiteral("FLAT")}) {
        MatchRelevantFields = {QStringLiteral("ROOM_COUNT"), QStringLiteral("REGION_ID")};
    }

    // Counts the calls of the Run rule's callback; RulesRunInOrderOverTheFormsState compares it
    // before and after ticking the sale box.
    int Runs = 0;

protected:
    // The table is a function-local static returned by reference, so it is built once and outlives
    // every form. Row order sets the layout: a SameLine row joins the line of the row before it
    // (sale, rent and archive share a parent, the status combo does not). Group rows become
    // top-level navigator items, and the SubNode heading becomes a child of the group above it.
    // The second radio is Unbound and has no field, so it is one choice with the bound
    // DOOR_FRONT_ID radio.
    const std::vector<TKindRow>& Rows() const override {
        static const std::vector<TKindRow> rows{
            {.Kind = TRowKind::Group, .Name = "gbOfferType", .Caption = "Тип предложения"},
            {.Kind = TRowKind::Check, .Name = "ckActive_Sale", .Field = "ACTIVE_SALE", .Caption = "Продажа",
             .Flags = KF::Shown},
            {.Kind = TRowKind::Check, .Name = "ckActive_Rent", .Field = "ACTIVE_RENT", .Caption = "Аренда",
             .Flags = KF::Shown | KF::SameLine},
            {.Kind = TRowKind::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив",
             .Flags = KF::SameLine},
            {.Kind = TRowKind::Combo, .Name = "cbSTATUS_ID", .Field = "STATUS_ID", .Caption = "Статус:", .Ref = 123,
             .Dash = true},
            {.Kind = TRowKind::Date, .Name = "dtRENT_UNTIL_DT", .Field = "RENT_UNTIL_DT",
             .Caption = "В аренде до (сл):", .Flags = KF::Clear},
            {.Kind = TRowKind::Group, .Name = "gbRoomCount", .Caption = "Число комнат"},
            {.Kind = TRowKind::Integer, .Name = "edROOM_COUNT", .Field = "ROOM_COUNT", .Caption = "Число комнат:",
             .Flags = KF::Ask | KF::NonNegative | KF::Shown, .LabelName = "laRoom_Count"},
            {.Kind = TRowKind::Group, .Name = "gbSize", .Caption = "Размеры"},
            {.Kind = TRowKind::Heading, .Name = "laSquare", .Field = "SG_SQUARE", .Caption = "Площадь ",
             .Flags = KF::SubNode},
            {.Kind = TRowKind::Decimal, .Name = "edSQUARE_LIVING", .Field = "SQUARE_LIVING", .Caption = "Жилая:",
             .Flags = KF::Ask, .Message = "Площадь %1", .Unit = "кв.м."},
            {.Kind = TRowKind::Radio, .Name = "rbDoor_Front_1", .Field = "DOOR_FRONT_ID", .Caption = "Одинарная",
             .Ref = 52},
            {.Kind = TRowKind::Radio, .Name = "rbDoor_Front_2", .Caption = "Двойная",
             .Flags = KF::SameLine | KF::Unbound},
        };
        return rows;
    }
    // Rules with no Effect enable or disable their controls by the condition; EnableRow, Caption
    // and Run replace that. Caption rules pick TextOn or TextOff by ResortMode and rename the
    // binding's message caption with the label. The Run lambda casts its argument back to
    // TKindTestForm, which holds only because this table is returned by this class.
    const std::vector<TControlRule>& Rules() const override {
        static const std::vector<TControlRule> rules{
            {.Controls = {"dtRENT_UNTIL_DT", "laRENT_UNTIL_DT"},
             .When = when::IdIs("cbSTATUS_ID", 1744),
             .Effect = TRuleEffect::EnableRow},
            {.Controls = {"acWithdraw"}, .When = !when::Ticked("ckActive_Not")},
            {.Controls = {"laRoom_Count"},
             .When = when::Resort(),
             .Effect = TRuleEffect::Caption,
             .TextOn = "Число спален:",
             .TextOff = "Число комнат:"},
            {.Controls = {"laSQUARE_LIVING"},
             .When = when::Resort(),
             .Effect = TRuleEffect::Caption,
             .TextOn = "Комнаты:",
             .TextOff = "Жилая:"},
            {.Controls = {"rbDoor_Front_1"}, .When = when::Ticked("ckActive_Sale") || when::Ticked("ckActive_Rent")},
            {.When = when::EnabledTicked("ckActive_Sale"),
             .Effect = TRuleEffect::Run,
             .Run = [](TEditFormKind& form) { ++static_cast<TKindTestForm&>(form).Runs; }},
            // Names of no control: what a misspelt table would hold.
            {.Controls = {"edNO_SUCH"}, .When = when::HasText("edMISSING") && !when::Ticked("ckActive_Not")},
        };
        return rules;
    }
};

// Each test gets a freshly opened flat record. form is a QPointer, so it reads null if the form is
// destroyed elsewhere, and TearDown's delete of form.data() then deletes nothing.
class KindFormTest : public EditingTest {
protected:
    // The maker's parameters arrive as cloneSourceId then id, while Create takes id then
    // cloneSourceId, so the lambda swaps them. The assertion prints the error log when the opened
    // form is not a TKindTestForm.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        SetEditFormMaker(DC_FLAT, [](TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id) -> TEditFormBase* {
            return TEditFormObject::Create<TKindTestForm>(&manager, takeOver, sourceByte, id, cloneSourceId);
        });
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
        form = dynamic_cast<TKindTestForm*>(manager->OpenEditForm(nullptr, DC_FLAT, kFlat1, false));
        ASSERT_NE(form, nullptr) << errorLog().toStdString();
    }
    // The form goes before the manager that opened it. The maker is then set to an empty function
    // so no later test builds this form for DC_FLAT.
    void TearDown() override {
        delete form.data();
        manager.reset();
        SetEditFormMaker(DC_FLAT, {});
        EditingTest::TearDown();
    }
    // Looks up a field's binding in the form's edit data; the tests read captions, flags, ids and
    // values from it.
    TDVControl* Binding(const char* field) const { return form->EditData()->FindByField(QLatin1String(field)); }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    QPointer<TKindTestForm> form;
    TScopedFormFactories scopedFormFactories;
};

} // namespace

// Labels are named "la" plus the field (laSTATUS_ID, laSQUARE_LIVING) unless a row gives
// LabelName, and units get a label with the "_unit" suffix. Message captions join the heading's
// caption and the row's caption without its colon: "Площадь " and "Жилая:" give "Площадь Жилая".
TEST_F(KindFormTest, RowsMakeTheWidgetsBindingsAndNavigator) {
    // Widgets by name, with their captions and the labels named after them.
    ASSERT_NE(form->Control<QCheckBox>("ckActive_Sale"), nullptr);
    EXPECT_EQ(form->Control<QCheckBox>("ckActive_Not")->text(), QStringLiteral("Архив"));
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число комнат:"));
    EXPECT_EQ(form->CaptionLabel("laSTATUS_ID")->text(), QStringLiteral("Статус:"));
    EXPECT_EQ(form->Control<QLabel>("laSQUARE_LIVING_unit")->text(), QStringLiteral("кв.м."));
    // The boxes of one line share it.
    EXPECT_EQ(form->Control("ckActive_Sale")->parentWidget(), form->Control("ckActive_Not")->parentWidget());
    EXPECT_NE(form->Control("ckActive_Sale")->parentWidget(), form->Control("cbSTATUS_ID")->parentWidget());

    // Bindings: captions of messages, flags, the reference fill with its dash, the marker.
    TDVControl* rooms = Binding("ROOM_COUNT");
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->Caption, QStringLiteral("Число комнат"));
    // KF::Ask maps to dcfWarnIfEmpty, KF::NonNegative to dcfNonNegative, and KF::Shown to
    // AlwaysVisible.
    EXPECT_EQ(rooms->Flags, quint8(dcfWarnIfEmpty | dcfNonNegative));
    EXPECT_TRUE(rooms->AlwaysVisible);
    EXPECT_EQ(Binding("SQUARE_LIVING")->Caption, QStringLiteral("Площадь Жилая"));
    // Only rows flagged KF::Clear clear their value when unavailable.
    EXPECT_TRUE(Binding("RENT_UNTIL_DT")->ClearWhenUnavailable);
    EXPECT_FALSE(Binding("STATUS_ID")->ClearWhenUnavailable);
    auto* status = form->Control<QComboBox>("cbSTATUS_ID");
    // The combo of Ref 123 is filled from its reference, and Dash puts "-" first.
    ASSERT_GT(status->count(), 1);
    EXPECT_EQ(status->itemText(0), QStringLiteral("-"));
    // The heading row is bound through its SG_SQUARE field, while the Unbound radio has no binding
    // of its own.
    EXPECT_NE(form->EditData()->FindByControl(form->Control("SG_SQUARE")), nullptr);
    EXPECT_EQ(form->EditData()->FindByControl(form->Control("rbDoor_Front_2")), nullptr);
    // The further radio button is one choice with the bound one.
    form->Control<QRadioButton>("rbDoor_Front_2")->click();
    EXPECT_TRUE(Binding("DOOR_FRONT_ID")->GetModified());
    EXPECT_NE(Binding("DOOR_FRONT_ID")->GetId(), 0);

    // The navigator: the groups in order, the heading under its group.
    QTreeWidget* tree = form->Navigator;
    // Three Group rows give three top-level items in table order. The heading keeps the trailing
    // space of its caption, hence trimmed().
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Тип предложения"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Размеры"));
    ASSERT_EQ(tree->topLevelItem(2)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0).trimmed(), QStringLiteral("Площадь"));
}

// The date row, its label and its sub-group follow the status combo: id 1744 enables and shows
// them, and id 0 disables and hides them. Each SetComboId is followed by UpdateControls so the
// rules run again over the new state.
TEST_F(KindFormTest, RulesRunInOrderOverTheFormsState) {
    TDVControl* date = Binding("RENT_UNTIL_DT");
    auto* status = form->Control<QComboBox>("cbSTATUS_ID");
    form->EditData()->SetComboId(status, 1744);
    form->UpdateControls();
    EXPECT_TRUE(form->Control("dtRENT_UNTIL_DT")->isEnabled());
    EXPECT_TRUE(form->Control("laRENT_UNTIL_DT")->isEnabled());
    ASSERT_NE(date->SubGroup, nullptr);
    EXPECT_FALSE(date->SubGroup->IsHidden());
    form->EditData()->SetComboId(status, 0);
    form->UpdateControls();
    EXPECT_FALSE(form->Control("dtRENT_UNTIL_DT")->isEnabled());
    EXPECT_TRUE(date->SubGroup->IsHidden());

    // Actions by name; conditions combined; a radio group enabled with its buttons.
    auto* archive = form->Control<QCheckBox>("ckActive_Not");
    auto* withdraw = form->findChild<QAction*>(QStringLiteral("acWithdraw"));
    // After the archive click the withdraw action is off (its rule is the negated tick), and the
    // radio pair is off, so neither sale nor rent is ticked at that point.
    archive->click();
    EXPECT_FALSE(withdraw->isEnabled());
    EXPECT_FALSE(form->Control("rbDoor_Front_2")->isEnabled());
    const int runs = form->Runs;
    // Withdraw becoming enabled shows that ticking sale clears the archive box. The Run rule fires
    // because sale is now enabled and ticked.
    form->Control<QCheckBox>("ckActive_Sale")->click();
    EXPECT_TRUE(withdraw->isEnabled());
    EXPECT_TRUE(form->Control("rbDoor_Front_2")->isEnabled());
    EXPECT_GT(form->Runs, runs);

    // A caption rule changes the label and the caption of messages with it.
    form->EditData()->ResortMode = true;
    form->UpdateControls();
    EXPECT_EQ(form->CaptionLabel("laRoom_Count")->text(), QStringLiteral("Число спален:"));
    EXPECT_EQ(Binding("ROOM_COUNT")->Caption, QStringLiteral("Число спален"));
    EXPECT_EQ(Binding("SQUARE_LIVING")->Caption, QStringLiteral("Площадь Комнаты"));
    form->EditData()->ResortMode = false;
    form->UpdateControls();
    EXPECT_EQ(Binding("SQUARE_LIVING")->Caption, QStringLiteral("Площадь Жилая"));
}

// Of the names in Rules(), the controls, labels, acWithdraw and ckActive_Not all resolve.
// edNO_SUCH from a Controls list and edMISSING read by HasText do not, and they are reported in
// that order.
TEST_F(KindFormTest, NamesInTheRulesThatNoControlHasAreReported) {
    // Labels, actions and the controls a condition reads count as known.
    EXPECT_EQ(form->UnknownRuleNames(), (QStringList{"edNO_SUCH", "edMISSING"}));
}

// Ticking rent touches ACTIVE_RENT, which is not match-relevant. Setting ROOM_COUNT to "3" is what
// flips the result.
TEST_F(KindFormTest, MatchRelevantFieldsAreData) {
    EXPECT_FALSE(form->IsMatchRelevantChanged());
    // REGION_ID is bound by nothing here: it counts as unchanged.
    form->Control<QCheckBox>("ckActive_Rent")->click();
    EXPECT_FALSE(form->IsMatchRelevantChanged());
    Binding("ROOM_COUNT")->SetValue(QStringLiteral("3"));
    EXPECT_TRUE(form->IsMatchRelevantChanged());
}

// KindSource writes the table, note function and key exactly as passed: "Garage" stays mixed-case
// in FROM. With no key it writes "m.id = :ID" and KeyFields is {"ID"}, while passing "ID" writes
// "m.ID". DemandSource builds the same layout from a demand data class, with the note function
// name in upper case.
TEST(KindSourceTest, TheRecordSelectKeepsTheKindsSpellingOfTableNoteAndKey) {
    const TEditFormObject::TRecordSource offer = TEditFormKind::KindSource(
        QStringLiteral("Garage"), QStringLiteral("get_garage_note"), QStringLiteral("GARAGE"));
    EXPECT_EQ(offer.Sql,
              QStringLiteral("SELECT m.*, n.note_str, cmnt.have have_comment, om.MARK_COLOR\n"
                             "FROM Garage m\n"
                             "LEFT JOIN get_garage_note(m.id, :DBUSER_ID) n ON 1=1\n"
                             "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1\n"
                             "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and "
                             "om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID\n"
                             "WHERE m.id = :ID"));
    EXPECT_EQ(offer.TableName, QStringLiteral("GARAGE"));
    EXPECT_EQ(offer.KeyFields, QStringList{QStringLiteral("ID")});

    const TEditFormObject::TRecordSource commerce =
        TEditFormKind::KindSource(QStringLiteral("COMMERCE"), QStringLiteral("get_commerce_note"),
                                  QStringLiteral("COMMERCE"), QStringLiteral("ID"));
    EXPECT_TRUE(commerce.Sql.contains(
        QStringLiteral("\nFROM COMMERCE m\nLEFT JOIN get_commerce_note(m.id, :DBUSER_ID) n ON 1=1\n")));
    EXPECT_TRUE(commerce.Sql.endsWith(QStringLiteral("om.OBJECT_ID=m.ID\nWHERE m.ID = :ID")));
    EXPECT_EQ(commerce.TableName, QStringLiteral("COMMERCE"));

    const TEditFormObject::TRecordSource demand = TEditFormDemand::DemandSource(DC_LAND_DEMAND);
    EXPECT_TRUE(demand.Sql.contains(
        QStringLiteral("\nFROM LAND_DEMAND m\nLEFT JOIN GET_LAND_DEMAND_NOTE(m.id, :DBUSER_ID) n ON 1=1\n")));
    EXPECT_TRUE(demand.Sql.endsWith(QStringLiteral("om.OBJECT_ID=m.ID\nWHERE m.id = :ID")));
    EXPECT_EQ(demand.TableName, QStringLiteral("LAND_DEMAND"));
}
