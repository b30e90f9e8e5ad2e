/*
 * Tests a group of alternative fields, here three mobile numbers, that share one edit, one caption
 * label and one tool button menu. A stored index field chooses which value is shown. The fixture's
 * TMemoryEditRow supplies the values and records every write, so tests can check exactly what Save
 * writes. Load reads the index and shows the chosen value, menu actions switch between values, and
 * Save writes only the index or the values that changed. Further tests cover two groups sharing
 * one index, Clear with a read-only field, construction errors, and enabling or showing the group.
 */
#include "support/Printers.h"

#include "MemoryEditRow.h"
#include "framework/choice/FieldGroupParam.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class FieldGroupParamTest : public ::testing::Test {
protected:
    // Builds a group on PHONE_MOBILE_DEFAULT_NUM whose values keep the AddValue order. The value
    // added at position k becomes item index k+1, which is why the first test compares against
    // GetValue(c.shown - 1).
    std::unique_ptr<TFieldGroupParam> phones(QWidget* edit) {
        auto group =
            std::make_unique<TFieldGroupParam>(row, &button, &caption, edit, "PHONE_MOBILE_DEFAULT_NUM");
        group->AddValue("PHONE_MOBILE_1", "Мобильный");
        group->AddValue("PHONE_MOBILE_2", "Мобильный 2");
        group->AddValue("PHONE_MOBILE_3", "Мобильный 3");
        return group;
    }
    // Takes a 0-based menu position, so position 2 selects the third value, whose item index is 3.
    void pick(TFieldGroupParam& group, int position) { group.Menu()->actions().at(position)->trigger(); }

    // The index field starts as a null QVariant, which Load shows as item 1, like the first case
    // below.
    TMemoryEditRow row{{"PHONE_MOBILE_1", "111"},
                       {"PHONE_MOBILE_2", "222"},
                       {"PHONE_MOBILE_3", "333"},
                       {"PHONE_MOBILE_DEFAULT_NUM", QVariant()}};
    QToolButton button;
    QLabel caption;
    QLineEdit edit;
};

TEST_F(FieldGroupParamTest, TheStoredIndexIsKeptWithinTheValues) {
    auto group = phones(&edit);
    struct Case {
        QVariant stored;
        int shown;
    };
    // Out-of-range indexes are clamped. A null value, 0 and -4 show item 1, 7 shows item 3 (the
    // value count), and 2 and 3 stay as they are.
    for (const Case& c : {Case{QVariant(), 1}, Case{0, 1}, Case{-4, 1}, Case{3, 3}, Case{7, 3}, Case{2, 2}}) {
        row.Values["PHONE_MOBILE_DEFAULT_NUM"] = c.stored;
        group->Load();
        EXPECT_EQ(group->ItemIndex(), c.shown) << c.stored.toString().toStdString();
        EXPECT_EQ(edit.text(), row.Values.value(QStringLiteral("PHONE_MOBILE_%1").arg(c.shown)).toString());
        EXPECT_EQ(caption.text(), group->GetValue(c.shown - 1)->Caption);
        // Loading never counts as a change, even when the stored index was clamped.
        EXPECT_FALSE(group->GetModified());
    }
    // The group hangs its menu on the tool button.
    EXPECT_EQ(button.menu(), group->Menu());
}

TEST_F(FieldGroupParamTest, SavingWritesOnlyWhatTheUserChanged) {
    auto group = phones(&edit);
    group->Load();
    // Saving straight after Load writes no field.
    group->Save();
    EXPECT_TRUE(row.Writes.isEmpty());

    std::vector<int> picked;
    // The handler receives the new 1-based index. Picking the value already shown does not call
    // it, so only one 3 is recorded.
    group->OnIndexChange = [&picked](int index) { picked.push_back(index); };
    pick(*group, 2);
    pick(*group, 2); // the value already shown: nothing
    EXPECT_EQ(edit.text(), "333");
    EXPECT_EQ(caption.text(), "Мобильный 3");
    EXPECT_EQ(picked, std::vector<int>{3});
    group->Save();
    EXPECT_EQ(row.Writes, QStringList{"PHONE_MOBILE_DEFAULT_NUM"});
    EXPECT_EQ(row.Values["PHONE_MOBILE_DEFAULT_NUM"].toInt(), 3);

    row.Writes.clear();
    group->Load();
    // The typed text belongs to value 3. Switching to value 1 and back shows 999 again, so the
    // group keeps edited text per value.
    edit.setText("999");
    pick(*group, 0);
    EXPECT_EQ(edit.text(), "111");
    pick(*group, 2);
    EXPECT_EQ(edit.text(), "999");
    // The index ends where it started, but the two picks set IndexModified. Clearing it leaves
    // only the edited value to be written.
    group->IndexModified = false;
    group->Save();
    EXPECT_EQ(row.Writes, QStringList{"PHONE_MOBILE_3"});
    EXPECT_EQ(row.Values["PHONE_MOBILE_3"].toString(), "999");
}

TEST_F(FieldGroupParamTest, ClearEmptiesEveryValueButReadOnlyFieldsAreNeverWritten) {
    // Clear empties all three values, yet Save never writes the read-only PHONE_MOBILE_2.
    row.ReadOnlyFields.insert("PHONE_MOBILE_2");
    QPlainTextEdit memo;
    auto group = phones(&memo);
    group->Load();
    EXPECT_FALSE(group->IsEmpty());
    group->Clear();
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(memo.toPlainText(), "");
    group->Save();
    EXPECT_EQ(row.Writes, (QStringList{"PHONE_MOBILE_1", "PHONE_MOBILE_3"}));
    EXPECT_EQ(row.Values["PHONE_MOBILE_3"].toString(), "");
}

// Two groups use JOB_DEFAULT_NUM. jobs passes each index change on to posts through SetItemIndex,
// and after both Save calls the index appears once in Writes.
TEST_F(FieldGroupParamTest, TwoGroupsOnOneIndexWriteItOnce) {
    row.Values.insert("JOB_1", "Завод");
    row.Values.insert("JOB_2", "Банк");
    row.Values.insert("POST_1", "Инженер");
    row.Values.insert("POST_2", "Кассир");
    row.Values.insert("JOB_DEFAULT_NUM", 1);
    QLineEdit jobEdit;
    QLabel postLabel;
    // Null button and caption pointers are accepted, and a QLabel serves as the shown widget for
    // posts.
    TFieldGroupParam jobs(row, nullptr, nullptr, &jobEdit, "JOB_DEFAULT_NUM");
    TFieldGroupParam posts(row, nullptr, nullptr, &postLabel, "JOB_DEFAULT_NUM");
    jobs.AddValue("JOB_1", "Работа");
    jobs.AddValue("JOB_2", "Работа 2");
    posts.AddValue("POST_1", "Должность");
    posts.AddValue("POST_2", "Должность 2");
    jobs.OnIndexChange = [&posts](int index) { posts.SetItemIndex(index); };
    jobs.Load();
    posts.Load();
    // Position 1 is item 2, so posts follows to its second value.
    pick(jobs, 1);
    EXPECT_EQ(postLabel.text(), "Кассир");
    jobs.Save();
    posts.Save();
    EXPECT_EQ(row.Writes, QStringList{"JOB_DEFAULT_NUM"});
}

TEST_F(FieldGroupParamTest, MissingFieldsAndDisablingTheGroup) {
    // An unknown index field fails at construction, and an unknown value field fails in AddValue.
    EXPECT_THROW(TFieldGroupParam(row, nullptr, nullptr, &edit, "NO_SUCH_NUM"), EFieldNotFound);
    auto group = phones(&edit);
    EXPECT_THROW(group->AddValue("PHONE_MOBILE_4", "Мобильный 4"), EFieldNotFound);
    // SetEnabled reaches the edit, the button and the caption. SetVisible hides the button.
    group->SetEnabled(false);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(caption.isEnabled());
    EXPECT_FALSE(group->GetEnabled());
    group->SetVisible(false);
    EXPECT_FALSE(group->GetVisible());
    EXPECT_TRUE(button.isHidden());
}

} // namespace
