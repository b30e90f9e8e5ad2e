/*
 * Tests on TDualListParam, which moves items between an available list view on the left and a
 * chosen one on the right. Chosen ids read and write as a "|"-joined string in list order. The
 * tests cover change notification, searching by caption, the buttons, keys and double clicks, and
 * refilling. The fixture adds four items with ids 1 to 4 and counts OnChange calls in changes,
 * while model testers watch both views and the param's own model.
 */
#include "support/Printers.h"

#include "framework/choice/DualListParam.h"
#include "platform/Exceptions.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DualListParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        param = std::make_unique<TDualListParam>(&left, &right, &add, &remove, &search,
                                                 QStringLiteral("Введите населенный пункт ..."));
        // The testers are attached before any item is added, so every insert is checked against
        // the model contract.
        for (auto* view : {&left, &right})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            param->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        param->AddItem("Москва", 1);
        param->AddItem("Тверь", 2);
        param->AddItem("Подмосковье", 3);
        param->AddItem("Мостовской", 4);
        // Set after the four AddItem calls, so filling the list counts no change.
        param->OnChange = [this](TDualListParam*) { ++changes; };
    }

    // The captions a side shows, in its order.
    static QStringList shown(QListView& view) {
        QStringList out;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            out << view.model()->index(row, 0).data().toString();
        return out;
    }
    void focus(QListView& view, const QString& caption) {
        const auto found =
            view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        view.setCurrentIndex(found.first());
    }
    // The events of a real double click on the current item.
    static void doubleClick(QListView& view) {
        const QPoint at = view.visualRect(view.currentIndex()).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    }

    QListView left;
    QListView right;
    QPushButton add{"->"};
    QPushButton remove{"<-"};
    QLineEdit search;
    std::unique_ptr<TDualListParam> param;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    int changes = 0;
};

TEST_F(DualListParamTest, ChosenItemsKeepListOrderAndNotifyOncePerCall) {
    // Chosen out of order, yet read back in list order. Each SelectNotify call counts one change.
    param->SelectNotify(3);
    param->SelectNotify(1);
    EXPECT_EQ(param->GetSelectedIds(), "1|3");
    EXPECT_EQ(param->GetSelectedCaptions(), "Москва, Подмосковье");
    EXPECT_EQ(shown(right), (QStringList{"Москва", "Подмосковье"}));
    EXPECT_EQ(shown(left), (QStringList{"Тверь", "Мостовской"}));
    EXPECT_EQ(changes, 2);

    // The unknown id 99 is skipped and the result is sorted by list order. SetSelectedIds counts
    // no change, while SetValue counts one.
    param->SetSelectedIds("4|2|99");
    EXPECT_EQ(param->GetSelectedIds(), "2|4");
    EXPECT_EQ(changes, 2);
    param->SetValue("1|2|3");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(param->GetSelectedCount(), 3);
    // Still 4 with three chosen, so the available count covers every item, not just the left side.
    EXPECT_EQ(param->GetAvailableCount(), 4);
    // The throw comes after "4" has already been applied, so the chosen set ends up as "4" alone.
    EXPECT_THROW(param->SetValue("4|z"), EConvertError);
    EXPECT_EQ(param->GetSelectedIds(), "4");
    param->ClearSelected();
    EXPECT_TRUE(param->IsEmpty());
    EXPECT_TRUE(param->Modified);
}

TEST_F(DualListParamTest, SearchFiltersTheLeftListByCaptionLetterCaseAside) {
    param->Select(4);
    // Matching ignores letter case and works anywhere in the caption, so "мос" also finds
    // "Подмосковье". The chosen "Мостовской" stays hidden.
    search.setText("мос");
    EXPECT_EQ(shown(left), (QStringList{"Москва", "Подмосковье"}));
    // Given back while searching: shown only when it matches.
    param->Unselect(4);
    EXPECT_EQ(shown(left), (QStringList{"Москва", "Подмосковье", "Мостовской"}));
    param->Select(2);
    param->Unselect(2);
    EXPECT_EQ(shown(left), (QStringList{"Москва", "Подмосковье", "Мостовской"}));
    // Text equal to the prompt counts as no search, just like empty text.
    search.setText(param->Prompt());
    EXPECT_EQ(shown(left).size(), 4);
    search.clear();
    EXPECT_EQ(shown(left).size(), 4);
    EXPECT_EQ(search.placeholderText(), "Введите населенный пункт ...");
}

TEST_F(DualListParamTest, ButtonsDoubleClicksAndKeysMoveTheCurrentItem) {
    left.show();
    right.show();
    focus(left, "Тверь");
    add.click();
    focus(left, "Москва");
    QTest::keyClick(&left, Qt::Key_Return);
    EXPECT_EQ(param->GetSelectedIds(), "1|2");
    focus(left, "Мостовской");
    doubleClick(left);
    EXPECT_EQ(param->GetSelectedIds(), "1|2|4");

    focus(right, "Москва");
    remove.click();
    focus(right, "Тверь");
    QTest::keyClick(&right, Qt::Key_Delete);
    focus(right, "Мостовской");
    doubleClick(right);
    EXPECT_EQ(param->GetSelectedIds(), "");
    // Six moves, one change each, whether made by button, key or double click.
    EXPECT_EQ(changes, 6);
}

TEST_F(DualListParamTest, TypingFindsTheNextCaptionByItsStart) {
    left.show();
    left.setFocus();
    left.keyboardSearch("мост");
    // Typing "мост" passes over "Москва" to the first caption starting with it, ignoring letter
    // case.
    EXPECT_EQ(left.currentIndex().data().toString(), "Мостовской");
    // True when the first text begins the second, letter case aside: "ТВЕРЬСКАЯ" starts with
    // "Тверь", but "Тул" is shorter and differs.
    EXPECT_TRUE(TGridObject::IncrementalSearch("Тверь", "ТВЕРЬСКАЯ"));
    EXPECT_FALSE(TGridObject::IncrementalSearch("Тверь", "Тул"));
}

TEST_F(DualListParamTest, RefillingDropsChosenIdsThatAreGone) {
    // Makes a fill procedure that clears the target and adds each id with its number as caption.
    auto fill = [](QList<qint64> ids) {
        return [ids](TFillTarget& target, TIdList*, int, quint8) {
            target.Clear();
            for (const qint64 id : ids)
                target.AddItem(QString::number(id), id, false);
        };
    };
    param->SetSelectedIds("2|3");
    // Both chosen ids survive the refill, so Modified stays false.
    param->FillFrom(0, 0, fill({1, 2, 3}));
    EXPECT_EQ(param->GetSelectedIds(), "2|3");
    EXPECT_FALSE(param->Modified);
    param->FillFromFiltered(
        0, 0,
        [](TFillTarget& target, TIdList*, int, quint8, const QString& text) {
            target.Clear();
            for (const QString& piece : text.split('|'))
                target.AddItem(piece, piece.toLongLong(), false);
        },
        "3|5");
    // Only 3 survives "3|5", so 2 is dropped and Modified turns true. Neither refill calls
    // OnChange.
    EXPECT_EQ(param->GetSelectedIds(), "3");
    EXPECT_TRUE(param->Modified);
    EXPECT_EQ(changes, 0);
}

} // namespace
