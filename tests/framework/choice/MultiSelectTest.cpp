#include "support/Printers.h"

#include "framework/choice/MultiSelect.h"
#include "platform/Exceptions.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Districts of two cities; one name carries the indent of a child line.
void fillDistricts(TFillTarget& target, TIdList* ids, int parentId, quint8) {
    target.Clear();
    if (ids)
        ids->Clear();
    const QList<std::pair<QString, qint64>> rows =
        parentId == 1
            ? QList<std::pair<QString, qint64>>{{"Центральный", 11}, {"   Ленинский", 12}, {"Заводской", 13}}
            : QList<std::pair<QString, qint64>>{{"Ленинский", 12}, {"Речной", 21}};
    for (const auto& [name, id] : rows) {
        target.AddItem(name, id, false);
        if (ids)
            ids->Add(id);
    }
}

// Groups 100, 200, ... each with that many items: group g has ids g+1 .. g+items.
TReferenceStrings::TFillProc groups(int count, int items) {
    return [count, items](TFillTarget& target, TIdList* ids, int, quint8) {
        target.Clear();
        if (ids)
            ids->Clear();
        auto add = [&](const QString& name, qint64 id, bool child) {
            target.AddItem(name, id, child);
            if (ids)
                ids->Add(id);
        };
        for (int g = 1; g <= count; ++g) {
            add(QStringLiteral("Группа %1").arg(g), g * 100, false);
            for (int i = 1; i <= items; ++i)
                add(QStringLiteral("Элемент %1").arg(g * 100 + i), g * 100 + i, true);
        }
    };
}

// Acts on the modal dialog once it is up.
template <typename Dialog> void whenUp(std::function<void(Dialog&)> script) {
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        script(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST(MultiSelectTest, OneNameIsShownAndSeveralAreCountedWithTheNamesAsHint) {
    QLineEdit edit;
    TDialogMultiSelectParam param(&edit, TDialogMultiSelectParam::DualList);
    EXPECT_TRUE(edit.isReadOnly());
    param.SetFillProc(1, 0, fillDistricts);
    EXPECT_EQ(param.Count(), 3);
    param.SetValue("12");
    EXPECT_EQ(edit.text(), "Ленинский");
    EXPECT_EQ(edit.toolTip(), "");
    param.SetValue("13|99|11");
    EXPECT_EQ(param.GetValue(), "13|11");
    EXPECT_EQ(param.SelectedCount(), 2);
    EXPECT_EQ(edit.text(), "Выбрано (2)");
    EXPECT_EQ(edit.toolTip(), "Заводской, Центральный");
    // A malformed text keeps the ids before the fault.
    param.SetValue("11|x|12");
    EXPECT_EQ(param.GetValue(), "11");
    param.Clear();
    EXPECT_TRUE(param.IsEmpty());
    EXPECT_EQ(edit.text(), "");
    EXPECT_FALSE(param.Modified);

    // Another city drops the districts it does not have.
    param.SetValue("11|12");
    param.SetFillProc(2, 0, fillDistricts);
    EXPECT_EQ(param.GetValue(), "12");
    EXPECT_TRUE(param.Modified);
}

TEST(MultiSelectTest, TheDualListDialogChoosesAndCancelKeepsTheValue) {
    QLineEdit edit;
    TDialogMultiSelectParam param(&edit, TDialogMultiSelectParam::DualList);
    param.Choose(); // no fill procedure: nothing
    param.SetFillProc(1, 0, fillDistricts);
    param.SetValue("13");
    int changes = 0;
    param.OnChange = [&](QLineEdit* sender) { changes += sender == &edit; };

    whenUp<TfmDualListEdit>([](TfmDualListEdit& d) {
        EXPECT_EQ(d.windowTitle(), "Выбор значений");
        EXPECT_EQ(d.Param().GetSelectedIds(), "13");
        QAbstractItemModelTester src(d.gdSRC->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(d.edFilter->height(), d.ScaleValue(18));
        d.Param().SelectNotify(11);
        QTest::keyClick(d.gdSRC, Qt::Key_Return);
    });
    param.Choose();
    EXPECT_EQ(param.GetValue(), "11|13");
    EXPECT_EQ(edit.text(), "Выбрано (2)");
    EXPECT_TRUE(param.Modified);
    EXPECT_EQ(changes, 1);

    whenUp<TfmDualListEdit>([](TfmDualListEdit& d) {
        d.Param().ClearSelected();
        QTest::keyClick(d.gdRES, Qt::Key_Escape);
    });
    param.Choose();
    EXPECT_EQ(param.GetValue(), "11|13");
    EXPECT_EQ(changes, 1);
}

TEST(MultiSelectTest, TheMultiTreeDialogTicksAcrossItsColumns) {
    QLineEdit edit;
    TDialogMultiSelectParam param(&edit, TDialogMultiSelectParam::MultiTree);
    param.SetFillProc(0, 0, groups(8, 30));
    param.SetValue("101|801");
    whenUp<TfmMultiTreeViewEdit>([](TfmMultiTreeViewEdit& d) {
        TMultiTreeViewParam& p = d.Param();
        EXPECT_EQ(p.Used(), 5);
        EXPECT_EQ(p.GetValue(), "101|801");
        EXPECT_TRUE(p.Part(4).IsChecked(801));
        p.Part(0).SetChecked(false, 101);
        p.Part(1).SetChecked(true, 202);
        d.btOK->click();
    });
    param.Choose();
    EXPECT_EQ(param.GetValue(), "202|801");

    whenUp<TfmMultiTreeViewEdit>([](TfmMultiTreeViewEdit& d) {
        d.Param().Part(0).SetChecked(true, 101);
        d.btCancel->click();
    });
    param.Choose();
    EXPECT_EQ(param.GetValue(), "202|801");
}

// The districts of a city fill one column, narrower than the title "Выбор значений" with the
// title bar's picture and buttons (about 100 pixels and more): the window is wide enough for the
// whole title, its column filling it.
TEST(MultiSelectTest, AOneColumnChooserKeepsItsTitleWhole) {
    QLineEdit edit;
    TDialogMultiSelectParam param(&edit, TDialogMultiSelectParam::MultiTree);
    param.SetFillProc(0, 0, groups(2, 3));
    whenUp<TfmMultiTreeViewEdit>([](TfmMultiTreeViewEdit& d) {
        EXPECT_EQ(d.Param().Used(), 1);
        EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + d.ScaleValue(150));
        EXPECT_EQ(d.tvPart1->geometry().right() + 1 + d.ScaleValue(7), d.width());
        d.btCancel->click();
    });
    param.Choose();
}

TEST(MultiSelectTest, GroupsSpreadOverAtMostFiveColumns) {
    TfmMultiTreeViewEdit dialog(nullptr);
    TMultiTreeViewParam& p = dialog.Param();
    const int rows = dialog.tvPart1->contentsRect().height() / 16;

    // Groups that fit stay in the first column.
    p.Fill(0, 0, groups(3, 2));
    dialog.FitWidth();
    EXPECT_EQ(p.Used(), 1);
    EXPECT_EQ(p.Part(0).Model()->TopCount(), 3);
    EXPECT_FALSE(dialog.tvPart1->isHidden());
    EXPECT_TRUE(dialog.tvPart2->isHidden());
    EXPECT_EQ(dialog.width(), dialog.ScaleValue(14) + dialog.tvPart1->width());
    EXPECT_EQ(dialog.Param().Part(0).Model()->Top(0)->HeightFactor, 2);

    // Groups taller than a column each take one, and the fifth takes the rest.
    p.Fill(0, 0, groups(8, rows));
    dialog.FitWidth();
    EXPECT_EQ(p.Used(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.Part(i).Model()->TopCount(), 1);
    EXPECT_EQ(p.Part(4).Model()->TopCount(), 4);
    EXPECT_EQ(dialog.width(), dialog.ScaleValue(14) + 5 * dialog.tvPart1->width());
    EXPECT_EQ(dialog.tvPart1->width(), dialog.ScaleValue(185));

    // A column takes the next group while its rows hold the nodes, the group and two more.
    const int items = (rows - 3) / 2; // rows >= (items + 1) + items + 2
    p.Fill(0, 0, groups(2, items));
    EXPECT_EQ(p.Used(), 1);
    p.Fill(0, 0, groups(2, items + 1));
    EXPECT_EQ(p.Used(), 2);

    QList<QTreeView*> six;
    for (int i = 0; i < 6; ++i)
        six << new QTreeView(&dialog);
    try {
        TMultiTreeViewParam tooMany(dialog.tvFull, six);
        ADD_FAILURE() << "six part trees were accepted";
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(), "Недопустимое количество компонентов отображения данных TVirtualStringTree");
    }
}

} // namespace
