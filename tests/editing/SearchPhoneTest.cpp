// The phone search on the demo agency: IVANOV's client Орлов, linked to IVANOV's commercial
// offer К-1 and garage Г-1, carries the number +7 (912) 345-67-89 (the demo's company, which had
// it, no longer does).
#include "support/DemoIds.h"
#include "EditingFixture.h"

#include "core/base/DataClasses.h"
#include "core/ui/FormManager.h"
#include "editing/phones/SearchPhone.h"
#include "firebird/DataSet.h"
#include "framework/list/ViewData.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace edtest;

namespace {

using dvtest::demo::kOrlov;
using dvtest::demo::kCommerce;
using dvtest::demo::kGarage;

// Gives a client the searched number and clears it from any company, so that a search finds only
// the client and its linked records. The form factories are replaced so that opening an editor
// only records "class/id" in `opened` and creates no window; editing is always allowed.
class SearchPhoneTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        Sql(QStringLiteral("UPDATE CONTACT SET PHONE_MOBILE_1='+7 (912) 345-67-89' WHERE ID=%1").arg(kOrlov));
        Sql(QStringLiteral("UPDATE COMPANY SET PHONE_1='' WHERE PHONE_1='+7 (912) 345-67-89'"));
        TFormFactories f;
        // Always allowing edits means only the search form's own rules decide which rows open.
        f.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        f.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64,
                                  qint64 id) -> TEditFormBase* {
            opened << QStringLiteral("%1/%2").arg(dc).arg(id);
            return nullptr;
        };
        SetFormFactories(f);
        // The manager is created only after the test factories are set, and it is reset in
        // TearDown before the base teardown runs.
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        manager.reset();
        EditingTest::TearDown();
    }

    // "data class/id" of each row, sorted.
    static QStringList rows(TfmSearchPhone& form) {
        QStringList out;
        TViewData& data = *form.ViewData();
        // The data class is read from the dataset at the row's record number, and the id from the
        // row itself; the sort makes the result independent of grid order.
        for (int i = 0; i < data.RowCount(); ++i)
            out << QStringLiteral("%1/%2")
                       .arg(data.DataSet().field(data.Row(i).RecNo, QStringLiteral("DATA_CLASS")).asInt())
                       .arg(data.Row(i).Id);
        out.sort();
        return out;
    }
    static void focusRow(TfmSearchPhone& form, qint64 id) {
        TViewData& data = *form.ViewData();
        // Finds the grid index of the record node with this id; if the id is not shown, the helper
        // stops before setting the index.
        const QModelIndex index = data.Model()->IndexOf(data.FindRecordNode(id));
        ASSERT_TRUE(index.isValid()) << id;
        form.DataGrid()->setCurrentIndex(index);
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    QStringList opened;
    // Declared last, so it is destroyed first, after TearDown has already reset the manager.
    TScopedFormFactories scopedFormFactories;
};

} // namespace

TEST_F(SearchPhoneTest, EveryWritingOfTheNumberFindsTheClientAndItsObjects) {
    TfmSearchPhone form(nullptr);
    QAbstractItemModelTester tester(form.DataGrid()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList found = {QStringLiteral("11/%1").arg(kOrlov), QStringLiteral("1/%1").arg(kCommerce),
                               QStringLiteral("7/%1").arg(kGarage)};
    // All three writings must reduce to the same ten digits and find the same three records.
    for (const char* text : {"+7 (912) 345-67-89", "8 912 345 67 89", "9123456789"}) {
        SCOPED_TRACE(text);
        form.edPhone->setText(QString::fromUtf8(text));
        form.Search();
        EXPECT_EQ(form.SearchedPhone(), QStringLiteral("9123456789"));
        QStringList expected = found;
        expected.sort();
        EXPECT_EQ(rows(form), expected);
    }
    // A letter makes no number at all.
    form.edPhone->setText(QStringLiteral("912а"));
    form.Search();
    EXPECT_EQ(form.SearchedPhone(), QString());
    EXPECT_EQ(rows(form), QStringList());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The kind, the description and the agent's name, office phone and e-mail from the users book;
// the data class is hidden and the description takes the spare width.
TEST_F(SearchPhoneTest, TheColumnsShowTheKindTheDescriptionAndTheAgent) {
    // The width leaves enough spare room to check that the description column takes it.
    TfmSearchPhone form(nullptr);
    form.resize(1000, 400);
    form.edPhone->setText(QStringLiteral("9123456789"));
    form.show();
    QTreeView* grid = form.DataGrid();
    QAbstractItemModel* model = grid->model();
    QStringList captions;
    // Captions of the shown columns only, so the hidden data class column is left out.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->header()->isSectionHidden(c))
            captions << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Тип объекта", "Описание", "Агент", "Телефон агента", "Email агента"}));
    focusRow(form, kOrlov);
    const int row = grid->currentIndex().row();
    QStringList cells;
    for (int c = 0; c < 5; ++c)
        cells << model->index(row, c).data().toString();
    // The first cell shows the caption of data class 11, the client's class.
    EXPECT_EQ(cells[0], DataClassCaption(11));
    EXPECT_FALSE(cells[1].trimmed().isEmpty());
    EXPECT_EQ(cells.mid(2), (QStringList{"Иванов С.П.", "+7 (3852) 20-30-42", "ivanov@dorvanta-demo.ru"}));
    int others = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (c != 1 && !grid->header()->isSectionHidden(c))
            others += grid->header()->sectionSize(c);
    // The shown columns together fill the viewport within one pixel, and the description column
    // gets the rest of the width.
    EXPECT_GE(grid->header()->sectionSize(1) + others, grid->viewport()->width() - 1);
    EXPECT_GT(grid->header()->sectionSize(1), 300);
    form.close();
}

// Shown with a number, the window searches at once; Enter in the edit searches again and goes
// no further; a double click opens the records of classes 1 to 29, not a client without a
// description and not an agency.
TEST_F(SearchPhoneTest, EnterSearchesAndADoubleClickOpensOnlyRecordsThatHaveAnEditor) {
    // Two records that are found only under the new number; neither of them may open an editor.
    Sql(QStringLiteral(
        "INSERT INTO OBJECT_PHONE_RAW (DATA_CLASS, OBJECT_ID, PHONE) VALUES (31, 1, '9001112233')"));
    Sql(QStringLiteral("INSERT INTO OBJECT_PHONE_RAW (DATA_CLASS, OBJECT_ID, PHONE) VALUES (11, 1020009999, "
                       "'9001112233')"));
    QStringList seen;
    // The callback runs while ShowSearchPhone's modal form is shown; ShowSearchPhone returns only
    // after Cancel is clicked below.
    auto watch = WhenModalShows<TfmSearchPhone>([&](TfmSearchPhone* form) {
        seen << rows(*form).join(' ');
        form->edPhone->setText(QStringLiteral("8 (900) 111-22-33"));
        // After Return the form must still be open and showing the new results, or the second
        // snapshot would be missing.
        QTest::keyClick(form->edPhone, Qt::Key_Return);
        seen << rows(*form).join(' ');
        // Double clicks on both new rows must leave `opened` unchanged.
        for (qint64 id : {qint64(1), qint64(1020009999)}) {
            focusRow(*form, id);
            emit form->DataGrid()->doubleClicked(form->DataGrid()->currentIndex());
        }
        form->edPhone->setText(QStringLiteral("9123456789"));
        form->btSearch->click();
        focusRow(*form, kOrlov);
        emit form->DataGrid()->doubleClicked(form->DataGrid()->currentIndex());
        focusRow(*form, kGarage);
        emit form->DataGrid()->doubleClicked(form->DataGrid()->currentIndex());
        // Cancel ends the modal loop, so ShowSearchPhone returns and `seen` holds exactly two
        // snapshots.
        form->btCancel->click();
    });
    ShowSearchPhone(nullptr, QStringLiteral("+7 912 345-67-89"));
    ASSERT_EQ(seen.size(), 2);
    // The ids are compared as text, so "1/" sorts before "11/" and both come before "7/".
    EXPECT_EQ(seen[0], QStringLiteral("1/%1 11/%2 7/%3").arg(kCommerce).arg(kOrlov).arg(kGarage));
    EXPECT_EQ(seen[1], QStringLiteral("11/1020009999 31/1"));
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("11/%1").arg(kOrlov), QStringLiteral("7/%1").arg(kGarage)}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(SearchPhoneTest, AFailingSearchShowsTheErrorBox) {
    // Replacing the procedure with one that raises E_NO_ID_USER makes the search fail in the
    // database. The form must then show one error box, show no rows and log the exception's name.
    Sql(QStringLiteral(
        "ALTER PROCEDURE GET_OBJECT_NOTE (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT, ADBUSER_ID INTEGER) "
        "RETURNS (NOTE_STR VARCHAR(1000)) AS BEGIN EXCEPTION E_NO_ID_USER; SUSPEND; END"));
    TfmSearchPhone form(nullptr);
    form.edPhone->setText(QStringLiteral("9123456789"));
    form.Search();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(rows(form), QStringList());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("E_NO_ID_USER"))) << errorLog().toStdString();
}
