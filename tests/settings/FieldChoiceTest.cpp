/*
 * Tests the field choosers. TFieldSelectList holds fields with a chosen flag and converts the
 * chosen ids to and from |-separated text, while TFieldSelectDualListViewer moves fields between
 * an available grid and a chosen grid. TFieldReferenceLoader fills the list from the catalogue for
 * one use, and the dialogs TfmEditPublicLevel and TfmEditDefaultFields combine these with a
 * database save or a returned text. The dialog tests log in as the administrator and answer
 * message boxes through the fixture, so a refusal shows up as an entry in boxes instead of a modal
 * window. Each test checks that Prepare succeeded before it uses a dialog's grids or buttons.
 */
#include "SettingsFixture.h"

#include "platform/Exceptions.h"
#include "settings/DefaultEditFields.h"
#include "settings/FieldSelect.h"
#include "settings/PublicLevelEditor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Leaves out rows the viewer has hidden, so the result matches what the user sees, in grid order.
QStringList visible(QTreeWidget* grid) {
    QStringList captions;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        if (!grid->topLevelItem(i)->isHidden())
            captions << grid->topLevelItem(i)->text(0);
    return captions;
}

// Returns the first top-level row whose column-0 caption matches exactly, or null; passing null to
// setCurrentItem clears the current item.
QTreeWidgetItem* row(QTreeWidget* grid, const QString& caption) {
    const auto found = grid->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

TEST(FieldSelectList, TheChosenTextListsChosenIdsInLoadOrderAndIgnoresUnknownIds) {
    TFieldSelectList list;
    list.Add(10, QStringLiteral("A"), false);
    list.Add(20, QStringLiteral("B"), false);
    list.Add(30, QStringLiteral("C"), false);
    // The load order is 10, 20, 30. The text 30|99|10 chooses 10 and 30, drops the unknown 99, and
    // reads back in load order as 10|30.
    list.SetChosenText(QStringLiteral("30|99|10"));
    EXPECT_EQ(list.GetChosenText(), "10|30");
    // Empty text clears every choice; a non-numeric part throws EConvertError.
    list.SetChosenText(QString());
    EXPECT_EQ(list.GetChosenText(), "");
    EXPECT_EQ(list.IndexOfId(20), 1);
    EXPECT_EQ(list.IndexOfId(99), -1);
    EXPECT_THROW(list.SetChosenText(QStringLiteral("20|x")), EConvertError);
}

TEST(FieldSelectDualListViewer, FieldsChosenCABShowInThatOrderAndAreStoredInLoadOrder) {
    TFieldSelectList list;
    list.Add(1, QStringLiteral("A"), false);
    list.Add(2, QStringLiteral("B"), false);
    list.Add(3, QStringLiteral("C"), false);
    QTreeWidget available, chosen;
    TFieldSelectDualListViewer viewer(list, &available, &chosen);
    viewer.Show();
    viewer.Choose(); // nothing focused: nothing happens
    EXPECT_EQ(list.GetChosenText(), "");
    // Choose moves the focused available row, so each focus-then-choose pair picks exactly one
    // field.
    for (const char* caption : {"C", "A", "B"}) {
        available.setCurrentItem(row(&available, QString::fromLatin1(caption)));
        viewer.Choose();
    }
    EXPECT_EQ(visible(&chosen), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(visible(&available), QStringList{});
    // The chosen grid keeps the order of choosing, C A B, but the text lists ids in load order,
    // 1|2|3.
    EXPECT_EQ(list.GetChosenText(), "1|2|3");

    chosen.setCurrentItem(row(&chosen, QStringLiteral("A")));
    // Unchoose returns A to the available grid and drops id 1 from the text.
    viewer.Unchoose();
    EXPECT_EQ(visible(&chosen), (QStringList{"C", "B"}));
    EXPECT_EQ(visible(&available), QStringList{"A"});
    EXPECT_EQ(list.GetChosenText(), "2|3");
}

class FieldChoiceTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        login(kAdmin);
    }
    // Reads one column of a PUBLIC_LEVEL row as text, or an empty string when no row has that id.
    QString level(qint64 id, const char* column) {
        return scalar(u"SELECT "_qs + QString::fromLatin1(column) + u" FROM PUBLIC_LEVEL WHERE ID="_qs +
                      QString::number(id));
    }
};

TEST_F(FieldChoiceTest, TheLoaderReadsTheFieldsOfOneUseInCatalogueOrder) {
    fb::Transaction tr(dm.Database);
    TFieldReferenceLoader loader(tr);
    TFieldSelectList list;
    // The list-field count and the first field expected here belong to data class 3 in use
    // frtPublic.
    loader.Load(list, 3, frtPublic);
    // The 17 fields of the lists, then the 142 that only the cards ask the levels about.
    ASSERT_EQ(list.Count(), 159);
    EXPECT_EQ(list.Item(0)->FieldId, 301);
    EXPECT_EQ(list.Item(0)->Caption, "Код");
    // Each Load replaces the list's contents instead of adding to them: first 5 edit fields, then
    // 8 view fields.
    loader.Load(list, 3, frtEdit);
    EXPECT_EQ(list.Count(), 5);
    loader.Load(list, 3, frtView);
    EXPECT_EQ(list.Count(), 8);
    // A use outside those the loader accepts is rejected with EInvalidArgument.
    EXPECT_THROW(loader.Load(list, 3, 5), EInvalidArgument);
}

TEST_F(FieldChoiceTest, AnOwnLevelIsEditedAndItsChoiceStored) {
    // In these tests, the two trailing flags select the mode: true/false edits the level,
    // true/true saves a copy, and false/false only shows it.
    TfmEditPublicLevel editor(nullptr, dm, 1010000002, QStringLiteral("Без адреса"), 3, true, false);
    ASSERT_TRUE(editor.Prepare());
    EXPECT_EQ(visible(editor.gdResultFields), (QStringList{"Цена", "Агент", "Телефон агента"}));
    editor.gdSourceFields->setCurrentItem(row(editor.gdSourceFields, QStringLiteral("Примечание")));
    editor.acAddField->trigger();
    editor.gdSourceFields->setCurrentItem(row(editor.gdSourceFields, QStringLiteral("Адрес")));
    editor.acAddField->trigger();
    editor.edName->setText(QStringLiteral("Без дома"));
    editor.btOk->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    // The added fields are stored together with the existing 305|306|307 in ascending id order,
    // not in the order they were added.
    EXPECT_EQ(level(1010000002, "FIELD_IDS"), "303|305|306|307|308");
    EXPECT_EQ(level(1010000002, "NAME"), "Без дома");
}

TEST_F(FieldChoiceTest, ACopySavedUnderTheSameNameIsRefusedAndUnderAnotherBecomesANewLevel) {
    TfmEditPublicLevel editor(nullptr, dm, 1010000002, QStringLiteral("Без адреса"), 3, true, true);
    ASSERT_TRUE(editor.Prepare());
    // Saving the copy under the unchanged name fails the duplicate-name check and shows one error
    // box, and the dialog stays open.
    editor.btOk->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              "Уровень открытости с таким наименованием уже существует.\r\nВведите другое наименование.");
    EXPECT_EQ(boxes[0].caption, "Ошибка");
    EXPECT_NE(editor.result(), QDialog::Accepted);

    editor.edName->setText(QStringLiteral("Копия"));
    editor.btOk->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const qint64 id = editor.Fields().Id();
    EXPECT_NE(id, 1010000002);
    EXPECT_EQ(id / 10000000, kAdmin); // an id of the administrator's range
    // The copy takes its fields from the source level and its agent and agency ids from the
    // logged-in user, while the source row keeps its name.
    EXPECT_EQ(level(id, "FIELD_IDS"), "305|306|307");
    EXPECT_EQ(level(id, "AGENT_ID"), "101");
    EXPECT_EQ(level(id, "AGENCY_ID"), "1");
    EXPECT_EQ(level(1010000002, "NAME"), "Без адреса");
}

TEST_F(FieldChoiceTest, ANewLevelNamedLikeACommonOneIsRefusedInItsClassOnly) {
    // A common level, with agency, filial and agent all 0, in class 3, carrying the name the new
    // levels will try to take.
    exec(QStringLiteral("INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) "
                        "VALUES (11, 3, 0, 0, 0, 'Общий', '')"));
    struct Case {
        int dataClass;
        bool accepted;
    } cases[] = {{3, false}, {4, true}};
    for (const Case& c : cases) {
        boxes.clear();
        TfmEditPublicLevel editor(nullptr, dm, 0, QStringLiteral("Новый"), c.dataClass, true, false);
        ASSERT_TRUE(editor.Prepare());
        editor.edName->setText(QStringLiteral("Общий"));
        editor.btOk->click();
        EXPECT_EQ(editor.result() == QDialog::Accepted, c.accepted) << c.dataClass;
        EXPECT_EQ(boxes.isEmpty(), c.accepted) << c.dataClass;
    }
    // Only the class-4 level was written for agency 1.
    EXPECT_EQ(column(QStringLiteral("SELECT DATA_CLASS FROM PUBLIC_LEVEL WHERE NAME='Общий' AND AGENCY_ID=1")),
              QStringList{"4"});
}

TEST_F(FieldChoiceTest, ALevelOfAnotherAuthorOnlyShowsItsFields) {
    TfmEditPublicLevel editor(nullptr, dm, 1020000001, QStringLiteral("Для партнёров"), 3, false, false);
    ASSERT_TRUE(editor.Prepare());
    EXPECT_EQ(visible(editor.gdResultFields), (QStringList{"Цена", "Агент"}));
    // For another author's level, saving, renaming and adding fields are all disabled.
    EXPECT_FALSE(editor.btOk->isEnabled());
    EXPECT_FALSE(editor.edName->isEnabled());
    EXPECT_FALSE(editor.acAddField->isEnabled());
    // Even saved directly, the repository refuses it.
    editor.Fields().SetName(QStringLiteral("Чужой"));
    EXPECT_FALSE(editor.Fields().Save());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("EEditDenied"))) << errorLog().toStdString();
    EXPECT_EQ(level(1020000001, "NAME"), "Для партнёров");
}

TEST_F(FieldChoiceTest, AnEmptyNameIsAskedFor) {
    TfmEditPublicLevel editor(nullptr, dm, 0, QString(), 3, true, false);
    ASSERT_TRUE(editor.Prepare());
    editor.btOk->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Необходимо ввести наименование.");
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

TEST_F(FieldChoiceTest, DefaultFieldsDropAnIdNoLongerSelectableAndCancelKeepsTheText) {
    // 303 is no edit field of flats; 305 is.
    QString text = QStringLiteral("303|305");
    TfmEditDefaultFields chooser(nullptr, dm, 3, text);
    ASSERT_TRUE(chooser.Prepare());
    // Only 305 is shown, because 303 is not among the edit fields of class 3.
    EXPECT_EQ(visible(chooser.gdResultFields), QStringList{"Цена"});
    chooser.gdSourceFields->setCurrentItem(row(chooser.gdSourceFields, QStringLiteral("Дом")));
    chooser.acAddField->trigger();
    chooser.btOk->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    // The added field 304 joins 305, and 303 is no longer in the result.
    EXPECT_EQ(chooser.ResultText(), "304|305");

    TfmEditDefaultFields cancelled(nullptr, dm, 3, text);
    ASSERT_TRUE(cancelled.Prepare());
    cancelled.btCancel->click();
    // Cancelling returns the input text unchanged, 303 included.
    EXPECT_EQ(cancelled.ResultText(), text);
}

} // namespace
