// The new-client dialog and the client and company choosers on the demo agency, IVANOV logged in
// unless a case logs in another user.
#include "support/DemoIds.h"
#include "EditingFixture.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/contacts/ChoiceContactDuplicate.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "editing/contacts/NewContact.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectServices.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>

using namespace edtest;

namespace {

using dvtest::demo::kOrlov;
using dvtest::demo::kBelova;
constexpr qint64 kSeller = 1189;        // the offer side's status «Продавец»
using dvtest::demo::kRomashka;

// Waits until the dialog opened its record (it opens once it is on screen).
void WaitOpened(TEditForm* dialog) {
    for (int i = 0; i < 100 && dialog->ObjectId() == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class NewContactTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        manager = std::make_unique<TFormManager>(&window, new QLineEdit(&window), new QLabel(&window), nullptr,
                                                 new QToolBar(&window));
    }
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        SetEditFormMaker(DC_CONTACT, {});
        SetEditFormMaker(DC_COMPANY, {});
        EditingTest::TearDown();
    }
    int Contacts() { return Count(QStringLiteral("SELECT COUNT(*) FROM CONTACT")); }
    // The ids the chooser lists once shown.
    static QList<qint64> Listed(TfmChoiceRecord& chooser) {
        QList<qint64> ids;
        TViewData& data = *chooser.ViewData();
        for (int r = 0; r < data.RowCount(); ++r)
            if (!data.IsNodeHidden(data.FindRecordNode(data.Row(r).Id)))
                ids << data.Row(r).Id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace

TEST(NewContactPhones, NumbersGoToTheEditsByTheirLength) {
    const struct {
        const char* phones;
        const char* work;
        const char* home;
        const char* mobile;
    } cases[] = {
        {"+7 (913) 501-11-11, 20-30-405", "", "20-30-405", "+7 (913) 501-11-11"},
        {"111-11-11, 222-22-22, 333-33-33, 444-44-44", "222-22-22", "111-11-11", "333-33-33"},
        // More than 10 numbers: the first 10 are used, the rest dropped.
        {"+7 (913) 000-00-01, +7 (913) 000-00-02, 1, 2, 3, 4, 5, 6, 7, 8, +7 (913) 000-00-03", "+7 (913) 000-00-02",
         "1", "+7 (913) 000-00-01"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const TNewContactPhones p = SplitNewContactPhones(QString::fromUtf8(c.phones));
        EXPECT_EQ(p.Work, QString::fromUtf8(c.work)) << c.phones;
        EXPECT_EQ(p.Home, QString::fromUtf8(c.home)) << c.phones;
        EXPECT_EQ(p.Mobile, QString::fromUtf8(c.mobile)) << c.phones;
    }
}

// "Добавить" reports the name and the status missing; with both the client is written with the
// split name and the phones, and his id and status come back.
TEST_F(NewContactTest, AddWritesTheClientWithHisStatus) {
    const int before = Contacts();
    qint64 shownId = 0;
    QStringList missing;
    auto step = WhenModalShows<TfmNewContact>([&](TfmNewContact* dialog) {
        WaitOpened(dialog);
        shownId = dialog->ObjectId();
        EXPECT_EQ(dialog->cbStatus->currentText(), "Продавец");
        EXPECT_EQ(dialog->edPHONE_MOBILE_1->text(), "+7 (913) 777-00-01");
        EXPECT_EQ(dialog->edPHONE_HOME_1->text(), "20-30-405");
        dialog->btOk->click();
        missing << boxes.value(0);
        dialog->edName->setText(QStringLiteral("Сидоров Пётр"));
        dialog->cbStatus->setCurrentIndex(-1);
        boxes.clear();
        dialog->btOk->click();
        missing << boxes.value(0);
        dialog->cbStatus->setCurrentIndex(dialog->cbStatus->findText(QStringLiteral("Продавец")));
        boxes.clear();
        dialog->btOk->click();
    });
    qint64 status = kSeller;
    QString statusText;
    const qint64 id = ShowNewContact(&window, 1, status, QStringLiteral("+7 (913) 777-00-01, 20-30-405"), statusText);
    EXPECT_EQ(missing, (QStringList{"Внимание: Необходимо заполнить следующие поля:\r\nИмя",
                                    "Внимание: Необходимо заполнить следующие поля:\r\nСтатус"}));
    ASSERT_NE(id, 0) << boxes.join(" | ").toStdString() << errorLog().toStdString();
    EXPECT_EQ(id, shownId);
    EXPECT_EQ(status, kSeller);
    EXPECT_EQ(statusText, "Продавец");
    EXPECT_EQ(Contacts(), before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LOCAL_CHANGE_TYPE || '|' || NAME_F || '|' || NAME_I || '|' || "
                                    "COALESCE(NAME_O, '') || '|' || NAME_AS || '|' || PHONE_MOBILE_1 || '|' || "
                                    "PHONE_HOME_1 || '|' || CODE FROM CONTACT WHERE ID=%1")
                         .arg(id))
                  .toString(),
              QStringLiteral("1|Сидоров|Пётр||Сидоров Пётр|+7 (913) 777-00-01|20-30-405|%1-2").arg(id % 10000000));
}

// "Отмена" and the close button drop the new row without asking.
TEST_F(NewContactTest, CancelAndTheCloseButtonLeaveNoRow) {
    const int before = Contacts();
    for (int way = 0; way < 2; ++way) {
        auto step = WhenModalShows<TfmNewContact>([&](TfmNewContact* dialog) {
            WaitOpened(dialog);
            EXPECT_EQ(Contacts(), before + 1);
            dialog->edName->setText(QStringLiteral("Сидоров Пётр"));
            if (way == 0)
                dialog->btCancel->click();
            else
                dialog->close();
        });
        qint64 status = kSeller;
        QString text;
        EXPECT_EQ(ShowNewContact(&window, 1, status, QString(), text), 0);
        EXPECT_EQ(Contacts(), before) << way;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// A phone of an own client: the duplicate dialog shows once the dialog is active; "Обновить"
// returns that client with the status handed in and opens his editor; the other phones are not
// checked and no new row stays.
TEST_F(NewContactTest, APhoneOfAnOwnClientLeadsToThatClient) {
    QList<qint64> opened;
    TFormFactories f = FormFactories();
    f.CreateEditForm = [&opened](TFormManager&, DataClass, bool, DataClass, qint64, qint64 id) -> TEditFormBase* {
        opened << id;
        return nullptr;
    };
    SetFormFactories(f);
    const int before = Contacts();
    int duplicates = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<TfmChoiceContactDuplicate*>(QApplication::activeModalWidget());
        if (!dialog || dialog->ViewData()->RowCount() == 0)
            return;
        ++duplicates;
        dialog->DataGrid->setCurrentIndex(dialog->DataGrid->model()->index(0, 0));
        dialog->btRefresh->click();
    });
    answer.start(10);
    qint64 status = kSeller;
    QString text;
    // Белова's phone goes to "Рабочий", checked first; Орлов's to "Мобильный".
    const qint64 id = ShowNewContact(&window, 1, status, QStringLiteral("+7 (913) 501-11-11, +7 (913) 502-22-22"), text);
    answer.stop();
    EXPECT_EQ(id, kBelova);
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(status, kSeller);
    EXPECT_EQ(text, "Продавец");
    EXPECT_EQ(opened, QList<qint64>{kBelova});
    EXPECT_EQ(Contacts(), before);
}

// The clients each user sees: an agent his own and those shared with him, a filial boss the
// filial's, a boss the agency's; nobody another agency's.
TEST_F(NewContactTest, TheClientChooserShowsTheUsersScope) {
    // Agent 104 works beside IVANOV in the head office, agent 105 in PETROVA's filial.
    for (const char* user : {"104, 4, 'SIDOROV', 0", "105, 5, 'KOZLOV', 11"})
        Sql(QStringLiteral("INSERT INTO DBUSER (ID, NUM, LOGIN, FILIAL_ID, AGENCY_ID, NAME_AS, IS_AGENT, BLOCKED, "
                           "SKEY) VALUES (%1, 1, 'x', 1, 0, 0)")
                .arg(QString::fromLatin1(user)));
    const auto client = [&](qint64 id, int agent, int filial) {
        Sql(QStringLiteral("INSERT INTO CONTACT (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME_AS) VALUES (%1, 1, %2, %3, "
                           "'c%1')")
                .arg(id)
                .arg(filial)
                .arg(agent));
    };
    client(1040000001, 104, 0);
    client(1040000002, 104, 0); // shared with IVANOV
    client(1050000001, 105, 11);
    Sql(QStringLiteral("INSERT INTO OBJECT_DETAIL (DATA_CLASS, OBJECT_ID, TYPE_ID, DETAIL_ID) VALUES "
                       "(11, 1040000002, 1007, 102)"));
    const QList<qint64> ivanovsOwn = {1020000102, 1020000103, 1020000104, 1020000105};
    const QList<qint64> filial11 = {1030000102, 1030000103, 1030000104, 1050000001};
    const QList<qint64> heads = {1010000102, 1010000103};
    const struct {
        int user;
        QList<qint64> seen;
    } cases[] = {
        {kIvanov, ivanovsOwn + QList<qint64>{1030000102, 1040000002}}, // Никитин is shared with him in the demo
        {kPetrova, filial11},
        {kAdmin, heads + ivanovsOwn + filial11 + QList<qint64>{1040000001, 1040000002}},
    };
    for (const auto& c : cases) {
        Login(c.user);
        TfmChoiceContact chooser(&window);
        chooser.show();
        QCoreApplication::processEvents();
        QList<qint64> expected = c.seen;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listed(chooser), expected) << c.user;
    }
}

// The quick filters: every client text must match, the phone by its digits; the company text in
// any of the three names. Cancel chooses nothing; a double click chooses a client.
TEST_F(NewContactTest, TheChoosersFilterChooseAndCancel) {
    Sql(QStringLiteral("UPDATE CONTACT SET PHONE_WORK_1='8 (912) 100-00-00' WHERE ID=%1").arg(kBelova));
    {
        TfmChoiceContact chooser(&window);
        chooser.show();
        QCoreApplication::processEvents();
        QAbstractItemModelTester tester(chooser.DataGrid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        chooser.edPhone->setText(QStringLiteral("+7 912"));
        EXPECT_EQ(Listed(chooser), QList<qint64>{kBelova});
        chooser.edPhone->clear();
        chooser.edName->setText(QStringLiteral("орлов"));
        chooser.edCompany->setText(QStringLiteral("Строй"));
        EXPECT_TRUE(Listed(chooser).isEmpty());
        chooser.edCompany->setText(QStringLiteral("ромаш"));
        EXPECT_EQ(Listed(chooser), QList<qint64>{kOrlov});
    }
    QString name = QStringLiteral("x");
    auto cancel = WhenModalShows<TfmChoiceContact>([](TfmChoiceContact* chooser) { chooser->btCancel->click(); });
    EXPECT_EQ(ChooseContact(&window, QStringLiteral("Клиент"), name), 0);
    EXPECT_EQ(name, "");
    auto pick = WhenModalShows<TfmChoiceContact>([](TfmChoiceContact* chooser) {
        TViewData& list = *chooser->ViewData();
        const QModelIndex row = list.Model()->IndexOf(list.FindRecordNode(kOrlov));
        chooser->DataGrid->setCurrentIndex(row);
        emit chooser->DataGrid->doubleClicked(row);
    });
    EXPECT_EQ(ChooseContact(&window, QStringLiteral("Клиент"), name), kOrlov);
    EXPECT_EQ(name, "Орлов А.В.");

    TfmChoiceCompany companies(&window);
    companies.show();
    QCoreApplication::processEvents();
    companies.edSearch->setText(QStringLiteral("ООО"));
    EXPECT_EQ(Listed(companies), QList<qint64>{kRomashka});
}

// A double click in the company chooser opens the company in its modal editor; "Создать нового"
// with the editor saved puts the new client into the list, focused.
TEST_F(NewContactTest, TheChoosersOpenAndCreateRecords) {
    TfmChoiceCompany companies(&window);
    companies.show();
    QCoreApplication::processEvents();
    TViewData& list = *companies.ViewData();
    const QModelIndex row = list.Model()->IndexOf(list.FindRecordNode(kRomashka));
    companies.DataGrid->setCurrentIndex(row);
    qint64 edited = 0;
    auto edit = WhenModalShows<TfmEditCompany>([&](TfmEditCompany* form) {
        edited = form->ObjectId();
        form->close();
    });
    emit companies.DataGrid->doubleClicked(row);
    EXPECT_EQ(edited, kRomashka);
    EXPECT_EQ(companies.ChosenId(), 0);

    TfmChoiceContact contacts(&window);
    contacts.show();
    QCoreApplication::processEvents();
    qint64 created = 0;
    auto create = WhenModalShows<TfmEditContact>([&](TfmEditContact* form) {
        form->edName->setText(QStringLiteral("Новиков Олег"));
        ASSERT_TRUE(form->Save());
        created = form->ObjectId();
        form->close();
    });
    contacts.btAdd->click();
    ASSERT_NE(created, 0);
    EXPECT_EQ(contacts.ViewData()->GetFocusedId(), created);
}
