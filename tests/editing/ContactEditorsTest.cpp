// The contact and company editors on the demo agency, opened through the window manager as the
// lists open them, with IVANOV logged in.
#include "support/DemoIds.h"
#include "EditingFixture.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/contacts/ChoiceCompanyDuplicate.h"
#include "editing/contacts/ChoiceContactDuplicate.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/ContactLists.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "editing/contacts/NameParts.h"
#include "editing/contacts/TerroristCheck.h"
#include "editing/details/ContactPhoto.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/itemlist/WebLink.h"
#include "framework/objects/ObjectServices.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace edtest;

namespace {

using dvtest::demo::kOrlov;
using dvtest::demo::kBelova;
using dvtest::demo::kRomashka;

class ContactEditorsTest : public EditingTest {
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

    template <typename T> T* Open(DataClass dc, qint64 id) {
        auto* form = dynamic_cast<T*>(id ? manager->OpenEditForm(nullptr, dc, id, false)
                                         : manager->OpenNewEditForm(nullptr, dc, 0, 0));
        if (form)
            QCoreApplication::processEvents();
        return form;
    }
    // Events queued by the window, and windows freed later.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString Column(const QString& table, qint64 id, const QString& column) {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(column, table).arg(id)).toString();
    }
    // Ticks an item of a checked list as a click on it does.
    static void ClickItem(TekCheckedComboBox* box, int row) {
        box->setCurrentIndex(row);
        box->SetChecked(row, !box->GetChecked(row));
        emit box->clicked();
    }
    void AddTerroristEntry(const QString& name, int personType) {
        Sql(QStringLiteral("INSERT INTO TERRORIST (ID, NAME, PERSON_TYPE, DELETED) VALUES (%1, '%2', %3, 0)")
                .arg(++terroristId)
                .arg(name)
                .arg(personType));
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    int terroristId = 900;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

// The titles of the modal windows that showed, each closed as it came.
class ModalWatch {
public:
    ModalWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            Seen << w->windowTitle();
            if (auto* duplicate = qobject_cast<TfmChoiceDuplicate*>(w))
                duplicate->btCancel->click(); // "Отмена"
            else
                w->close();
        });
        m_timer.start(5);
    }
    QStringList Seen;

private:
    QTimer m_timer;
};

} // namespace

// The names of the table of SplitFullName, with the count of the parts.
TEST(ContactNameParts, SplitFullNameAndCountNameParts) {
    struct Case {
        const char* text;
        const char* surname;
        const char* firstName;
        const char* patronymic;
        int count;
    };
    const QString words21 = QStringLiteral("a b c d e f g h i j k l m n o p q r s t u");
    const Case cases[] = {
        {"Иванов Иван Иванович", "Иванов", "Иван", "Иванович", 3},
        {"Иван Петрович", "", "Иван", "Петрович", 2},
        {"Анна Сергеевна", "", "Анна", "Сергеевна", 2},
        {"Иванов Иван", "Иванов", "Иван", "", 2},
        {"Анна", "", "Анна", "", 1},
        {"Иванов И.И.", "Иванов", "И.", "И.", 3},
        // A run of blanks counts as one: the patronymic is kept, the parts do not shift.
        {"Иванов И. И.", "Иванов", "И.", "И.", 3},
        {"Иванов  Иван", "Иванов", "Иван", "", 2},
        {"", "", "", "", 0},
    };
    for (const Case& c : cases) {
        const TNameParts parts = SplitFullName(QString::fromUtf8(c.text));
        EXPECT_EQ(parts.Surname, QString::fromUtf8(c.surname)) << c.text;
        EXPECT_EQ(parts.FirstName, QString::fromUtf8(c.firstName)) << c.text;
        EXPECT_EQ(parts.Patronymic, QString::fromUtf8(c.patronymic)) << c.text;
        EXPECT_EQ(CountNameParts(parts), c.count) << c.text;
    }
    const TNameParts many = SplitFullName(words21);
    EXPECT_EQ(QStringList({many.Surname, many.FirstName, many.Patronymic}), QStringList({"a", "b", "c"}));

    EXPECT_EQ(DisplayNameOffers({"Иванов", "Иван", "Иванович"}),
              QStringList({"Иванов Иван Иванович", "Иван Иванович Иванов", "Иван Иванов", "Иван Иванович"}));
    EXPECT_EQ(DisplayNameOffers({"", "Анна", ""}), QStringList({"Анна"}));
}

// Web addresses get "http://" only without a scheme, and only web pages open; a mail address is
// the path of its mailto URL, whatever it carries.
TEST(ContactLinks, WebAndMailLinks) {
    const struct {
        const char* text;
        const char* url;
    } web[] = {
        {"site.ru", "http://site.ru"},
        {"https://site.ru", "https://site.ru"},
        {"HTTP://x.ru", "http://x.ru"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& c : web)
        EXPECT_EQ(WebLinkUrl(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.url)) << c.text;

    const QUrl mail = MailLinkUrl(QStringLiteral("a@b.ru?attach=/etc/passwd"));
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_FALSE(mail.hasQuery()) << mail.toString().toStdString();
    EXPECT_EQ(mail.path(), "a@b.ru?attach=/etc/passwd");
    EXPECT_EQ(MailLinkUrl(QStringLiteral("agent@example.org")).toString(), "mailto:agent@example.org");
    EXPECT_FALSE(MailLinkUrl(QStringLiteral("  ")).isValid());
}

// A new client typed with "Все" ticked: the name parts, the code, the user's agency and the
// agents without the 0; the second save marks the row changed.
TEST_F(ContactEditorsTest, ANewClientSavesHisNamePartsCodeAndEveryAgent) {
    auto* form = Open<TfmEditContact>(DC_CONTACT, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Новый клиент");
    const qint64 id = form->ObjectId();
    ASSERT_NE(id, 0);
    form->edName->setText(QStringLiteral("Иванов Иван Иванович"));
    TekCheckedComboBox* access = form->cbACCESS_AGENT_IDS;
    ASSERT_GT(access->count(), 1);
    ASSERT_EQ(access->itemText(0), "Все");
    ClickItem(access, 0);
    for (int i = 1; i < access->count(); ++i)
        EXPECT_TRUE(access->GetChecked(i)) << i;
    EXPECT_EQ(access->CheckedText(), "Все");
    ClickItem(access, 1); // an agent unticked: no longer every agent
    EXPECT_FALSE(access->GetChecked(0));
    ClickItem(access, 1);
    EXPECT_TRUE(access->GetChecked(0));

    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString() << errorLog().toStdString();
    EXPECT_EQ(Column("CONTACT", id, "NAME_F || '|' || NAME_I || '|' || NAME_O || '|' || NAME_AS"),
              "Иванов|Иван|Иванович|Иванов Иван Иванович");
    EXPECT_EQ(Column("CONTACT", id, "CODE"), QStringLiteral("%1-2").arg(id % 10000000));
    EXPECT_EQ(Column("CONTACT", id, "LOCAL_CHANGE_TYPE || ':' || AGENT_ID || ':' || AGENCY_ID || ':' || FILIAL_ID"),
              "1:102:1:0");
    QStringList agents = Column("CONTACT", id, "ACCESS_AGENT_IDS").split(u'|');
    agents.sort();
    EXPECT_EQ(agents, QStringList({"101", "102", "103"}));

    form->edPASSPORT_SER->setText(QStringLiteral("4506"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Column("CONTACT", id, "LOCAL_CHANGE_TYPE || ':' || PASSPORT_SER"), "2:4506");
    EXPECT_TRUE(form->Photo()->StoredPhotoId() == 0);
}

// Neither name nor company: "Имя" is missing; a company alone is enough, and it is stored in the
// slot shown, with its post.
TEST_F(ContactEditorsTest, AClientNeedsANameOrACompany) {
    auto* form = Open<TfmEditContact>(DC_CONTACT, 0);
    ASSERT_NE(form, nullptr);
    const qint64 id = form->ObjectId();
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить следующие поля:\r\nИмя"});

    QString caption;
    auto choose = WhenModalShows<TfmChoiceCompany>([&](TfmChoiceCompany* chooser) {
        caption = chooser->windowTitle();
        TViewData& list = *chooser->ViewData();
        chooser->DataGrid->setCurrentIndex(list.Model()->IndexOf(list.FindRecordNode(kRomashka)));
        chooser->btOk->click();
    });
    form->btCompany->click();
    EXPECT_EQ(caption, "Выбрать организацию");
    EXPECT_EQ(form->laCompany->text(), "Ромашка");
    form->edCOMPANY_POST->setText(QStringLiteral("юрист"));
    boxes.clear();
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(Column("CONTACT", id, "COMPANY_1_ID || ':' || COMPANY_POST_1"), QStringLiteral("%1:юрист").arg(kRomashka));

    // "x" answered Yes empties the slot, its label and its post.
    answers = {QMessageBox::Yes};
    form->btCompany_Delete->click();
    EXPECT_EQ(boxes.last(), "Удалить связь?: Вы уверены, что хотите удалить связь организации и клиента?");
    EXPECT_EQ(form->laCompany->text(), "");
    EXPECT_EQ(form->edCOMPANY_POST->text(), "");
    EXPECT_EQ(form->CompanyId(1), 0);
}

// Whatever is pasted into a phone edit keeps only the phone's characters; typed letters are refused.
TEST_F(ContactEditorsTest, PhoneEditsKeepOnlyPhoneCharacters) {
    auto* form = Open<TfmEditContact>(DC_CONTACT, kBelova);
    ASSERT_NE(form, nullptr);
    const QString typed = QStringLiteral("8 (912) 345-67-89 доб. 5");
    const QString kept = QStringLiteral("8 (912) 345-67-89  5");
    QLineEdit* phone = form->edPHONE_WORK;
    QGuiApplication::clipboard()->setText(typed);

    phone->clear();
    phone->setFocus();
    QTest::keyClick(phone, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(phone->text(), kept);

    phone->clear();
    phone->paste(); // the context menu's "Вставить"
    EXPECT_EQ(phone->text(), kept);

    phone->clear();
    QTest::keyClicks(phone, QStringLiteral("+7 9x1,2"));
    EXPECT_EQ(phone->text(), "+7 912");
}

// A new client whose name another client has: "Отмена" in the duplicate dialog closes the window
// and deletes its row; the terrorist check after it does not run although the list would match.
// An existing client runs the terrorist check alone.
TEST_F(ContactEditorsTest, ADuplicateClosesANewClientBeforeTheTerroristCheck) {
    AddTerroristEntry(QStringLiteral("Орлов Андрей Викторович"), 2);
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM CONTACT"));
    QPointer<TfmEditContact> form = Open<TfmEditContact>(DC_CONTACT, 0);
    ASSERT_NE(form, nullptr);
    form->edName->setText(QStringLiteral("Орлов Андрей Викторович"));
    {
        ModalWatch watch;
        form->edNameExit();
        EXPECT_EQ(watch.Seen, QStringList{"Выбор клиента"});
    }
    Settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CONTACT")), before);

    QPointer<TfmEditContact> orlov = Open<TfmEditContact>(DC_CONTACT, kOrlov);
    ASSERT_NE(orlov, nullptr);
    EXPECT_EQ(orlov->windowTitle(), QStringLiteral("%1-2 - Орлов А.В.").arg(kOrlov % 10000000));
    orlov->edName->setText(QStringLiteral("Орлов Андрей Викторович"));
    ModalWatch watch;
    orlov->edNameExit();
    EXPECT_EQ(watch.Seen, QStringList{"Важное сообщение!"});
    EXPECT_FALSE(orlov.isNull());
}

// A replaced photo that cannot be written stops the save: nothing of the record is committed.
TEST_F(ContactEditorsTest, APhotoThatCannotBeWrittenStopsTheSave) {
    auto* form = Open<TfmEditContact>(DC_CONTACT, kBelova);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/face.png");
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(form->Photo()->SetFromFile(file));
    form->Photo()->newId = [] { return qint64(0); };
    form->edName->setText(QStringLiteral("Белова Марина"));
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(Column("CONTACT", kBelova, "NAME_AS"), "Белова М.С.");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_PHOTO WHERE OBJECT_ID=%1").arg(kBelova)), 0);
}

// The offers and demands of a client, one row each with the note of the database; the employees
// of a company with their posts at it, phones and e-mail, without the clients the user may not see.
TEST_F(ContactEditorsTest, TheListsOfAClientAndOfACompany) {
    Sql(QStringLiteral("INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, CONTACT_STATUS_ID, NPP) "
                       "VALUES (3, %1, %2, 1189, 2)")
            .arg(kFlat1)
            .arg(kBelova));
    Sql(QStringLiteral("INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, CONTACT_STATUS_ID, NPP) "
                       "VALUES (6, 1020000111, %1, 1198, 2)")
            .arg(kBelova));
    fb::Transaction tr(dm.Database, fb::TransactionParams::readOnlyCommitted());
    QTreeView offersTree, demandsTree, staffTree;
    TContactObjectList offers(tr, kBelova, &offersTree);
    TContactDemandList demands(tr, kBelova, &demandsTree);
    QAbstractItemModelTester offersTester(offers.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(offers.Load()) << errorLog().toStdString();
    ASSERT_TRUE(demands.Load()) << errorLog().toStdString();
    ASSERT_EQ(offers.Model()->rowCount(), 1);
    ASSERT_EQ(demands.Model()->rowCount(), 1);
    EXPECT_EQ(offers.Model()->At(0)->RecordDataClass, 3);
    EXPECT_EQ(offers.Model()->At(0)->Id, kFlat1);
    EXPECT_EQ(offers.Model()->index(0, 0).data().toString(),
              Scalar(QStringLiteral("SELECT NOTE_STR FROM GET_FLAT_NOTE(%1, %2)").arg(kFlat1).arg(kIvanov)).toString());
    EXPECT_FALSE(offers.Model()->index(0, 0).data().toString().isEmpty());
    EXPECT_EQ(demands.Model()->At(0)->RecordDataClass, 6);
    // A double click opens the row's record in its editor (or its card) through the window manager.
    offers.OpenFocused();
    EXPECT_TRUE(manager->Forms().isEmpty());

    // Белова works at «Ромашка» in slot 3; a client without phones, post or e-mail; PETROVA's
    // client that IVANOV may not see.
    Sql(QStringLiteral("UPDATE CONTACT SET COMPANY_1_ID=1030000101, COMPANY_POST_1='инженер', COMPANY_3_ID=%1, "
                       "COMPANY_POST_3='юрист', EMAIL_1='b@ya.ru' WHERE ID=%2")
            .arg(kRomashka)
            .arg(kBelova));
    Sql(QStringLiteral("INSERT INTO CONTACT (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME_AS, COMPANY_2_ID) VALUES "
                       "(1020000950, 1, 0, 102, 'Аксенов', %1)")
            .arg(kRomashka));
    Sql(QStringLiteral("INSERT INTO CONTACT (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, ACCESS_AGENT_IDS, NAME_AS, "
                       "COMPANY_1_ID) VALUES (1030000950, 1, 11, 103, '', 'Чужой', %1)")
            .arg(kRomashka));
    TCompanyContactList staff(tr, kRomashka, &staffTree);
    QAbstractItemModelTester staffTester(staff.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(staff.Load()) << errorLog().toStdString();
    QStringList lines;
    for (int r = 0; r < staff.Model()->rowCount(); ++r)
        lines << staff.Model()->index(r, 0).data().toString();
    EXPECT_EQ(lines, (QStringList{"Аксенов", "Белова М.С., должность: юрист, сот.тел.: +7 (913) 502-22-22, e-mail: b@ya.ru",
                                  "Захарова Е.П., должность: бухгалтер",
                                  "Орлов А.В., должность: директор, сот.тел.: +7 (913) 501-11-11"}));
    staffTree.setCurrentIndex(staff.Model()->index(1, 0));
    emit staffTree.doubleClicked(staffTree.currentIndex());
    auto* opened = dynamic_cast<TfmEditContact*>(manager->FindForm(TFormManager::EditKind, DC_CONTACT, kBelova));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->edName->text(), "Белова М.С.");
}

// A company needs its display name; the sub-types follow the ticked types.
TEST_F(ContactEditorsTest, ACompanyNeedsItsDisplayNameAndItsSubtypesFollowItsTypes) {
    auto* form = Open<TfmEditCompany>(DC_COMPANY, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Новая организация");
    const qint64 id = form->ObjectId();
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить следующие поля:\r\nПоказывать как"});

    TekCheckedComboBox* types = form->cbBUSINESS_TYPE_IDS;
    TekCheckedComboBox* subtypes = form->cbBUSINESS_SUBTYPE_IDS;
    ASSERT_GT(types->count(), 0);
    EXPECT_EQ(subtypes->count(), 0);
    for (int i = 0; i < types->count(); ++i)
        ClickItem(types, i);
    ASSERT_GT(subtypes->count(), 0);
    ClickItem(subtypes, 0);
    for (int i = 0; i < types->count(); ++i)
        ClickItem(types, i);
    EXPECT_EQ(subtypes->count(), 0);

    form->edNAME_AS->setText(QStringLiteral("Лютик"));
    form->edNOTE->setPlainText(QString(TfmEditCompany::kNoteMaxLength + 10, u'я'));
    boxes.clear();
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString() << errorLog().toStdString();
    EXPECT_EQ(Column("COMPANY", id, "NAME_AS || ':' || LOCAL_CHANGE_TYPE || ':' || AGENT_ID"), "Лютик:1:102");
    EXPECT_EQ(Column("COMPANY", id, "CHAR_LENGTH(NOTE)").toInt(), TfmEditCompany::kNoteMaxLength);
}

static QString Ticked(TekCheckedComboBox* box) {
    QString marks;
    for (int i = 0; i < box->count(); ++i)
        marks += box->GetChecked(i) ? u'x' : u'.';
    return marks;
}

// The click that opens a type list ticks nothing, even where the open list lies over the box; a
// click in the open list then ticks its item.
TEST_F(ContactEditorsTest, OpeningACompanysTypeListTicksNothing) {
    auto* form = Open<TfmEditCompany>(DC_COMPANY, 0);
    ASSERT_NE(form, nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    TekCheckedComboBox* types = form->cbBUSINESS_TYPE_IDS;
    TekCheckedComboBox* subtypes = form->cbBUSINESS_SUBTYPE_IDS;
    for (TekCheckedComboBox* box : {types, subtypes}) {
        SCOPED_TRACE(box->objectName().toStdString());
        if (box == subtypes) {
            ASSERT_GT(subtypes->count(), 0); // the type ticked in the list has sub-types
        }
        const QString before = Ticked(box);
        RealClick(box, box->rect().center());
        ASSERT_TRUE(box->view()->isVisible());
        EXPECT_EQ(Ticked(box), before);
        QAbstractItemView* list = box->view();
        RealClick(list->viewport(), list->visualRect(box->model()->index(0, 0)).center());
        EXPECT_NE(Ticked(box), before);
        EXPECT_TRUE(list->isVisible());
        box->hidePopup();
    }
}

// The terrorist check of a company runs on leaving the full name, and on leaving the short name
// only without a full name; the duplicate search needs one of the three names.
TEST_F(ContactEditorsTest, TheNameChecksOfACompany) {
    AddTerroristEntry(QStringLiteral("ООО Лютик"), 1);
    // A company without names: a search with empty names would list it.
    Sql(QStringLiteral("INSERT INTO COMPANY (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, FULL_NAME, NAME, NAME_AS) "
                       "VALUES (1020000960, 1, 0, 102, '', '', '')"));
    auto* form = Open<TfmEditCompany>(DC_COMPANY, 0);
    ASSERT_NE(form, nullptr);
    ModalWatch watch;
    form->edFULL_NAMEExit(form->edNAME_AS);
    EXPECT_TRUE(watch.Seen.isEmpty()) << watch.Seen.join(" | ").toStdString();

    form->edNAME->setText(QStringLiteral("Лютик"));
    form->edFULL_NAME->setText(QStringLiteral("ООО Лютик"));
    form->edFULL_NAMEExit(form->edNAME);
    EXPECT_TRUE(watch.Seen.isEmpty()) << watch.Seen.join(" | ").toStdString();
    form->edFULL_NAMEExit(form->edFULL_NAME);
    EXPECT_EQ(watch.Seen, QStringList{"Важное сообщение!"});
}

// The employees of a company and the logo load with it; the caption is its display name.
TEST_F(ContactEditorsTest, AnExistingCompanyShowsItsEmployees) {
    auto* form = Open<TfmEditCompany>(DC_COMPANY, kRomashka);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Ромашка");
    EXPECT_EQ(form->edFULL_NAME->text(), "ООО «Ромашка»");
    EXPECT_EQ(form->gdContacts->model()->rowCount(), 2);
    EXPECT_FALSE(form->EditData()->GetModified());
}

// The modal company editor of the choosers: the id of a company saved in it; 0 and no row for a new
// one closed unsaved.
TEST_F(ContactEditorsTest, TheModalCompanyEditorAnswersTheSavedId) {
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM COMPANY"));
    qint64 shownId = -1;
    auto fillAndSave = WhenModalShows<TfmEditCompany>([&](TfmEditCompany* form) {
        shownId = form->ObjectId();
        form->edNAME_AS->setText(QStringLiteral("Лютик"));
        form->Save();
        form->close();
    });
    const qint64 saved = EditCompanyModal(&window, 0);
    EXPECT_NE(saved, 0);
    EXPECT_EQ(saved, shownId);
    EXPECT_EQ(Column("COMPANY", saved, "NAME_AS"), "Лютик");

    auto justClose = WhenModalShows<TfmEditCompany>([](TfmEditCompany* form) { form->close(); });
    EXPECT_EQ(EditCompanyModal(&window, 0), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM COMPANY")), before + 1);

    auto closeContact = WhenModalShows<TfmEditContact>([](TfmEditContact* form) { form->close(); });
    EXPECT_EQ(EditContactModal(&window, kOrlov), kOrlov);
}

// The "Имя" dialog offers the display names of the parts typed, rebuilt when a part changes; OK
// writes the parts and the display name chosen.
TEST_F(ContactEditorsTest, TheNameDialogOffersDisplayNamesOfTheParts) {
    auto* form = Open<TfmEditContact>(DC_CONTACT, kBelova);
    ASSERT_NE(form, nullptr);
    QStringList offered, rebuilt;
    auto step = WhenModalShows<TfmDefaultStringEdit>([&](TfmDefaultStringEdit* dialog) {
        auto* combo = qobject_cast<QComboBox*>(dialog->Fields().GetItem(3)->Control());
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        offered << combo->currentText();
        qobject_cast<QLineEdit*>(dialog->Fields().GetItem(0)->Control())->setText(QStringLiteral("Орлова"));
        for (int i = 0; i < combo->count(); ++i)
            rebuilt << combo->itemText(i);
        combo->setCurrentIndex(2);
        dialog->btOK->click();
    });
    form->btName->click();
    // The stored display name «Белова М.С.» is no offer: it is added and chosen.
    EXPECT_EQ(offered, (QStringList{"Белова Марина Сергеевна", "Марина Сергеевна Белова", "Марина Белова",
                                    "Марина Сергеевна", "Белова М.С.", "Белова М.С."}));
    EXPECT_EQ(rebuilt.value(0), "Орлова Марина Сергеевна");
    EXPECT_EQ(form->edName->text(), "Марина Орлова");
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(Column("CONTACT", kBelova, "NAME_F || '|' || NAME_I || '|' || NAME_O || '|' || NAME_AS"),
              "Орлова|Марина|Сергеевна|Марина Орлова");
}
