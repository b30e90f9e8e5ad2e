// The sheet columns window, the column editor and the font and cell dialogs on a copy of the
// demo agency (its template "Газета", flats sheet), logged in as IVANOV; dialogs opened from
// a window are answered by the test.
#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "exchange/template/ExcelCellParams.h"
#include "exchange/template/ExcelColumnEditor.h"
#include "exchange/template/ExcelColumnTrees.h"
#include "exchange/template/ExcelColumnsForm.h"
#include "exchange/template/ExcelListTrees.h"
#include "exchange/template/FontParams.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/edit/EditWidgets.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using dvtest::demo::kIvanov;
using dvtest::demo::kFlatsSheet;
using dvtest::demo::kNovosibirsk;

// The step runs on the next modal dialog of that type as soon as it shows; it closes it.
template <class Dialog>
void whenModalShows(std::function<void(Dialog*)> step) {
    // The timer is parented to the application so it lives past this call. It polls every 10 ms
    // because the caller then clicks a button whose modal exec() blocks, so the step can only run
    // from the event loop that exec() spins. Modal widgets of another type are passed over and
    // polling goes on.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopping before the step runs means each call answers one dialog only, even if the
            // step itself opens another dialog of the same type.
            timer->stop();
            // deleteLater and not delete, because this code runs inside the timer's own timeout
            // handler.
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start(10);
}

// The texts of a model's rows, members after their composite as "  text".
QStringList treeTexts(const QAbstractItemModel* m, const QModelIndex& parent = {}, const QString& indent = {}) {
    // Depth first, each composite before its members, with two more spaces per level: a composite
    // "Адрес" with members "Адрес" and "Район" gives "Адрес", "  Адрес", "  Район".
    QStringList texts;
    for (int row = 0; row < m->rowCount(parent); ++row) {
        const QModelIndex index = m->index(row, 0, parent);
        texts << indent + index.data().toString();
        texts << treeTexts(m, index, indent + QStringLiteral("  "));
    }
    return texts;
}

// Types the text as keys (QTest's own typing knows Latin letters only).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as the event text: item views' keyboard search and line
        // edits act on the text, so Cyrillic letters arrive as typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Only top-level rows, each as "column 0=column 1"; an empty row reads "=", as the block values'
// last row does.
QStringList rowTexts(const QAbstractItemModel* m) {
    QStringList rows;
    for (int row = 0; row < m->rowCount(); ++row)
        rows << m->index(row, 0).data().toString() + u'=' + m->index(row, 1).data().toString();
    return rows;
}

// Depth first with a parent checked before its children, and the first match wins; an invalid
// index if nothing matches. So "Адрес" finds the composite, not its member of the same text.
QModelIndex findText(const QAbstractItemModel* m, const QString& text, const QModelIndex& parent = {}) {
    for (int row = 0; row < m->rowCount(parent); ++row) {
        const QModelIndex index = m->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        if (const QModelIndex inner = findText(m, text, index); inner.isValid())
            return inner;
    }
    return {};
}

class ExcelColumnsWindowTest : public ::testing::Test {
protected:
    // The order matters: the error log goes to the temporary folder, IVANOV is set before his user
    // record and config load, and both reference singletons are installed before ReloadReferences
    // fills them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kIvanov;
        ASSERT_TRUE(dm.LoadCurrentUser(kIvanov));
        ASSERT_TRUE(dm.LoadUserConfig());
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        // Every message box is recorded as "caption: text" and answered Ok, so no box blocks a
        // test and a test can assert which boxes came up.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        });
    }
    // Undoes every global that SetUp or a test sets, the colour chooser included, so one test's
    // answerers and user do not leak into the next.
    void TearDown() override {
        SetExcelColorChooser({});
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        ProgramSettings() = TProgramSettings();
        SetErrorLogFolder(QString());
    }

    QString Rows(const QString& sql) {
        // A transaction of its own: it reads only committed rows, so it shows whether a window has
        // written anything yet.
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.field(i).isNull() ? QStringLiteral("null") : q.field(i).asString());
            rows << values.join(u'|');
        }
        return rows.join(u'\n');
    }
    // The stored columns of the flats sheet: number, composite, field, caption.
    QString Columns() {
        return Rows(QStringLiteral("SELECT NPP, GROUP_ID, FIELD_ID, CAPTION FROM EXCEL_COLUMN WHERE SECTION_ID=%1 "
                                   "ORDER BY NPP").arg(kFlatsSheet));
    }

    QTemporaryDir dir;
    // A copy of the demo database, so each test starts from the same stored sheet.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QStringList boxes;
};

// The window over the demo sheet: fields into the top level and into a composite, a composite
// while a member is focused, the commands that must do nothing, the removal of a composite, and
// OK writing the tree depth first in the window's own transaction.
TEST_F(ExcelColumnsWindowTest, ColumnsAreArrangedInMemoryAndOkWritesTheTreeDepthFirst) {
    TfmViewExcelColumns w(nullptr, kNovosibirsk, kFlatsSheet);
    ASSERT_FALSE(w.Failed());
    TExcelColumnTrees& trees = w.Trees();
    // Fatal mode aborts at the first breach of the model rules during any of the changes below,
    // not only at the checks.
    QAbstractItemModelTester fieldsTester(trees.FieldsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester sheetTester(trees.SheetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The separator line of 74 dashes splits the field list: fields the sheet does not use sit
    // above it, used ones below, as "Агент" (unused at first) shows.
    const QString line(74, u'-');
    const QAbstractItemModel* fields = w.tvFields->model();
    const QAbstractItemModel* sheet = w.tvColumns->model();
    EXPECT_EQ(treeTexts(fields), (QStringList{"Агент", line, "Код", "Адрес", "Цена", "Примечание", "Срочно", "Район", "Сделка"}));
    // Seven top-level columns; the composite "Адрес" holds the members "Адрес" and "Район".
    EXPECT_EQ(treeTexts(sheet), (QStringList{"Код", "Адрес", "  Адрес", "  Район", "Цена", "Срочно", "Сделка", "Примечание",
                                             "Телефон"}));
    // Table output is chosen, so the separator box is disabled.
    EXPECT_TRUE(w.rbTable->isChecked());
    EXPECT_FALSE(w.edSeparator->isEnabled());

    // Typing finds the next field starting with the text, letter case aside.
    w.tvFields->setCurrentIndex(fields->index(0, 0));
    // The search starts from the first row and passes over the line and the used fields until
    // "Сделка".
    typeText(w.tvFields, QStringLiteral("сД"));
    EXPECT_EQ(w.tvFields->currentIndex().data().toString(), QStringLiteral("Сделка"));

    // The separator line can be focused but is no field to add.
    w.tvFields->setCurrentIndex(findText(fields, line));
    w.btAdd->click();
    // Adding with the line current leaves the sheet at its seven top-level rows.
    EXPECT_EQ(sheet->rowCount(), 7);

    // A field at the top level (a top-level column focused), then again inside the composite
    // whose member is focused: listed once among the used fields.
    w.tvColumns->setCurrentIndex(findText(sheet, QStringLiteral("Код")));
    w.tvFields->setCurrentIndex(findText(fields, QStringLiteral("Агент")));
    // With a top-level column focused the new column is appended after the last top-level column
    // and becomes current.
    w.btAdd->click();
    EXPECT_EQ(w.tvColumns->currentIndex().data().toString(), QStringLiteral("Агент"));
    w.tvColumns->setCurrentIndex(findText(sheet, QStringLiteral("Район")));
    w.tvFields->setCurrentIndex(findText(fields, QStringLiteral("Агент")));
    // With the member "Район" focused the field goes into that composite after it, while "Агент"
    // stays listed once below the line.
    w.btAdd->click();
    EXPECT_EQ(treeTexts(sheet), (QStringList{"Код", "Адрес", "  Адрес", "  Район", "  Агент", "Цена", "Срочно", "Сделка",
                                             "Примечание", "Телефон", "Агент"}));
    EXPECT_EQ(treeTexts(fields), (QStringList{line, "Код", "Адрес", "Цена", "Агент", "Примечание", "Срочно", "Район", "Сделка"}));

    // A composite column while a member is focused goes to the top level.
    bool edited = false;
    whenModalShows<TfmEditExcelColumn>([&](TfmEditExcelColumn* editor) {
        edited = true;
        // A new composite's editor shows the separator panel, prefilled with ", ".
        EXPECT_TRUE(editor->pnSeparator->isVisible());
        EXPECT_EQ(editor->edSeparator->text(), QStringLiteral(", "));
        editor->edCaption->setText(QStringLiteral("Контакт"));
        editor->btOK->click();
    });
    w.btAddGroup->click();
    EXPECT_TRUE(edited);
    EXPECT_EQ(w.tvColumns->currentIndex().data().toString(), QStringLiteral("Контакт"));
    EXPECT_FALSE(w.tvColumns->currentIndex().parent().isValid());

    // "Вверх" on a first member and "Вниз" on a last one stay inside the composite.
    w.tvColumns->setCurrentIndex(sheet->index(0, 0, findText(sheet, QStringLiteral("Адрес"))));
    w.btUp->click();
    w.tvColumns->setCurrentIndex(findText(sheet, QStringLiteral("Район")));
    // The first "Вниз" swaps "Район" below "Агент"; the second, on the last member, keeps it
    // inside the composite.
    w.btDown->click();
    w.btDown->click();
    // mid(1, 4) skips "Код" and takes the composite and its three members.
    EXPECT_EQ(treeTexts(sheet).mid(1, 4), (QStringList{"Адрес", "  Адрес", "  Агент", "  Район"}));

    // Removing the composite takes its members along; their fields go back above the line
    // unless the sheet still uses them (Агент at the top level).
    w.tvColumns->setCurrentIndex(findText(sheet, QStringLiteral("Адрес")));
    w.btRemove->click();
    // "Адрес" and "Район" return above the line; "Агент" stays below, since the top-level "Агент"
    // still uses it.
    EXPECT_EQ(treeTexts(fields), (QStringList{"Адрес", "Район", line, "Код", "Цена", "Агент", "Примечание", "Срочно", "Сделка"}));

    // "Телефон" one place up, then OK.
    w.tvColumns->setCurrentIndex(findText(sheet, QStringLiteral("Телефон")));
    // Top level before: Код, Цена, Срочно, Сделка, Примечание, Телефон, Агент, Контакт; after the
    // move Телефон comes before Примечание, as the stored numbers below show.
    w.btUp->click();
    // Nine stored rows (seven top-level columns plus the two members) give eight line breaks: all
    // the changes so far live in memory only.
    EXPECT_EQ(Columns().count(u'\n'), 8) << "nothing is written before OK";
    w.btOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const QString composite = Rows(QStringLiteral("SELECT ID FROM EXCEL_COLUMN WHERE SECTION_ID=%1 AND FIELD_ID=0").arg(kFlatsSheet));
    // Positions run 1 to 8 depth first; FIELD_ID 0 marks the composite and -1 the constant column
    // "Телефон".
    EXPECT_EQ(Columns(), QStringLiteral("1|0|301|Код\n2|0|305|Цена\n3|0|351|Срочно\n4|0|353|Сделка\n5|0|-1|Телефон\n"
                                        "6|0|308|Примечание\n7|0|306|Агент\n8|0|0|Контакт"));
    EXPECT_NE(composite.toLongLong(), 1010000051LL * 10 + 2) << "the removed composite is gone, the new one has its own id";
    // One row comes back with an empty value: table output stores the separator empty, not NULL,
    // which would read "null".
    EXPECT_EQ(Rows(QStringLiteral("SELECT COLUMN_SEPARATOR FROM EXCEL_SECTION WHERE ID=%1").arg(kFlatsSheet)), QString());
}

// Members keep their composite's id; "Отмена" writes nothing; line output needs a separator.
TEST_F(ExcelColumnsWindowTest, CancelWritesNothingAndLineOutputNeedsItsSeparator) {
    const QString before = Columns();
    {
        TfmViewExcelColumns w(nullptr, kNovosibirsk, kFlatsSheet);
        ASSERT_FALSE(w.Failed());
        w.tvColumns->setCurrentIndex(w.tvColumns->model()->index(0, 0));
        w.btRemove->click();
        w.btCancel->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Columns(), before);

    TfmViewExcelColumns w(nullptr, kNovosibirsk, kFlatsSheet);
    // A constant column made while a member is focused goes into that composite.
    const QModelIndex address = findText(w.tvColumns->model(), QStringLiteral("Адрес"));
    // Row 1 under the composite is the member "Район".
    w.tvColumns->setCurrentIndex(w.tvColumns->model()->index(1, 0, address));
    whenModalShows<TfmEditExcelColumn>([](TfmEditExcelColumn* editor) {
        // A constant column's editor hides the prefix; the suffix box holds its value.
        EXPECT_FALSE(editor->edPrefix->isVisible());
        editor->edSuffix->setText(QStringLiteral("г. Приреченск"));
        editor->btOK->click();
    });
    w.btAddNew->click();
    // The new constant becomes current inside the focused member's composite, not at the top
    // level.
    EXPECT_EQ(w.tvColumns->currentIndex().parent(), address);

    // The caption row's font: a new background, the demo's bold kept.
    SetExcelColorChooser([](QWidget*, QColor& color) {
        color = QColor(0x11, 0x22, 0x33);
        return true;
    });
    whenModalShows<TfmEditFontParams>([](TfmEditFontParams* d) {
        QTest::mouseClick(d->Font->imBgColor, Qt::LeftButton);
        d->btOK->click();
    });
    w.btHeader->click();

    w.rbLine->setChecked(true);
    // Switching to line output shows the separator ", " in the enabled box.
    EXPECT_EQ(w.edSeparator->text(), QStringLiteral(", "));
    w.edSeparator->clear();
    w.btOK->click();
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить поле 'Разделитель'"});
    // Result 0 is neither Accepted nor Rejected: the refused OK keeps the window open and writes
    // nothing.
    EXPECT_EQ(w.result(), 0) << "the window stays open";
    EXPECT_EQ(Columns(), before);
    w.edSeparator->setText(QStringLiteral("; "));
    w.btOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COLUMN_SEPARATOR, HEADER_FONT_SIZE, HEADER_FONT_STYLE, HEADER_BG_COLOR, "
                                  "HEADER_FG_COLOR FROM EXCEL_SECTION WHERE ID=%1").arg(kFlatsSheet)),
              QStringLiteral("; |10|1|%1|-1").arg(0x332211));
    // The join keeps members only: the two members of "Адрес" at 3 and 4, then the new constant at
    // 5 with its value as suffix.
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.NPP, c.SUFFIX FROM EXCEL_COLUMN c JOIN EXCEL_COLUMN g ON g.ID=c.GROUP_ID "
                                  "WHERE c.SECTION_ID=%1 ORDER BY c.NPP").arg(kFlatsSheet)),
              QStringLiteral("3|\n4| р-н\n5|г. Приреченск"));
}

TEST_F(ExcelColumnsWindowTest, AnUnknownSheetShowsTheErrorBoxAndNoWindow) {
    // Sheet 42 does not exist: ShowSheetColumns returns false after exactly one message box, and
    // no window.
    EXPECT_FALSE(ShowSheetColumns(nullptr, kNovosibirsk, 42));
    ASSERT_EQ(boxes.size(), 1);
}

// --- Column editor ----------------------------------------------------------------------------

TExcelColumn priceColumn() {
    // A price column whose editor shows "тыс.р." and "$" for these unit ids, with a divisor of
    // 1000.
    TExcelColumn c;
    c.ID = 7;
    c.FIELD_ID = 305;
    c.DEFAULT_CAPTION = QStringLiteral("Цена");
    c.CAPTION = QStringLiteral("Цена");
    c.UNIT_REF_ID = 31;
    c.UNIT2_REF_ID = 34;
    c.RECALC_UNIT_ID = 1172;
    c.RECALC_UNIT2_ID = 1181;
    c.DIV_BY = 1000;
    return c;
}

// Open, OK: the same stored texts; and what the unit box and the kinds of column change.
TEST_F(ExcelColumnsWindowTest, ColumnEditorRoundTripsByKind) {
    // Each case edits its own copy of the column, runs its step on the shown editor, presses OK
    // and checks what the editor wrote back into the copy.
    struct Case {
        const char* name;
        TExcelColumn column;
        std::function<void(TfmEditExcelColumn&)> step;
        std::function<void(const TExcelColumn&)> check;
    };
    TExcelColumn boolean;
    boolean.FIELD_ID = 351;
    boolean.CAPTION = QStringLiteral("Срочно");
    boolean.IsBoolean = true;
    TExcelColumn noEntries = priceColumn();
    // A unit book with no entries in the demo data, so the unit box stays empty.
    noEntries.UNIT_REF_ID = 4242;
    noEntries.UNIT2_REF_ID = 0;
    noEntries.DIV_BY = 0;
    TExcelColumn composite;
    composite.CAPTION = QStringLiteral("Адрес");
    composite.SEPARATOR = QStringLiteral(" / ");
    composite.BLOCK_VALUE_LIST = QStringLiteral("1=x");
    TExcelColumn member = priceColumn();
    // A nonzero GROUP_ID makes the column a member of a composite.
    member.GROUP_ID = 5;
    TExcelColumn constant;
    // FIELD_ID -1 makes the column a constant one.
    constant.FIELD_ID = -1;
    constant.SUFFIX = QStringLiteral("555");
    constant.BLOCK_VALUE_LIST = QStringLiteral("2=нет");
    const Case cases[] = {
        {"thousands of roubles", priceColumn(),
         [](TfmEditExcelColumn& e) {
             EXPECT_EQ(e.cbUnit->currentText(), QStringLiteral("тыс.р."));
             EXPECT_EQ(e.cbUnit2->currentText(), QStringLiteral("$"));
             EXPECT_TRUE(e.cbUnit->isVisible());
         },
         [](const TExcelColumn& c) {
             EXPECT_EQ(c.RECALC_UNIT_ID, 1172);
             EXPECT_EQ(c.DIV_BY, 1000);
             EXPECT_EQ(c.RECALC_UNIT2_ID, 1181);
             EXPECT_FALSE(c.USE_UNIT);
         }},
        {"own units", priceColumn(),
         [](TfmEditExcelColumn& e) {
             // Own units hide both unit boxes; on OK the recalculation ids and the divisor go to
             // 0.
             e.cbUseUnit->setChecked(true);
             EXPECT_FALSE(e.cbUnit->isVisible());
             EXPECT_FALSE(e.cbUnit2->isVisible());
         },
         [](const TExcelColumn& c) {
             EXPECT_TRUE(c.USE_UNIT);
             EXPECT_EQ(c.RECALC_UNIT_ID, 0);
             EXPECT_EQ(c.RECALC_UNIT2_ID, 0);
             EXPECT_EQ(c.DIV_BY, 0);
         }},
        {"roubles without divisor", priceColumn(),
         [](TfmEditExcelColumn& e) { e.cbUnit->setCurrentIndex(1); },
         [](const TExcelColumn& c) {
             EXPECT_EQ(c.RECALC_UNIT_ID, 1172);
             EXPECT_EQ(c.DIV_BY, 0);
         }},
        {"a unit book without entries", noEntries,
         [](TfmEditExcelColumn& e) { EXPECT_EQ(e.cbUnit->count(), 0); },
         [](const TExcelColumn& c) {
             EXPECT_EQ(c.RECALC_UNIT_ID, 0);
             EXPECT_EQ(c.DIV_BY, 0);
         }},
        {"boolean", boolean,
         [](TfmEditExcelColumn& e) {
             // A boolean column's replacements have two rows, true shown as the caption by
             // default; that default list is stored as an empty REPLACE_LIST.
             EXPECT_EQ(rowTexts(e.tvReplaces->model()), (QStringList{"Есть=Срочно", "Нет="}));
             EXPECT_FALSE(e.pcPages->isTabVisible(e.pcPages->indexOf(e.tsUnits)));
             EXPECT_FALSE(e.pcPages->isTabVisible(e.pcPages->indexOf(e.tsSocrs)));
         },
         [](const TExcelColumn& c) { EXPECT_EQ(c.REPLACE_LIST, QString()); }},
        {"member", member,
         [](TfmEditExcelColumn& e) {
             // A member takes its caption and cell look from its composite, so only its prefix and
             // suffix stay editable.
             EXPECT_FALSE(e.edCaption->isEnabled());
             EXPECT_FALSE(e.btCellParams->isEnabled());
             EXPECT_TRUE(e.edPrefix->isEnabled());
         },
         [](const TExcelColumn& c) { EXPECT_EQ(c.DIV_BY, 1000); }},
        {"composite", composite,
         [](TfmEditExcelColumn& e) {
             EXPECT_TRUE(e.pnSeparator->isVisible());
             // The page control is hidden for a composite, yet its BLOCK_VALUE_LIST survives OK.
             EXPECT_FALSE(e.pcPages->isVisible());
             EXPECT_TRUE(e.edPrefix->isVisible());
             e.edSeparator->setText(QStringLiteral("; "));
         },
         [](const TExcelColumn& c) {
             EXPECT_EQ(c.SEPARATOR, QStringLiteral("; "));
             EXPECT_EQ(c.BLOCK_VALUE_LIST, QStringLiteral("1=x"));
         }},
        {"constant", constant,
         [](TfmEditExcelColumn& e) {
             EXPECT_FALSE(e.edPrefix->isVisible());
             EXPECT_EQ(e.laSuffix->text(), QStringLiteral("Значение колонки по умолчанию:"));
             EXPECT_EQ(e.edSuffix->text(), QStringLiteral("555"));
             EXPECT_FALSE(e.pcPages->isTabVisible(e.pcPages->indexOf(e.tsReplaces)));
             EXPECT_TRUE(e.pcPages->isTabVisible(e.pcPages->indexOf(e.tsBlockValues)));
             EXPECT_FALSE(e.pnSeparator->isVisible());
             e.edSuffix->setText(QStringLiteral("556"));
         },
         [](const TExcelColumn& c) {
             EXPECT_EQ(c.SUFFIX, QStringLiteral("556"));
             EXPECT_EQ(c.BLOCK_VALUE_LIST, QStringLiteral("2=нет"));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TExcelColumn column = k.column;
        TfmEditExcelColumn editor(nullptr, column, kNovosibirsk);
        // Shown, because isVisible is true only when the widget and all its parents are shown.
        editor.show();
        k.step(editor);
        // The editor holds the column by reference and writes the changes into it on OK.
        editor.btOK->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        k.check(column);
    }

    // "Отмена" leaves the column as it was.
    TExcelColumn column = priceColumn();
    TfmEditExcelColumn editor(nullptr, column, kNovosibirsk);
    // Changes made before Cancel reach the editor only, not the column.
    editor.cbUseUnit->setChecked(true);
    editor.edCaption->setText(QStringLiteral("Другое"));
    editor.btCancel->click();
    EXPECT_EQ(column.CAPTION, QStringLiteral("Цена"));
    EXPECT_FALSE(column.USE_UNIT);
}

// The users' abbreviations list the agency's users only and keep the changed ones.
TEST_F(ExcelColumnsWindowTest, UserAbbreviationsAreTheAgencysAndEditInPlace) {
    TExcelColumn column;
    column.FIELD_ID = 306;
    column.CAPTION = QStringLiteral("Агент");
    column.LOOKUP_ID = RefKind::Users;
    column.LOOKUP_FIELD = rfNAME;
    // User 201 is not one of this agency's users, so it is not listed, and it is dropped when the
    // list is stored.
    column.SetSocrList(QStringLiteral("102=Иванов|201=Кузнецов"));
    TfmEditExcelColumn editor(nullptr, column, kNovosibirsk);
    editor.show();
    editor.pcPages->setCurrentWidget(editor.tsSocrs);
    QAbstractItemModel* socrs = editor.tvSocrs->model();
    QAbstractItemModelTester tester(socrs, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList rows = rowTexts(socrs);
    // Sorted, since only the set of rows is checked, not their order.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Иванов С.П.=Иванов", "Петрова О.И.=Петрова О.И.", "Смирнова А.В.=Смирнова А.В."}));

    // A row change starts editing the abbreviation; Enter stores it.
    const QModelIndex petrova = findText(socrs, QStringLiteral("Петрова О.И."));
    editor.tvSocrs->setCurrentIndex(petrova);
    // The abbreviation editor of the newly current row is looked up only after pending events have
    // run.
    QApplication::processEvents();
    auto* edit = qobject_cast<QLineEdit*>(editor.tvSocrs->indexWidget(petrova.siblingAtColumn(1)));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // '|' and '=' separate the pairs of the stored list "id=text|id=text", so the editor drops
    // them and "Пет|р=" becomes "Петр".
    typeText(edit, QStringLiteral("Пет|р="));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(petrova.siblingAtColumn(1).data().toString(), QStringLiteral("Петр"));
    editor.btOK->click();
    // Only abbreviations that differ from the full name are kept: 102 and Петрова's 103.
    // Смирнова's equals her name, and 201 belongs to no listed user.
    EXPECT_EQ(column.SocrList(), QStringLiteral("102=Иванов|103=Петр"));
}

// The per-block values: typing into the empty last row and Enter store the cell and give a new
// empty row; a pasted "|" or "=" is dropped; rows left empty go when the row changes.
TEST_F(ExcelColumnsWindowTest, BlockValuesKeepOneEmptyLastRow) {
    TExcelColumn column = priceColumn();
    column.BLOCK_VALUE_LIST = QStringLiteral("1=продано");
    TfmEditExcelColumn editor(nullptr, column, kNovosibirsk);
    editor.show();
    editor.pcPages->setCurrentWidget(editor.tsBlockValues);
    QAbstractItemModel* values = editor.tvBlockValues->model();
    QAbstractItemModelTester tester(values, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The stored pair plus one empty last row, "=".
    EXPECT_EQ(rowTexts(values), (QStringList{"1=продано", "="}));

    // A click below the rows with none focused edits the first row's number.
    QTest::mouseClick(editor.tvBlockValues->viewport(), Qt::LeftButton, {},
                      QPoint(5, editor.tvBlockValues->viewport()->height() - 5));
    QApplication::processEvents();
    EXPECT_NE(editor.tvBlockValues->indexWidget(values->index(0, 0)), nullptr);

    // The click on the last row's number starts editing it.
    const QRect number = editor.tvBlockValues->visualRect(values->index(1, 0));
    QTest::mouseClick(editor.tvBlockValues->viewport(), Qt::LeftButton, {}, number.center());
    QApplication::processEvents();
    auto* edit = qobject_cast<QLineEdit*>(editor.tvBlockValues->indexWidget(values->index(1, 0)));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter on the filled last row adds a new empty last row.
    EXPECT_EQ(rowTexts(values), (QStringList{"1=продано", "3=", "="}));

    // Its value, pasted with the characters of the line form.
    const QRect value = editor.tvBlockValues->visualRect(values->index(1, 1));
    QTest::mouseClick(editor.tvBlockValues->viewport(), Qt::LeftButton, {}, value.center());
    QApplication::processEvents();
    edit = qobject_cast<QLineEdit*>(editor.tvBlockValues->indexWidget(values->index(1, 1)));
    ASSERT_NE(edit, nullptr);
    // The pasted '|' and '=' are dropped on the spot, as in the abbreviations.
    edit->insert(QStringLiteral("в|аре=нде"));
    EXPECT_EQ(edit->text(), QStringLiteral("варенде"));
    QTest::keyClick(edit, Qt::Key_Return);

    // Emptied, the first row goes once another row is focused; the value column is kept.
    values->setData(values->index(0, 0), QString());
    values->setData(values->index(0, 1), QString());
    editor.tvBlockValues->setCurrentIndex(values->index(2, 1));
    QApplication::processEvents();
    // Moving to row 2 removes the emptied row 0, so the focused row becomes row 1.
    EXPECT_EQ(rowTexts(values), (QStringList{"3=варенде", "="}));
    EXPECT_NE(editor.tvBlockValues->indexWidget(values->index(1, 1)), nullptr) << "the row change starts editing";
    editor.btOK->click();
    // The empty last row is not stored.
    EXPECT_EQ(column.BLOCK_VALUE_LIST, QStringLiteral("3=варенде"));
}

// --- Font and cell dialogs --------------------------------------------------------------------

TEST_F(ExcelColumnsWindowTest, FontDialogKeepsNoColourUnlessOneIsChosen) {
    // Style 6 is italic and underline without bold; the buttons below show that 1 is bold, 2
    // italic and 4 underline.
    TExcelFont font{12, 6, -1, -1};
    {
        TfmEditFontParams dialog(nullptr, font);
        EXPECT_FALSE(dialog.Font->btBold->isChecked());
        EXPECT_TRUE(dialog.Font->btItalic->isChecked());
        EXPECT_TRUE(dialog.Font->btUnderline->isChecked());
    }
    {
        TfmEditFontParams dialog(nullptr, TExcelFont{0, 0, -1, -1});
        // Size 0 reads back as 10.
        EXPECT_EQ(dialog.Result().Size, 10) << "no size is the default size";
    }
    // Enter is OK from any control; the toggles count at OK.
    whenModalShows<TfmEditFontParams>([](TfmEditFontParams* d) {
        d->Font->btBold->click();
        QTest::keyClick(d->Font->edSize, Qt::Key_Return);
    });
    // Bold joins italic and underline: 6 + 1 = 7. The size and the -1 colours come back as they
    // were.
    ASSERT_TRUE(EditFontParams(nullptr, font));
    EXPECT_EQ(font.BgColor, -1);
    EXPECT_EQ(font.FgColor, -1);
    EXPECT_EQ(font.Style, 7);
    EXPECT_EQ(font.Size, 12);

    SetExcelColorChooser([](QWidget*, QColor& color) {
        color = QColor(0x10, 0x20, 0x30);
        return true;
    });
    whenModalShows<TfmEditFontParams>([](TfmEditFontParams* d) {
        QTest::mouseClick(d->Font->imFgColor, Qt::LeftButton);
        d->btOK->click();
    });
    ASSERT_TRUE(EditFontParams(nullptr, font));
    EXPECT_EQ(font.BgColor, -1);
    // QColor(0x10, 0x20, 0x30) is stored as 0x302010; the untouched background stays -1.
    EXPECT_EQ(font.FgColor, 0x302010) << "stored as blue, green, red";
}

TEST_F(ExcelColumnsWindowTest, CellDialogShowsItsSampleAndCancelKeepsTheRecord) {
    SetExcelColorChooser([](QWidget*, QColor& color) {
        color = Qt::red;
        return true;
    });
    // Width 12.5 and alignment 2, which the sample shows right-aligned; the font is size 10 and
    // bold (style 1).
    TExcelCellParams params{12.5, 2, true, TExcelFont{10, 1, -1, -1}};
    const TExcelCellParams before = params;
    whenModalShows<TfmEditExcelCellParams>([](TfmEditExcelCellParams* d) {
        QTest::mouseClick(d->Font->imBgColor, Qt::LeftButton);
        EXPECT_EQ(d->laSample->palette().color(QPalette::Window), QColor(Qt::red));
        // Pure red is stored as 0x0000FF, blue in the high byte.
        EXPECT_EQ(d->Result().Font.BgColor, 0x0000FF);
        // Escape cancels: EditCellParams returns false and leaves the record as it was.
        QTest::keyClick(d->cbAlign, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditCellParams(nullptr, params));
    EXPECT_EQ(params.Font.BgColor, before.Font.BgColor);
    EXPECT_EQ(params.Width, before.Width);

    TfmEditExcelCellParams dialog(nullptr, params);
    EXPECT_EQ(dialog.laSample->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(dialog.laSample->wordWrap());
    EXPECT_TRUE(dialog.laSample->font().bold());
    dialog.Font->edSize->SetText(QStringLiteral("abc"));
    // The unreadable size "abc" gives the sample a point size of 1.
    EXPECT_EQ(dialog.laSample->font().pointSize(), 1);
    dialog.Font->btItalic->click();
    EXPECT_TRUE(dialog.laSample->font().italic()) << "a toggle shows at once";
    dialog.Font->edSize->SetText(QStringLiteral("14"));
    dialog.cbAlign->setCurrentIndex(1);
    const TExcelCellParams result = dialog.Result();
    // Italic added to bold: 1 + 2 = 3.
    EXPECT_EQ(result.Font.Style, 3);
    EXPECT_EQ(result.Font.Size, 14);
    EXPECT_EQ(result.Align, 1);
    // Nothing here touches the width, so 12.5 comes through.
    EXPECT_EQ(result.Width, 12.5);
}

} // namespace
