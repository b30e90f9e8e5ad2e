// Opening records in the program as it ships, on the demo agency: a colleague's record, the
// card's "Редактировать" with a take-over that cannot reach the server, and the windows opened
// from modal ones. Double clicks and clicks are real mouse events through the window manager.
#include "support/DemoIds.h"
#include "DemoProgram.h"
#include "support/Printers.h"

#include "cards/CardData.h"
#include "cards/CardForm.h"
#include "cards/CardFormObject.h"
#include "core/ui/FormManager.h"
#include "editing/base/EditFormObject.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/EditContact.h"
#include "editing/contacts/FixedListData.h"
#include "editing/phones/CheckExposition.h"
#include "editing/phones/SearchPhone.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ViewFormObject.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kFlat1;
using dvtest::demo::kOrlov;
using dvtest::demo::kRomashka;
constexpr qint64 kFlat5 = 1030000110; // PETROVA's "Кв-5", shared with IVANOV

const QString kGenericError = QStringLiteral("В ходе выполнения операции произошла ошибка");

// A click or a double click as the window system delivers it: a window that a modal one blocks
// never gets it.
void clickAt(QWidget* target, const QPoint& at, bool twice = false) {
    QWidget* top = target->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    const QPoint pos = target->mapTo(top, at);
    if (twice)
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, pos);
    else
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pos);
}

void doubleClickRow(QAbstractItemView* grid, const QModelIndex& row) {
    ASSERT_TRUE(row.isValid());
    grid->scrollTo(row);
    clickAt(grid->viewport(), grid->visualRect(row).center(), true);
}

// Keys typed as the window system delivers them to the edit's window, the edit focused there first.
QString typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    for (const QChar c : text)
        QTest::keyClick(edit->window()->windowHandle(), c.toLatin1());
    return edit->text();
}

// The first edit a user can type into in the window.
QLineEdit* firstTypableEdit(QWidget* window) {
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            return e;
    return nullptr;
}

class RecordOpeningTest : public DemoProgramTest {
protected:
    TFormManager* manager() { return TFormManager::instance(); }
    TEditFormObject* editorOf(DataClass dc, qint64 id) {
        return dynamic_cast<TEditFormObject*>(manager()->FindForm(TFormManager::EditKind, dc, id));
    }
    TCardFormObject* cardOf(DataClass dc, qint64 id) {
        return dynamic_cast<TCardFormObject*>(manager()->FindForm(TFormManager::CardKind, dc, id));
    }
    // The list of the data class shown in the main window, the record's row double-clicked.
    void openFromList(DataClass dc, int subKind, qint64 id) {
        auto* list = dynamic_cast<TViewFormObject*>(manager()->ShowView(window->pnMain, dc, subKind, true));
        ASSERT_NE(list, nullptr);
        TViewData& data = *list->ViewData();
        doubleClickRow(data.Grid(), data.Model()->IndexOf(data.FindRecordNode(id)));
        ProcessEventsFor(50);
    }
    void clickToolbarAction(QToolBar* toolbar, QAction* action) {
        QWidget* button = toolbar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << action->text().toStdString();
        clickAt(button, button->rect().center());
        ProcessEventsFor(50);
    }
};

struct TOpenCase {
    const char* name;
    const char* login;
    const char* password;
    DataClass dataClass;
    int subKind;
    qint64 id;
    bool editor; // the editor opens; else the card
    friend void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.name; }
};

class RecordOpeningFromList : public RecordOpeningTest, public ::testing::WithParamInterface<TOpenCase> {};

} // namespace

// A boss's double click on an agent's record gives its card (he edits it through the take-over); a
// colleague the record is shared with edits it as he stands. Never the generic error box.
TEST_P(RecordOpeningFromList, OpensTheEditorOrTheCard) {
    const TOpenCase& c = GetParam();
    start(c.login, c.password);
    openFromList(c.dataClass, c.subKind, c.id);
    EXPECT_FALSE(takeBoxes().contains(kGenericError));
    EXPECT_EQ(editorOf(c.dataClass, c.id) != nullptr, c.editor);
    EXPECT_EQ(cardOf(c.dataClass, c.id) != nullptr, !c.editor);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, RecordOpeningFromList,
    ::testing::Values(TOpenCase{"AdminOnIvanovsFlat", "ADMIN", "admin", DC_FLAT, 1, kFlat1, false},
                      TOpenCase{"AdminOnIvanovsClient", "ADMIN", "admin", DC_CONTACT, 9, kOrlov, false},
                      TOpenCase{"IvanovOnTheFlatPetrovaShared", "IVANOV", "agent1", DC_FLAT, 1, kFlat5, true},
                      TOpenCase{"IvanovOnHisFlat", "IVANOV", "agent1", DC_FLAT, 1, kFlat1, true}),
    [](const ::testing::TestParamInfo<TOpenCase>& info) { return std::string(info.param.name); });

struct TTakeOverCase {
    const char* name;
    DataClass dataClass;
    int subKind;
    qint64 id;
    const char* table;
    bool viewWaits; // the card's view is recorded for the server
    friend void PrintTo(const TTakeOverCase& c, std::ostream* os) { *os << c.name; }
};

class RecordTakeOverOffline : public RecordOpeningTest, public ::testing::WithParamInterface<TTakeOverCase> {};

// "Редактировать" on the card of IVANOV's record while the server cannot be reached: the
// take-over fails with its own message, the card stays, and the record is as it was, so that
// IVANOV still edits it.
TEST_P(RecordTakeOverOffline, LeavesTheRecordAndTheCardAsTheyWere) {
    const TTakeOverCase& c = GetParam();
    start("ADMIN", "admin");
    openFromList(c.dataClass, c.subKind, c.id);
    TCardFormObject* card = cardOf(c.dataClass, c.id);
    ASSERT_NE(card, nullptr);
    takeBoxes();
    clickToolbarAction(card->Toolbar(), card->EditAction);

    const QString shown = takeBoxes();
    EXPECT_TRUE(shown.contains(QStringLiteral("При передаче прав на объект произошла ошибка!"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(kGenericError)) << shown.toStdString();
    EXPECT_EQ(cardOf(c.dataClass, c.id), card);
    EXPECT_EQ(editorOf(c.dataClass, c.id), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AGENT_ID || ':' || TO_AGENT_ID FROM %1 WHERE ID=%2").arg(c.table).arg(c.id)),
              "102:0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ALLOW_EDIT FROM GET_OBJECT_RIGHT(%1, %2, 102)").arg(c.dataClass).arg(c.id))
                  .toInt(),
              1);

    // The take-over leaves nothing to send: the exit asks only when the look at a flat's card
    // waits to be sent.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(takeBoxes().contains(QStringLiteral("не опубликованы")), c.viewWaits);
}

INSTANTIATE_TEST_SUITE_P(Demo, RecordTakeOverOffline,
                         ::testing::Values(TTakeOverCase{"Flat", DC_FLAT, 1, kFlat1, "FLAT", true},
                                           TTakeOverCase{"Client", DC_CONTACT, 9, kOrlov, "CONTACT", false}),
                         [](const ::testing::TestParamInfo<TTakeOverCase>& info) {
                             return std::string(info.param.name);
                         });

// The boss's "Редактировать" in the company chooser on IVANOV's company opens its card, over the
// chooser and usable at once: a click on its "Скопировать ссылку" reaches it.
TEST_F(RecordOpeningTest, TheCompanyChoosersEditOpensAColleaguesCompanyAsAUsableCard) {
    start("ADMIN", "admin");
    bool cardTookTheClick = false;
    whenModalShows<TfmChoiceCompany>([&](TfmChoiceCompany* chooser) {
        ProcessEventsFor(50);
        auto* data = chooser->ViewData();
        doubleClickRow(chooser->DataGrid, data->Model()->IndexOf(data->FindRecordNode(kRomashka)));
        ProcessEventsFor(50);
        if (TCardFormObject* card = cardOf(DC_COMPANY, kRomashka)) {
            takeBoxes();
            clickToolbarAction(card->Toolbar(), card->CopyLinkAction);
            cardTookTheClick = takeBoxes().contains(QStringLiteral("Ссылка скопирована в буфер!"));
            card->close();
        }
        chooser->reject();
    });
    QString name;
    ChooseCompany(window.get(), QStringLiteral("Выбор организации"), name);
    ProcessEventsFor(50);
    EXPECT_FALSE(takeBoxes().contains(kGenericError));
    EXPECT_TRUE(cardTookTheClick);
}

// The phone search starts in "Телефон": digits typed at once are the number. The client it finds
// opens in an editor over it that takes keys at once.
TEST_F(RecordOpeningTest, ThePhoneSearchTakesTheNumberAndItsClientsEditorTakesKeys) {
    start("IVANOV", "agent1");
    QString typedNumber, typedName;
    whenModalShows<TfmSearchPhone>([&](TfmSearchPhone* form) {
        ProcessEventsFor(50);
        for (const QChar c : QStringLiteral("89135011111"))
            QTest::keyClick(form->windowHandle(), c.toLatin1());
        typedNumber = form->edPhone->text();
        form->edPhone->setText(QStringLiteral("+7 (913) 501-11-11"));
        form->btSearch->click();
        TViewData& data = *form->ViewData();
        doubleClickRow(data.Grid(), data.Model()->IndexOf(data.FindRecordNode(kOrlov)));
        ProcessEventsFor(50);
        if (auto* editor = dynamic_cast<TfmEditContact*>(editorOf(DC_CONTACT, kOrlov))) {
            saveScreenshot(editor, QStringLiteral("contact-editor-from-phone-search.png"));
            // Typed at once, as the window opened: the name has the focus.
            const QString before = editor->edName->text();
            for (const QChar c : QStringLiteral("xy"))
                QTest::keyClick(editor->windowHandle(), c.toLatin1());
            typedName = editor->edName->text().mid(before.size());

            delete editor;
        }
        form->close();
    });
    window->acSearchPhone->trigger();
    EXPECT_EQ(typedNumber, "89135011111");
    EXPECT_EQ(typedName, "xy");
    EXPECT_FALSE(takeBoxes().contains(kGenericError));
}

// The commerce offer that the stale-listing check shows at the start opens from it in an editor
// that takes keys at once.
TEST_F(RecordOpeningTest, TheStaleCheckOpensAnEditorThatTakesKeys) {
    const QDate today = DemoToday();
    sql(QStringLiteral("UPDATE COMMERCE SET EDIT_DT='%1' WHERE ID=%2")
            .arg(today.addDays(-400).toString(u"yyyy-MM-dd"))
            .arg(dvtest::demo::kCommerce));
    QString typed = QStringLiteral("-");
    whenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) {
        ProcessEventsFor(50);
        const QPoint at = form->laObjectNote->rect().center();
        clickAt(form->laObjectNote, at, true);
        ProcessEventsFor(100);
        if (TEditFormObject* editor = editorOf(DC_COMMERCE, dvtest::demo::kCommerce)) {
            if (QLineEdit* edit = firstTypableEdit(editor)) {
                const QString before = edit->text();
                typed = typeInto(edit, QStringLiteral("7")).mid(before.size());
            }
            delete editor;
        }
        form->btCancel->click();
    });
    start("IVANOV", "agent1");
    ProcessEventsFor(100);
    EXPECT_EQ(typed, "7");
    EXPECT_FALSE(takeBoxes().contains(kGenericError));
}

namespace {

// The text a list shows in the row of a record under a column caption; "-" without such a column.
QString listCell(TViewData& data, qint64 id, const QString& caption) {
    QAbstractItemModel* model = data.Grid()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption)
            return data.Model()->IndexOf(data.FindRecordNode(id), c).data().toString();
    return QStringLiteral("-");
}

} // namespace

// "Создать" in the flat list gives a flat in the user's place and currency, open to his colleagues
// by his default level and naming him as its agent, with nothing asked of the reference books; the
// flat shows its agent in his list and, to a colleague, what the level discloses.
TEST_F(RecordOpeningTest, ANewFlatStartsFromTheUsersDefaultsAndShowsItsAgentToEveryone) {
    start("IVANOV", "agent1");
    auto* list = dynamic_cast<TViewFormObject*>(manager()->ShowView(window->pnMain, DC_FLAT, 1, true));
    ASSERT_NE(list, nullptr);
    QAction* create = list->findChild<QAction*>(QStringLiteral("NewItem"));
    ASSERT_NE(create, nullptr);
    takeBoxes();
    create->trigger();
    ProcessEventsFor(100);
    TEditFormObject* editor = nullptr;
    for (TDVForm* f : manager()->Forms())
        if (auto* e = dynamic_cast<TEditFormObject*>(f); e && e->IsNewRecord())
            editor = e;
    ASSERT_NE(editor, nullptr);
    saveScreenshot(editor, QStringLiteral("new-flat.png"));
    auto* region = editor->findChild<QComboBox*>(QStringLiteral("cbRegion_Id"));
    auto* city = editor->findChild<QComboBox*>(QStringLiteral("cbCity_Id"));
    auto* currency = editor->findChild<QComboBox*>(QStringLiteral("cbPrice_Currency_Id"));
    ASSERT_TRUE(region && city && currency);
    EXPECT_EQ(region->currentText(), "Приречная обл.");
    EXPECT_EQ(city->currentText(), "Приреченск");
    EXPECT_NE(currency->currentIndex(), -1);
    EXPECT_FALSE(currency->currentText().isEmpty() || currency->currentText() == "-");
    const qint64 id = editor->ObjectId();
    EXPECT_EQ(scalar(QStringLiteral("SELECT REGION_ID || ':' || CITY_ID || ':' || PRICE_CURRENCY_ID || ':' || "
                                    "RENT_CURRENCY_ID || ':' || RENT_PERIOD_ID || ':' || PUBLIC_LEVEL_AGENT_ID || ':' || "
                                    "AGENT_NAME || ':' || AGENT_PHONE FROM FLAT WHERE ID=%1")
                      .arg(id)),
              "54:5401:1172:1180:1265:1010000013:Иванов С.П.:+7 (3852) 20-30-42");
    EXPECT_TRUE(takeBoxes().isEmpty());

    // The city chosen again before the region: its books are here, nothing is asked.
    region->setFocus();
    ProcessEventsFor(20);
    city->setFocus();
    city->setCurrentIndex(city->findText(QStringLiteral("Приреченск")));
    region->setFocus();
    ProcessEventsFor(20);
    EXPECT_FALSE(takeBoxes().contains(QStringLiteral("Загрузить справочники?")));

    // His list shows him as the agent of the new flat.
    list->Refresh(1, true);
    ProcessEventsFor(50);
    EXPECT_EQ(listCell(*list->ViewData(), id, QStringLiteral("Агент")), "Иванов С.П.");

    // The editor goes without its close (which deletes an unsaved new row): the row stays as the
    // editor wrote it, for PETROVA to list.
    delete editor;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetGlobals();
    start("PETROVA", "agent2");
    auto* petrovasList = dynamic_cast<TViewFormObject*>(manager()->ShowView(window->pnMain, DC_FLAT, 1, true));
    ASSERT_NE(petrovasList, nullptr);
    EXPECT_EQ(listCell(*petrovasList->ViewData(), id, QStringLiteral("Агент")), "Иванов С.П.");
    EXPECT_EQ(listCell(*petrovasList->ViewData(), id, QStringLiteral("Телефон агента")), "+7 (3852) 20-30-42");
}

namespace {

class OpenedFileCatcher : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    // poppler does not always see the narrow blanks of Qt's PDF text.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

// PETROVA is a colleague of IVANOV without rights on his "Кв-1": the agency's level for its agents
// shows her everything but the exact address, on the card as in its PDF.
TEST_F(RecordOpeningTest, AColleaguesCardShowsEverythingButTheExactAddress) {
    start("PETROVA", "agent2");
    openFromList(DC_FLAT, 1, kFlat1);
    TCardFormObject* card = cardOf(DC_FLAT, kFlat1);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(takeBoxes().contains(kGenericError));
    saveScreenshot(card, QStringLiteral("colleagues-card"));
    const QString text = card->CardData()->GetAllText();
    for (const char* shown : {"2 комн.", "5 400 000", "Ленина ул., Центральный р-н, г. Приреченск",
                              "Агент:\tИванов С.П.", "Телефон:\t+7913000-00-02"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    // The house number is the exact address; a sale flat has no guests.
    for (const char* hidden : {"Ленина ул., 10", "вход со двора", "Максимум гостей"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden << "\n" << text.toStdString();

    OpenedFileCatcher opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QString file = folder + QStringLiteral("card.pdf");
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) { return file; });
    card->ExportToPdf();
    ProcessEventsFor(50);
    SetPdfFileDialog({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.files, QStringList{file}) << takeBoxes().toStdString();
    const QString pdf = pdfText(file);
    for (const char* shown : {"2комн.", "5400000руб.", "Ленинаул.,Центральныйр-н,г.Приреченск"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(shown))) << shown << "\n" << pdf.toStdString();
    for (const char* hidden : {"Ленинаул.,10", "Максимумгостей"})
        EXPECT_FALSE(pdf.contains(QString::fromUtf8(hidden))) << hidden << "\n" << pdf.toStdString();
}

#include "RecordOpeningTest.moc"
