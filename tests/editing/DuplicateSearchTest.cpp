/*
 * Tests the duplicate-search dialogs for clients and companies, and the check functions that open
 * them for a new record. SetUp adds clients and a company whose names and phones the cases search
 * for. candidates() shows a dialog, lets its list load and returns the row ids sorted. withDialog
 * runs a check while a zero-delay timer plays a script on any duplicate dialog that comes up
 * modally, and it counts such dialogs. Message boxes are caught as text in boxes.
 */
#include "EditingFixture.h"

#include "editing/contacts/ChoiceCompanyDuplicate.h"
#include "editing/contacts/ChoiceContactDuplicate.h"
#include "editing/contacts/DuplicateChecks.h"
#include "framework/list/ViewData.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace edtest;

namespace {

// Clients of IVANOV's agency whose names and phones the tests look for, one of another agency,
// and two companies.
class DuplicateSearchTest : public EditingTest {
protected:
    static constexpr qint64 kNoSurname = 1020000901;       // Иван Иванович
    static constexpr qint64 kNoPatronymic = 1020000902;    // Иванов Иван
    static constexpr qint64 kOtherPatronymic = 1030000903; // Иванов Иван Петрович, PETROVA's
    static constexpr qint64 kOtherAgency = 2010000904;     // Иван Иванович of the other agency
    static constexpr qint64 kArtagnan = 1020000905;        // Д'Артаньян Шарль, with a phone
    static constexpr qint64 kTransferred = 1020000906;     // IVANOV's, its rights passed to PETROVA
    static constexpr qint64 kQuoted = 1020000907;          // the company «Д'Артаньян и Ко»

    void SetUp() override {
        EditingTest::SetUp();
        // The arguments are id, agency, agent, surname, first name and patronymic, then an
        // optional phone and the agent the rights pass to.
        contact(kNoSurname, 1, kIvanov, "", "Иван", "Иванович");
        contact(kNoPatronymic, 1, kIvanov, "Иванов", "Иван", "");
        contact(kOtherPatronymic, 1, kPetrova, "Иванов", "Иван", "Петрович");
        contact(kOtherAgency, 2, 201, "", "Иван", "Иванович");
        // The apostrophe is doubled because contact() pastes the texts into an SQL literal.
        contact(kArtagnan, 1, kIvanov, "Д''Артаньян", "Шарль", "", "8 (912) 345-67-89");
        contact(kTransferred, 1, kIvanov, "Сидоров", "Пётр", "", "+7 913 000-00-01", kPetrova);
        // One company with three names, the full one in quotes, for the company search cases.
        Sql(QStringLiteral(
                "INSERT INTO COMPANY (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, FULL_NAME, NAME, NAME_AS) "
                "VALUES (%1, 1, 0, %2, 'ООО \"Д''Артаньян и Ко\"', 'Д''Артаньян и Ко', 'ДиК')")
                .arg(kQuoted)
                .arg(kIvanov));
    }
    // Values are pasted straight into the statement text, so callers must double any quote.
    // NAME_AS is the surname and first name joined by a space.
    void contact(qint64 id, int agency, int agent, const char* f, const char* i, const char* o,
                 const char* phone = "", int toAgent = 0) {
        // Each a client of the demo's company «Ромашка».
        Sql(QStringLiteral(
                "INSERT INTO CONTACT (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, TO_AGENT_ID, NAME_F, NAME_I, "
                "NAME_O, NAME_AS, PHONE_MOBILE_1, COMPANY_1_ID, COMPANY_DEFAULT_NUM) VALUES (%1, %2, 0, "
                "%3, %4, '%5', '%6', '%7', '%5 %6', '%8', 1020000101, 1)")
                .arg(id)
                .arg(agency)
                .arg(agent)
                .arg(toAgent)
                .arg(QString::fromUtf8(f), QString::fromUtf8(i), QString::fromUtf8(o),
                     QString::fromUtf8(phone)));
    }
    // Sorted, so the cases compare sets of ids whatever order the dialog lists them in.
    static QList<qint64> ids(TfmChoiceDuplicate& dialog) {
        QList<qint64> list;
        for (int r = 0; r < dialog.ViewData()->RowCount(); ++r)
            list << dialog.ViewData()->Row(r).Id;
        std::sort(list.begin(), list.end());
        return list;
    }
    // The candidates the dialog lists, loaded as it is shown.
    template <typename Dialog> QList<qint64> candidates(Dialog& dialog) {
        // The list loads as the dialog is shown, and processing events lets the load finish before
        // the rows are read.
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog.ViewData()->Failed());
        return ids(dialog);
    }
    // Makes the row with that id current in the grid. It then asserts that the view data reports
    // that id as focused, since the buttons act on it.
    void focus(TfmChoiceDuplicate& dialog, qint64 id) {
        for (int r = 0; r < dialog.DataGrid->model()->rowCount(); ++r)
            if (dialog.ViewData()->Row(r).Id == id)
                dialog.DataGrid->setCurrentIndex(dialog.DataGrid->model()->index(r, 0));
        ASSERT_EQ(dialog.ViewData()->GetFocusedId(), id);
    }
    // Runs a check whose dialog, if one comes up, the script plays; the check's answer.
    qint64 withDialog(const std::function<qint64()>& check,
                      const std::function<void(TfmChoiceDuplicate&)>& script) {
        // The lambda captures by reference. It runs either inside the check's modal dialog or
        // during the processEvents below, both before this function returns.
        dialogs = 0;
        QTimer::singleShot(0, [&] {
            // A check that finds no twin shows nothing, so no modal widget is found and nothing is
            // counted.
            if (auto* d = qobject_cast<TfmChoiceDuplicate*>(QApplication::activeModalWidget())) {
                ++dialogs;
                script(*d);
                if (d->isVisible()) // never hang on a script that left it open
                    d->reject();
            }
        });
        const qint64 result = check();
        QCoreApplication::processEvents(); // a timer of a check that showed nothing
        return result;
    }
    int dialogs = 0;
};

} // namespace

TEST_F(DuplicateSearchTest, AFullNameFindsTheSameNameWithoutSurnameOrWithoutPatronymicInTheAgency) {
    // Each case holds surname, first name, patronymic, the record's own id to leave out (0 for a
    // new one), and the ids expected.
    struct Case {
        const char *f, *i, *o;
        qint64 own;
        QList<qint64> expected;
    };
    // The first case shows that the search ignores letter case. The apostrophe case shows that a
    // quote in a name is matched as text.
    const Case cases[] = {
        {"иванов", "Иван", "ИВАНОВИЧ", 0, {kNoSurname, kNoPatronymic}},
        {"Иванов", "Иван", "Иванович", kNoSurname, {kNoPatronymic}}, // never itself
        {"Иванов", "Иван", "Петрович", 0, {kNoPatronymic, kOtherPatronymic}},
        {"Иванов", "Иван", "", 0, {kNoPatronymic, kOtherPatronymic}},
        {"", "Иван", "Иванович", 0, {kNoSurname}},
        {"", "Шарль", "", 0, {}}, // a first name alone: others without surname and patronymic
        {"Д'Артаньян", "Шарль", "", 0, {kArtagnan}},
        {"Иванов", "", "", 0, {}}, // no first name: all three parts must be alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.f, c.i, c.o).toStdString());
        TfmChoiceContactDuplicate dialog(
            nullptr, cdByName, {QString::fromUtf8(c.f), QString::fromUtf8(c.i), QString::fromUtf8(c.o)},
            c.own);
        EXPECT_EQ(candidates(dialog), c.expected);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(DuplicateSearchTest, APhoneFindsTheClientWhateverItsWritingAndIsNeverSqlText) {
    struct Case {
        const char* phone;
        qint64 own;
        QList<qint64> expected;
    };
    // A +7 or 8 prefix and any spacing, brackets or dashes all reach the same client. Text made to
    // alter the query finds nothing and logs no error. A company's phone is not among the client
    // phones searched.
    const Case cases[] = {
        {"+7 912 345 67 89", 0, {kArtagnan}},
        {"8-912-345-6789", 0, {kArtagnan}},
        {"+7 912 345 67 89", kArtagnan, {}},
        {"+7 (912) 345-67-89' or '1'='1", 0, {}},
        {"912--345' --", 0, {}},
        {"+7 (3852) 44-10-10", 0, {}}, // a company's phone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        TfmChoiceContactDuplicate dialog(nullptr, cdByPhone, {QString::fromUtf8(c.phone)}, c.own);
        EXPECT_EQ(candidates(dialog), c.expected);
    }
    // A second dialog for the same phone, run under the model tester, checks the title, the
    // headers and the texts of its one row.
    TfmChoiceContactDuplicate dialog(nullptr, cdByPhone, {QStringLiteral("+7 912 345 67 89")}, 0);
    QAbstractItemModelTester tester(dialog.DataGrid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    candidates(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Выбор клиента");
    EXPECT_EQ(dialog.laHeader->text(), "Клиент с таким телефоном уже существует!");
    QAbstractItemModel* model = dialog.DataGrid->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Код клиента", "Имя", "Организация", "Телефоны", "Агент"}));
    EXPECT_EQ(model->index(0, 1).data().toString(), "Д'Артаньян Шарль");
    EXPECT_EQ(model->index(0, 2).data().toString(), "Ромашка"); // its display name
    EXPECT_EQ(model->index(0, 3).data().toString(), "8 (912) 345-67-89");
    // The agent column shows a name with initials rather than the agent id.
    EXPECT_EQ(model->index(0, 4).data().toString(), "Иванов С.П."); // the agent by the users' book
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(DuplicateSearchTest, AnyNameOfANewCompanyAgainstEveryNameOfTheOthers) {
    struct Case {
        const char *full, *shortName, *display;
        qint64 own;
        QList<qint64> expected;
    };
    // Each of the new company's three names is compared with all three names of the others,
    // ignoring case. The company's own id and the other agency's companies are left out, and three
    // empty names find nothing.
    const Case cases[] = {
        {"", "ооо «ромашка»", "", 0, {1020000101}}, // the short name is the other's full name
        {"Ромашка", "", "", 0, {1020000101}},
        {"", "", "д'артаньян и ко", 0, {kQuoted}},
        {"ООО \"Д'Артаньян и Ко\"", "Д'Артаньян и Ко", "ДиК", kQuoted, {}},
        {"ООО «Квартал-Сервис»", "", "", 0, {}}, // a company of the other agency
        {"", "", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        TfmChoiceCompanyDuplicate dialog(nullptr, QString::fromUtf8(c.full), QString::fromUtf8(c.shortName),
                                         QString::fromUtf8(c.display), c.own);
        EXPECT_EQ(candidates(dialog), c.expected);
    }
    TfmChoiceCompanyDuplicate dialog(nullptr, QStringLiteral("Ромашка"), {}, {}, 0);
    candidates(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Выбор контакта");
    EXPECT_EQ(dialog.laHeader->text(), "Организация с таким наименованием уже существует");
    EXPECT_EQ(dialog.DataGrid->model()->columnCount(), 4);
    EXPECT_EQ(dialog.DataGrid->model()->headerData(1, Qt::Horizontal).toString(), "Полное наименование");
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(DuplicateSearchTest, TheButtonsAnswerAndTheRightsRuleKeepsTheDialogOpen) {
    TfmChoiceContactDuplicate dialog(nullptr, cdByName, {"Иванов", "Иван", "Петрович"}, 0);
    candidates(dialog);
    focus(dialog, kOtherPatronymic); // PETROVA's
    // btRefresh takes over the focused record. Without rights, a warning box appears, the dialog
    // stays open and Result stays -1. With rights, the dialog is accepted and Result is that id.
    dialog.btRefresh->click();
    EXPECT_EQ(boxes, (QStringList{"Внимание: Вы не имеете права редактировать выбранного клиента"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Result(), -1);
    focus(dialog, kNoPatronymic);
    dialog.btRefresh->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), kNoPatronymic);

    // His own client whose rights are on their way to another agent is not his to edit.
    TfmChoiceContactDuplicate transferred(nullptr, cdByPhone, {"913 000 00 01"}, 0);
    EXPECT_EQ(candidates(transferred), QList<qint64>{kTransferred});
    // A client whose rights are passing to another agent is refused the same way, adding a second
    // warning box.
    transferred.btRefresh->click();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(transferred.isVisible());

    TfmChoiceContactDuplicate goOn(nullptr, cdByName, {"Иванов", "Иван", ""}, 0);
    candidates(goOn);
    // Continue answers 0; closing the window and Cancel both answer -1.
    goOn.btContinue->click();
    EXPECT_EQ(goOn.Result(), 0);
    TfmChoiceContactDuplicate closed(nullptr, cdByName, {"Иванов", "Иван", ""}, 0);
    candidates(closed);
    closed.close(); // the window's close button
    EXPECT_EQ(closed.Result(), -1);
    TfmChoiceContactDuplicate cancelled(nullptr, cdByName, {"Иванов", "Иван", ""}, 0);
    candidates(cancelled);
    cancelled.btCancel->click();
    EXPECT_EQ(cancelled.Result(), -1);

    // A company: only its agent may take it over.
    Sql(QStringLiteral("UPDATE COMPANY SET AGENT_ID=%1 WHERE ID=%2").arg(kPetrova).arg(kQuoted));
    TfmChoiceCompanyDuplicate company(nullptr, {}, {}, QStringLiteral("ДиК"), 0);
    EXPECT_EQ(candidates(company), QList<qint64>{kQuoted});
    company.btRefresh->click();
    EXPECT_EQ(boxes.last(), "Внимание: Вы не имеете права редактировать выбранную организацию");
    EXPECT_TRUE(company.isVisible());
}

TEST_F(DuplicateSearchTest, TheChecksRunForANewRecordAndShowTheDialogOnlyForAnExistingTwin) {
    const auto pressContinue = [](TfmChoiceDuplicate& d) { d.btContinue->click(); };
    const auto takeFocused = [](TfmChoiceDuplicate& d) { d.btRefresh->click(); };
    // Every check here runs on the shared update transaction.
    fb::Transaction& tr = dm.DBUpdateTransaction;

    // One word as the name: no search.
    EXPECT_EQ(
        withDialog([&] { return CheckContactNameDuplicate(nullptr, tr, true, " Иван ", "", "Иван", "", 0); },
                   pressContinue),
        0);
    EXPECT_EQ(dialogs, 0);
    // An existing record: no search.
    EXPECT_EQ(withDialog(
                  [&] {
                      return CheckContactNameDuplicate(nullptr, tr, false, "Иванов Иван", "Иванов", "Иван",
                                                       "", 0);
                  },
                  pressContinue),
              0);
    EXPECT_EQ(dialogs, 0);
    // No twin: no dialog.
    EXPECT_EQ(withDialog(
                  [&] {
                      return CheckContactNameDuplicate(nullptr, tr, true, "Петров Иван", "Петров", "Иван", "",
                                                       0);
                  },
                  pressContinue),
              0);
    EXPECT_EQ(dialogs, 0);
    // A twin: the dialog, whose answer is the check's.
    EXPECT_EQ(withDialog(
                  [&] {
                      return CheckContactNameDuplicate(nullptr, tr, true, "Иванов Иван", "Иванов", "Иван", "",
                                                       0);
                  },
                  [&](TfmChoiceDuplicate& d) {
                      focus(d, kNoPatronymic);
                      d.btRefresh->click();
                  }),
              kNoPatronymic);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(withDialog([&] { return CheckContactPhoneDuplicate(nullptr, tr, true, "+7 912 345-67-89", 0); },
                         takeFocused),
              kArtagnan);
    EXPECT_EQ(withDialog([&] { return CheckContactPhoneDuplicate(nullptr, tr, true, "  ", 0); }, takeFocused),
              0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(withDialog([&] { return CheckCompanyNameDuplicate(nullptr, tr, true, "", "Ромашка", "", 0); },
                         [](TfmChoiceDuplicate& d) { d.reject(); }),
              -1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(
        withDialog([&] { return CheckCompanyNameDuplicate(nullptr, tr, true, "", "", "", 0); }, takeFocused),
        0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // A check that fails counts as a twin: the dialog shows, and the user can go on.
    fb::Database detached;
    fb::Transaction broken(detached);
    EXPECT_EQ(withDialog([&] { return CheckContactPhoneDuplicate(nullptr, broken, true, "912", 0); },
                         pressContinue),
              0);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(DuplicateSearchTest, AListThatFailsToLoadShowsTheErrorBox) {
    // The dependent view is dropped first, then V_CONTACT, so the dialog's list query fails.
    Sql(QStringLiteral("DROP VIEW V_CONTACT_BY_CATEGORY"));
    Sql(QStringLiteral("DROP VIEW V_CONTACT"));
    TfmChoiceContactDuplicate dialog(nullptr, cdByName, {"Иванов", "Иван", ""}, 0);
    dialog.show();
    QCoreApplication::processEvents();
    // The failed load raises exactly one error box, and Continue still answers 0.
    EXPECT_TRUE(dialog.ViewData()->Failed());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Ошибка: ")) << boxes[0].toStdString();
    dialog.btContinue->click();
    EXPECT_EQ(dialog.Result(), 0);
}
