/*
 * Tests the search of the terrorist list: how texts split into words, the SQL built for a kind of
 * entry, the yes/no check, the warning window, and the editors' check that joins them. The fixture
 * seeds three list entries and gives three views of one search. match() asks
 * TerroristListHasMatch, listed() loads the warning window and reads its row ids, and
 * wholeWordsOnly() runs its own query with the whole-word function alone, so each case compares
 * all three. Tests that need a failing database pass a transaction over a default-constructed
 * database.
 */
#include "EditingFixture.h"

#include "editing/contacts/SearchWords.h"
#include "editing/contacts/TerroristCheck.h"
#include "framework/list/ViewData.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace edtest;

namespace {

// Splits the texts at the list's delimiters and returns the distinct words in first-seen order, as
// the SearchWords cases below show.
QStringList words(const QStringList& texts) {
    return TSearchWords(texts, TerroristDelimiters()).Words();
}

// A person of the list, the same person deleted from it, and an organisation that carries the
// person's surname.
class TerroristCheckTest : public EditingTest {
protected:
    // Entries 1 and 2 share a name but differ in birth date, passport and type, and only entry 2
    // is deleted, so searching its passport shows that deleted rows are ignored. Entry 3 has type
    // 1, one of the organisation types, and holds ИВАНОВ between quotes, which are delimiters.
    void SetUp() override {
        EditingTest::SetUp();
        Sql(QStringLiteral(
            "INSERT INTO TERRORIST (ID, NAME, BIRTH_DATE, PASSPORT, PERSON_TYPE, DELETED) VALUES "
            "(1, 'ИВАНОВ ИВАН ИВАНОВИЧ', '01.02.1970', '45 06 123456', 2, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO TERRORIST (ID, NAME, BIRTH_DATE, PASSPORT, PERSON_TYPE, DELETED) VALUES "
            "(2, 'ИВАНОВ ИВАН ИВАНОВИЧ', '03.04.1980', '45 07 654321', 4, 1)"));
        Sql(QStringLiteral("INSERT INTO TERRORIST (ID, NAME, PERSON_TYPE, DELETED) VALUES "
                           "(3, 'ООО \"ИВАНОВ\"', 1, 0)"));
    }
    bool match(quint8 kind, const QStringList& texts) {
        // Asks the library function on the fixture's shared transaction, and only the boolean
        // answer comes back.
        return TerroristListHasMatch(dm.DBTransaction, kind, texts);
    }
    // The ids that the whole-word function alone finds, without the substring test before it.
    QList<qint64> wholeWordsOnly(quint8 kind, const QStringList& texts) {
        const TSearchWords words(texts, TerroristDelimiters());
        // Uses the same kind filter as BuildTerroristSql, but adds only one udf_is_word_present
        // condition per word, with no CONTAINING pre-filter and no row limit, so every matching id
        // comes back. For {"45 06", "123456"} three conditions are added, bound to WORD_0, WORD_1
        // and WORD_2.
        QString sql = QStringLiteral("SELECT ID FROM TERRORIST WHERE PERSON_TYPE IN (%1) and DELETED = 0")
                          .arg(TerroristPersonTypes(kind));
        for (int n = 0; n < words.Count(); ++n)
            sql += QStringLiteral(" and (udf_is_word_present(:WORD_%1, %2, :DELIMETERS) = 1)")
                       .arg(n)
                       .arg(TerroristSearchField(kind));
        // A fresh transaction on the test database, separate from the one match() reads through.
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql + QStringLiteral(" ORDER BY ID"));
        // The name is spelled DELIMETERS to agree with the placeholder in the SQL text above.
        q.setParam(QStringLiteral("DELIMETERS"), TerroristDelimiters());
        for (int n = 0; n < words.Count(); ++n)
            q.setParam(QStringLiteral("WORD_%1").arg(n), words[n]);
        q.open();
        QList<qint64> ids;
        while (q.next())
            ids << q.field(0).asInt64();
        return ids;
    }
    // The ids that the warning window lists.
    QList<qint64> listed(quint8 kind, const QStringList& texts) {
        // Load() runs the window's query without showing the window, and the ids come from its
        // view data in row order.
        TfmShowTerroristWarning form(nullptr, kind, texts);
        form.Load();
        QList<qint64> ids;
        for (int i = 0; i < form.ViewData()->RowCount(); ++i)
            ids << form.ViewData()->Row(i).Id;
        return ids;
    }
};

} // namespace

TEST(SearchWordsTest, SplitsAtTheDelimitersAndKeepsEachWordOnce) {
    // The delimiter set has exactly sixteen characters. The cases below exercise space, comma,
    // brackets, braces, guillemets, quote, slash, asterisk, colon, semicolon and dot among them.
    EXPECT_EQ(TerroristDelimiters().size(), 16);
    struct Case {
        QStringList texts;
        QStringList expected;
    };
    // Words are merged across all texts and compared without letter case, keeping the first
    // spelling, so ИВАН, иван and Иван collapse to ИВАН. Texts made only of delimiters, or empty
    // texts, give no words at all.
    const Case cases[] = {
        {{"Иванов, Иван (Иванович)"}, {"Иванов", "Иван", "Иванович"}},
        {{"ИВАН", "иван", "Иван Петров"}, {"ИВАН", "Петров"}},
        {{"45 06", "123456"}, {"45", "06", "123456"}},
        {{"«Ромашка»/{Лютик}[1]*2:3;4.5\"6\""}, {"Ромашка", "Лютик", "1", "2", "3", "4", "5", "6"}},
        {{" «» (.,;) ", "", "/*"}, {}},
        {{"Д'Артаньян-Шарль"}, {"Д'Артаньян-Шарль"}}, // an apostrophe or a hyphen is part of a word
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.texts), c.expected) << c.texts.join(" | ").toStdString();
}

TEST(TerroristSqlTest, EveryWordMustBeAWholeWordOfTheSameEntry) {
    // Each word is filtered twice on the kind's column, first by CONTAINING and then by the
    // whole-word function, with the same named parameter reused. True as the last argument appends
    // ROWS 1 TO 1, so only existence is asked.
    EXPECT_EQ(
        BuildTerroristSql(tsPersonPassport, {"45", "06", "123456"}, true),
        "SELECT ID, NAME, BIRTH_DATE, PASSPORT FROM TERRORIST WHERE PERSON_TYPE IN (2,4) and DELETED = 0"
        " and PASSPORT CONTAINING :WORD_0 and PASSPORT CONTAINING :WORD_1 and PASSPORT CONTAINING :WORD_2"
        " and udf_is_word_present(:WORD_0, PASSPORT, :DELIMETERS) = 1"
        " and udf_is_word_present(:WORD_1, PASSPORT, :DELIMETERS) = 1"
        " and udf_is_word_present(:WORD_2, PASSPORT, :DELIMETERS) = 1"
        " ROWS 1 TO 1");
    // No words give the condition 1=0, so the statement stays valid but returns nothing. False
    // leaves out the row limit.
    EXPECT_EQ(
        BuildTerroristSql(tsCompanyName, {}, false),
        "SELECT ID, NAME, BIRTH_DATE, PASSPORT FROM TERRORIST WHERE PERSON_TYPE IN (1,3) and DELETED = 0 and "
        "(1=0)");
    EXPECT_EQ(TerroristSearchField(tsPersonName), "NAME");
    EXPECT_EQ(TerroristPersonTypes(tsPersonName), "2,4");
    // Kind 3 is refused with EInvalidArgument instead of producing SQL.
    EXPECT_THROW(BuildTerroristSql(3, {"x"}, true), EInvalidArgument);
}

TEST_F(TerroristCheckTest, PersonsAndOrganisationsMatchOnlyTheirOwnKindOfEntry) {
    struct Case {
        quint8 kind;
        QStringList texts;
        bool expected;
        QList<qint64> listed;
    };
    // Each case checks the boolean answer, the window's rows and the whole-word query against the
    // same expectation.
    const Case cases[] = {
        // Letter case does not count, in the program nor in the database's function.
        {tsPersonName, {"иванов", "Иван", "Иванович"}, true, {1}},
        {tsPersonName, {"Иванов", "Петр"}, false, {}}, // every word in the same entry
        {tsPersonName, {"Иванов", "Ива"}, false, {}},  // whole words only
        {tsPersonPassport, {"45 06", "123456"}, true, {1}},
        {tsPersonPassport, {"45 07", "654321"}, false, {}}, // only the deleted entry has it
        {tsCompanyName, {"Иванов"}, true, {3}},
        {tsCompanyName, {"Иванов", "Иван", "Иванович"}, false, {}}, // a person is no organisation
        {tsPersonName, {"ООО"}, false, {}},                         // nor the other way round
        {tsPersonName, {"Иван😀"}, false, {}}, // a character the list cannot hold: no error either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(" ").toStdString());
        EXPECT_EQ(match(c.kind, c.texts), c.expected);
        // For the emoji case only the boolean search is checked, and it must fail quietly. The
        // window and the direct query are skipped.
        if (c.texts.join(QString()).contains(QStringLiteral("😀")))
            continue;
        // Entry 2 never appears here because DELETED = 0 filters it out. "Ива" passes the
        // CONTAINING test on ИВАНОВ but fails the whole-word one.
        EXPECT_EQ(listed(c.kind, c.texts), c.listed);
        // The substring test before the function changes no answer.
        EXPECT_EQ(wholeWordsOnly(c.kind, c.texts), c.listed);
    }
    // No case, the emoji one included, may write to the error log.
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(TerroristCheckTest, TextsWithoutWordsRunNoStatement) {
    // A statement in a transaction of no database would fail.
    fb::Database detached;
    // A transaction over a default-constructed database, so any statement run on it throws.
    fb::Transaction broken(detached);
    // Texts with no words return false before the transaction is used. A real word reaches the
    // database, and the exception propagates to the caller.
    EXPECT_FALSE(TerroristListHasMatch(broken, tsPersonName, {" «» (.,;) ", ""}));
    EXPECT_THROW(TerroristListHasMatch(broken, tsPersonName, {"Иванов"}), std::exception);
}

TEST_F(TerroristCheckTest, TheWarningListsThePersonUnderItsColumns) {
    TfmShowTerroristWarning form(nullptr, tsPersonName, {"Иванов", "Иван", "Иванович"});
    // Fatal mode aborts the test at the first model inconsistency found while the window shows.
    QAbstractItemModelTester tester(form.DataGrid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    form.show();
    // Lets the show and the first layout run, so the view has the geometry that visualRect reads
    // below.
    QCoreApplication::processEvents();

    EXPECT_EQ(form.windowTitle(), "Важное сообщение!");
    EXPECT_EQ(form.laAttention->text(), "Обратите внимание.");
    EXPECT_TRUE(
        form.laText->text().startsWith("Вы ввели данные, совпадающие с информацией Росфинмониторинга"));
    EXPECT_TRUE(form.laText->text().endsWith("и финансированию терроризма»."));
    EXPECT_EQ(form.btClose->text(), "Закрыть");
    QAbstractItemModel* model = form.DataGrid->model();
    // A person search shows the name, birth date and passport of entry 1 only.
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "ФИО");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Дата рождения");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Паспорт");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "ИВАНОВ ИВАН ИВАНОВИЧ");
    EXPECT_EQ(model->index(0, 1).data().toString(), "01.02.1970");
    EXPECT_EQ(model->index(0, 2).data().toString(), "45 06 123456");
    // Rows of several lines.
    EXPECT_EQ(form.DataGrid->visualRect(model->index(0, 0)).height(), form.ScaleValue(41));
    EXPECT_TRUE(form.DataGrid->wordWrap());

    TfmShowTerroristWarning company(nullptr, tsCompanyName, {"Иванов"});
    company.show();
    QCoreApplication::processEvents();
    // An organisation search shows a single name column and finds entry 3 by its quoted name.
    ASSERT_EQ(company.DataGrid->model()->columnCount(), 1);
    EXPECT_EQ(company.DataGrid->model()->headerData(0, Qt::Horizontal).toString(), "Наименование");
    EXPECT_EQ(company.DataGrid->model()->index(0, 0).data().toString(), "ООО \"ИВАНОВ\"");
    // Neither window may raise a message box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(TerroristCheckTest, TheEditorsCheckWarnsOnAMatchAndShowsErrorsWithoutStopping) {
    int warnings = 0;
    // Queues a zero-delay callback before the check runs. It fires inside the warning's modal
    // loop, counts the warning and clicks Закрыть, so the modal call returns.
    const auto closeWarning = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* form = qobject_cast<TfmShowTerroristWarning*>(QApplication::activeModalWidget())) {
                ++warnings;
                form->btClose->click();
            }
        });
    };
    closeWarning();
    // A match shows the warning once and returns true.
    EXPECT_TRUE(
        CheckTerroristList(nullptr, dm.DBUpdateTransaction, tsPersonName, {"Иванов", "Иван", "Иванович"}));
    EXPECT_EQ(warnings, 1);
    // Петров is absent from the list, so false comes back. The one-shot callback has already
    // fired, and the later count of 1 confirms that no second warning was closed.
    EXPECT_FALSE(CheckTerroristList(nullptr, dm.DBUpdateTransaction, tsPersonName, {"Петров", "Иван"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    fb::Database detached;
    fb::Transaction broken(detached);
    // On a failing database the editors' check does not throw. It returns false, shows one box
    // prefixed Ошибка:, logs the error and raises no warning.
    EXPECT_FALSE(CheckTerroristList(nullptr, broken, tsPersonName, {"Иванов"}));
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Ошибка: ")) << boxes[0].toStdString();
    EXPECT_FALSE(errorLog().isEmpty());
}
