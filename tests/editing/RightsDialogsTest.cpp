/*
 * Tests the two rights-transfer dialogs, the user chooser TfmChoiceDBUser and the client-rights
 * dialog TfmChangeRightObjectContacts, against the fixture's database. Each test builds a dialog
 * and shows it, processing events so its model is filled. It then checks the listed names and
 * captions, drives the grid and buttons, and reads the outcome through ChosenId(), Rights() or
 * result(). QAbstractItemModelTester aborts on any breach of the model contract while the dialog
 * runs. The fixture's `boxes` and errorLog() record message boxes and logged errors.
 */
#include "EditingFixture.h"

#include "editing/base/RightsDialogs.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

using namespace edtest;

namespace {

// Adds nothing to EditingTest; it exists so these tests share their own fixture name.
class RightsDialogsTest : public EditingTest {};

// Returns the column 0 display text of each top-level row, in model order, so the expected lists
// below also fix the sort order.
QStringList names(const QAbstractItemModel& model) {
    QStringList list;
    for (int r = 0; r < model.rowCount(); ++r)
        list << model.index(r, 0).data().toString();
    return list;
}

void clickCell(QTreeView* grid, int row, int column) {
    // visualRect is in viewport coordinates, so the click is sent to the viewport and not to the
    // view.
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// A click on the check box drawn in the cell, where the item view's own check handling acts.
void clickBox(QTreeView* grid, int row, int column) {
    // Builds the style option a delegate would use for a checkable cell, so the style reports
    // where it draws the check indicator for this cell.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualRect(grid->model()->index(row, column));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.widget = grid;
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    // A fatal assertion here returns only from this helper; the calling test goes on, with its
    // later expectations failing instead.
    ASSERT_TRUE(option.rect.contains(box.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
}

} // namespace

// The third constructor argument chooses the caption's wording: 4 ends it with the request phrase,
// 3 with the object phrase, and 0 leaves only the first sentence.
TEST_F(RightsDialogsTest, TheChooserOffersTheAgencysActiveUsersButTheRecordsAgent) {
    // BLOCKED=1 gives agency 1 a user that the chooser must leave out, even though the user is in
    // the right agency.
    Sql("INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, FILIAL_ID, BLOCKED) "
        "VALUES (104, 4, 'SIDOROV', 'Сидоров В.В.', 1, 0, 1)");
    // The second argument is the record's agent, who is also left out of the list.
    TfmChoiceDBUser dialog(nullptr, kPetrova, 4);
    QAbstractItemModelTester tester(dialog.Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialog.show();
    QCoreApplication::processEvents();

    // Not PETROVA (the agent), not the blocked SIDOROV, not KUZNETSOV of the other agency.
    EXPECT_EQ(names(*dialog.Model), (QStringList{"Иванов С.П.", "Смирнова А.В."}));
    EXPECT_EQ(dialog.Model->headerData(0, Qt::Horizontal).toString(), "Имя пользователя");
    EXPECT_EQ(dialog.laCaption->text(), "Выберите пользователя для передачи прав.\nПосле передачи прав вы потеряете "
                                        "возможность редактировать информацию по этой заявке.");
    EXPECT_EQ(dialog.windowTitle(), "Передача прав пользователю");

    // Row 1 is the second name in sorted order, so accepting it must return kAdmin's id.
    dialog.DataGrid->setCurrentIndex(dialog.Model->index(1, 0));
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenId(), kAdmin);
    // OK with a selection must show no message box; the joined texts explain any failure.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(RightsDialogsTest, FromAListNobodyIsLeftOutAndNoRecordIsNamed) {
    // Agent 0 excludes nobody, so every active user of the agency is listed, the agent included.
    TfmChoiceDBUser dialog(nullptr, 0, 0);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(names(*dialog.Model), (QStringList{"Иванов С.П.", "Петрова О.И.", "Смирнова А.В."}));
    EXPECT_EQ(dialog.laCaption->text(), "Выберите пользователя для передачи прав.");
    // This dialog is never shown, so the caption must already be set by the constructor.
    TfmChoiceDBUser offer(nullptr, 0, 3);
    EXPECT_TRUE(offer.laCaption->text().endsWith("по этому объекту."));
}

// IVANOV passes his flat Кв-1 to PETROVA: of its client Гусев and PETROVA's client Климов only
// his own is offered.
TEST_F(RightsDialogsTest, TheClientsDialogMarksEachClientOneWayAtMost) {
    // The client list is the client ids joined by '|'; only gusev's id leads to a row here.
    const qint64 gusev = 1020000104;
    TfmChangeRightObjectContacts dialog(nullptr, dm.DBUpdateTransaction, 3, kPetrova,
                                        QStringLiteral("%1|1030000104").arg(gusev), kFlat1);
    QAbstractItemModelTester tester(dialog.Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The widened window gives each check column room enough that the indicator lies inside its
    // cell for clickBox.
    dialog.resize(700, 300);
    dialog.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialog.laCaption->text().startsWith("Передача прав на клиентов, прикрепленных к объекту 108-"))
        << dialog.laCaption->text().toStdString();
    EXPECT_TRUE(dialog.laCaption->text().endsWith(", пользователю Петрова О.И."));
    ASSERT_EQ(dialog.Model->rowCount(), 1);
    EXPECT_EQ(dialog.Model->index(0, 2).data().toString(), "Гусев Павел Ильич");
    // OK stays disabled while no client is marked either way.
    EXPECT_FALSE(dialog.btOK->isEnabled());

    // A click on the box itself flips the mark once, as a click elsewhere in the cell does.
    clickBox(dialog.DataGrid, 0, 0);
    EXPECT_EQ(dialog.Model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(dialog.btOK->isEnabled());
    clickBox(dialog.DataGrid, 0, 0);
    EXPECT_EQ(dialog.Model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(dialog.btOK->isEnabled());
    clickCell(dialog.DataGrid, 0, 0);
    EXPECT_EQ(dialog.Model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Marking column 1 clears column 0 of the same row, so a client holds at most one mark.
    clickBox(dialog.DataGrid, 0, 1);
    EXPECT_EQ(dialog.Model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(dialog.Model->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(dialog.btOK->isEnabled());
    ASSERT_EQ(dialog.Rights().size(), 1);
    // Rights() yields one entry per marked client; with column 1 marked its text ends in 2, and
    // after column 0 is marked below it ends in 1.
    EXPECT_EQ(ChangeRightsText(dialog.Rights()), QStringLiteral("11=%1=2").arg(gusev));
    // A click on the marked column 1 clears it, leaving no mark, so OK is disabled again.
    clickCell(dialog.DataGrid, 0, 1);
    EXPECT_FALSE(dialog.btOK->isEnabled());

    clickCell(dialog.DataGrid, 0, 0);
    dialog.btOK->click();
    // The dialog closes with the code 6, not QDialog::Accepted.
    EXPECT_EQ(dialog.result(), 6);
    EXPECT_EQ(ChangeRightsText(dialog.Rights()), QStringLiteral("11=%1=1").arg(gusev));
}

// A client list with text other than ids and '|' must give no rows and log an error rather than
// query with it.
TEST_F(RightsDialogsTest, AClientListThatIsNoListLeavesTheDialogEmpty) {
    TfmChangeRightObjectContacts dialog(nullptr, dm.DBUpdateTransaction, 3, kPetrova,
                                        QStringLiteral("1020000104) OR (1=1"), kFlat1);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Model->rowCount(), 0);
    EXPECT_FALSE(errorLog().isEmpty());
}
