// The template editor and the block editor on a copy of the demo agency, logged in as IVANOV;
// the demo's template "Газета" is the administrator's unless a test hands it to IVANOV. Dialogs
// opened from a window are answered by the test.
#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "exchange/template/EditDataExcel.h"
#include "exchange/template/EditExcelBlock.h"
#include "exchange/template/ExcelTemplateServices.h"
#include "exchange/template/ExcelTemplateTrees.h"
#include "exchange/template/ViewExcelTemplates.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filterform/FilterEdit.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using dvtest::demo::kIvanov;
// Id of the demo template; the sheet queries below filter EXCEL_SECTION by it as TEMPLATE_ID.
constexpr qint64 kTemplate = 1010000050;
using dvtest::demo::kFlatsSheet;
// A sheet of the demo template, opened in the block editor's region case.
constexpr qint64 kGaragesSheet = 1010000054;
// A block of the flats sheet; before any test changes it, its stored conditions are an offer type
// and a room range of 1 to 4.
constexpr qint64 kSalesBlock = 1010000062;
// Passed to the block editor as the location in the region case, where kNovosibirsk is passed in
// the city case.
constexpr int kRegion = 54;
using dvtest::demo::kNovosibirsk;

using TDialogStep = std::function<void(TfmDefaultStringEdit*)>;

// Each field dialog that shows gets the next step; a step that leaves the dialog open gets the
// next step on the same dialog.
class DialogScript {
public:
    // Polls the active modal widget every 10 ms. Because the call that opens a dialog blocks in
    // that dialog's own event loop, the script must be built before that call, and its timer then
    // fires inside the nested loop. A step that leaves the dialog open gets the next step on a
    // later tick.
    explicit DialogScript(std::vector<TDialogStep> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Once every step has run, later ticks do nothing; the timer stops only when the
            // script is destroyed, which is why each test keeps its script in a block scope.
            if (m_next >= m_steps.size())
                return;
            // Only a visible field dialog gets a step. Message boxes are answered by the hooks set
            // in SetUp and never reach a step.
            if (auto* d = qobject_cast<TfmDefaultStringEdit*>(QApplication::activeModalWidget()); d && d->isVisible())
                m_steps[m_next++](d);
        });
        m_timer.start(10);
    }
    // Checked after the blocking call, to show that every expected dialog appeared; a step left
    // unused means some dialog never opened.
    bool Done() const { return m_next == m_steps.size(); }

private:
    std::vector<TDialogStep> m_steps;
    // Index of the next step to run; it only grows.
    size_t m_next = 0;
    QTimer m_timer;
};

// Takes the dialog's first field as a QLineEdit; qobject_cast yields null if that field's control
// is of another type.
QLineEdit* nameEdit(TfmDefaultStringEdit* d) {
    return qobject_cast<QLineEdit*>(d->Fields().GetItem(0)->Control());
}

// Builds a step that first records all field values joined by '|' (for example "Новый шаблон|1"
// for a proposed name and a second field of 1), then types the name and presses OK.
TDialogStep enter(const QString& name, QStringList* seen = nullptr) {
    return [name, seen](TfmDefaultStringEdit* d) {
        if (seen) {
            QStringList values;
            for (int i = 0; i < d->Fields().Count(); ++i)
                values << d->Fields().GetItem(i)->GetValue();
            *seen << values.join(u'|');
        }
        // A null QString keeps the proposed text, while an empty or blank string such as "   " is
        // typed in to test the refusal.
        if (!name.isNull())
            nameEdit(d)->setText(name);
        d->btOK->click();
    };
}

// Records only the first field, so its entry has no "|…" suffix: "НОВЫЙ шаблон" and not "НОВЫЙ
// шаблон|1".
TDialogStep cancel(QStringList* seen = nullptr) {
    return [seen](TfmDefaultStringEdit* d) {
        if (seen)
            *seen << d->Fields().GetItem(0)->GetValue();
        d->btCancel->click();
    };
}

// The step runs on the next modal dialog of that type as soon as it shows; the watcher ends with
// its step, or when the caller deletes it.
template <class Dialog>
QPointer<QTimer> whenDialogShows(std::function<void(Dialog*)> step) {
    // Parented to qApp rather than to the caller, so a watcher whose dialog never shows keeps
    // polling until the caller deletes it.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopping first means a step that opens another modal dialog does not run again on
            // it.
            timer->stop();
            // deleteLater is used because deleting the timer now would destroy the lambda, and its
            // captured step, while that lambda is still running; the returned QPointer becomes
            // null once the deletion happens.
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start(10);
    return timer;
}

void typeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Each character is sent as a press and release carrying text but Key_unknown, so the
        // widget filters it as typed input and not as a setText call.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Reads only the top-level rows of one column, as display strings.
QStringList texts(const QAbstractItemModel* m, int column = 0) {
    QStringList rows;
    for (int row = 0; row < m->rowCount(); ++row)
        rows << m->index(row, column).data().toString();
    return rows;
}

QStringList items(const QComboBox* box) {
    QStringList rows;
    for (int i = 0; i < box->count(); ++i)
        rows << box->itemText(i);
    return rows;
}

// A fatal assertion inside a void helper returns only from the helper, so the test goes on even
// when the text is missing.
void choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

class ExcelTemplatesWindowTest : public ::testing::Test {
protected:
    // The error log goes into the temporary folder. The current user and the app code are set
    // before the user and the config are loaded, and the reference and level lists are built on
    // the data module's transaction and made the global instances before ReloadReferences runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        // The whole user is reset before Id is set, so no field carries over from an earlier test.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kIvanov;
        ASSERT_TRUE(dm.LoadCurrentUser(kIvanov));
        ASSERT_TRUE(dm.LoadUserConfig());
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        // A global flag set by the window when closing after changes; each test reads it after
        // reject.
        ExcelTemplatesChanged = false;
        // Answers Yes wherever Yes is offered and Ok otherwise, so every delete confirmation is
        // accepted; each box is logged as "caption: text" for TakeBoxes.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // Logs each message dialog with its button list in brackets and answers with the button
        // chosen by dialogAnswer.
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r.caption + QStringLiteral(": ") + r.text + QStringLiteral(" [") + r.buttons.join(u',') + u']';
            return TMessageDlgAnswer{dialogAnswer, false};
        });
        // The upload service only counts its calls and reports success.
        SetExcelTemplateServices({[this](QWidget*) {
            ++uploads;
            return true;
        }});
    }
    // Undoes the global hooks. The singletons are cleared here because the refs and levels members
    // are freed only after TearDown, and the globals must not point at freed lists.
    void TearDown() override {
        SetMessageDlgAnswerer({});
        SetMessageBoxAnswerer({});
        ExcelTemplatesChanged = false;
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        ProgramSettings() = TProgramSettings();
        SetErrorLogFolder(QString());
    }

    // Reads through its own transaction on the test database, not through the window's connection,
    // so it sees only what the window has committed. Each row becomes its fields joined by '|',
    // with NULL shown as "null", and rows are joined by newlines; no rows gives an empty string.
    QString Rows(const QString& sql) {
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
    // Commits at once, so a window opened afterwards sees the change.
    void Execute(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    // Has no WHERE clause: every template row, not only "Газета", is handed to IVANOV.
    void OwnTheDemoTemplate() { Execute(QStringLiteral("UPDATE EXCEL_TEMPLATE SET AGENT_ID=%1").arg(kIvanov)); }
    // Ordering by FIELD_NAME and then EXCLUDE puts each field's include row (0) before its exclude
    // row (1), which the expected strings rely on.
    QString Params(qint64 blockId) {
        return Rows(QStringLiteral("SELECT FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL FROM EXCEL_BLOCK_PARAM WHERE BLOCK_ID=%1 "
                                   "ORDER BY FIELD_NAME, EXCLUDE").arg(blockId));
    }
    // Clears the log, so each expectation sees only the boxes shown since the previous call.
    QString TakeBoxes() {
        const QString text = boxes.join(u'\n');
        boxes.clear();
        return text;
    }

    // Holds the error log for the test; it is removed when the fixture is destroyed.
    QTemporaryDir dir;
    // A fresh copy of the demo database for each test.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QStringList boxes;
    QStringList dialogs;
    // The answer given to message dialogs. With this default, the first test's close leaves
    // uploads at 0; the location test sets 3 to choose "Обновить данные".
    int dialogAnswer = 4;
    int uploads = 0;
    TScopedExcelTemplateServices scopedExcelTemplateServices;
};

// Without templates only "Добавить новый" works; it proposes free names and refuses blank and
// taken ones (letter case aside), keeping what was typed; renaming to the own name is refused too.
TEST_F(ExcelTemplatesWindowTest, WithoutTemplatesOnlyAddingWorksAndNamesAreProposedAndChecked) {
    // Removing every template makes the window open empty.
    Execute(QStringLiteral("DELETE FROM EXCEL_TEMPLATE"));
    TfmViewExcelTemplates w(nullptr);
    // Fatal mode stops the test at the first inconsistency the tester finds in the model during
    // any later change.
    QAbstractItemModelTester sheets(w.SectionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester blocks(w.BlockModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.cbTemplates->count(), 0);
    EXPECT_TRUE(w.btAddTemplate->isEnabled());
    EXPECT_FALSE(w.tvSections->isEnabled());
    EXPECT_FALSE(w.tvBlocks->isEnabled());
    EXPECT_FALSE(w.edName->isEnabled());
    // Each pointer is cast to the common base, so the braced list has a single element type.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(w.btRename), static_cast<QAbstractButton*>(w.btCloneTemplate),
                               static_cast<QAbstractButton*>(w.btDeleteTemplate), static_cast<QAbstractButton*>(w.btObjects),
                               static_cast<QAbstractButton*>(w.cbAutoChoice)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction* a : {w.acNewSection, w.acCloneSection, w.acDeleteSection, w.acSectionUp, w.acSectionDown, w.acAddBlock,
                       w.acAddTextBlock, w.acDeleteBlock, w.acBlockUp, w.acBlockDown})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    QStringList seen;
    {
        // One step that accepts the proposed name unchanged.
        DialogScript script({enter(QString(), &seen)});
        w.AddTemplate();
        EXPECT_TRUE(script.Done());
    }
    // The value after '|' is the dialog's second field, which showed 1.
    EXPECT_EQ(seen, QStringList{"Новый шаблон|1"});
    EXPECT_EQ(w.cbTemplates->currentText(), QStringLiteral("Новый шаблон"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NAME, AGENT_ID, AGENCY_ID, AUTO_CHOICE FROM EXCEL_TEMPLATE")),
              QStringLiteral("Новый шаблон|102|1|1"));
    EXPECT_TRUE(w.acNewSection->isEnabled());
    EXPECT_TRUE(w.btRename->isEnabled());
    EXPECT_FALSE(w.edName->isEnabled()) << "no sheet is open";

    // A blank name keeps the dialog open; a taken one brings it again with the typed values.
    seen.clear();
    {
        // The blank name is refused with the dialog kept open, so step two runs on the same
        // dialog. The name taken apart from letter case is refused and the dialog opens again
        // showing what was typed. The third step then cancels.
        DialogScript script({enter(QStringLiteral("   "), &seen), enter(QStringLiteral("НОВЫЙ шаблон"), &seen), cancel(&seen)});
        w.AddTemplate();
        EXPECT_TRUE(script.Done());
    }
    // The first proposal is "Новый шаблон 2", because "Новый шаблон" is taken by now.
    EXPECT_EQ(seen, (QStringList{"Новый шаблон 2|1", "   |1", "НОВЫЙ шаблон"}));
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Ошибка: Необходимо ввести поле 'Наименование'\n"
                                          "Ошибка: Шаблон с таким наименованием уже существует, введите другое наименование!"));
    // Cancelling adds nothing, so only the first template exists.
    EXPECT_EQ(w.cbTemplates->count(), 1);

    seen.clear();
    {
        // Renaming to the template's own name in another letter case is refused; the second name
        // is then accepted.
        DialogScript script({enter(QStringLiteral("новый ШАБЛОН"), &seen), enter(QStringLiteral("Газета"), &seen)});
        w.RenameTemplate();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(seen, (QStringList{"Новый шаблон", "новый ШАБЛОН"}));
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Ошибка: Шаблон с таким наименованием уже существует, введите другое наименование!"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NAME FROM EXCEL_TEMPLATE")), QStringLiteral("Газета"));
    EXPECT_EQ(w.cbTemplates->currentText(), QStringLiteral("Газета"));

    // A template was added: closing offers the upload.
    w.reject();
    // Exactly one dialog: the upload offer that comes because a template was added.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(ExcelTemplatesChanged);
    EXPECT_EQ(uploads, 0) << "\"Не сейчас\"";
}

// Another user's template is shown, sheets and blocks included, but nothing of it can be
// changed; its clone is the user's own. Cloning asks nothing when the window closes.
TEST_F(ExcelTemplatesWindowTest, AnotherUsersTemplateIsShownAndClonedIntoAnOwnCopy) {
    TfmViewExcelTemplates w(nullptr);
    QAbstractItemModelTester sheets(w.SectionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester blocks(w.BlockModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.cbTemplates->currentText(), QStringLiteral("Газета"));
    // A template owned by another user still shows all five of its sheets.
    EXPECT_EQ(texts(w.tvSections->model()), (QStringList{"Квартиры", "Коммерческая", "Дома", "Гаражи", "Участки"}));
    EXPECT_TRUE(w.tvSections->isEnabled());
    EXPECT_TRUE(w.btCloneTemplate->isEnabled());
    EXPECT_TRUE(w.btObjects->isEnabled());
    // The list is given its element type explicitly so the buttons and the check box fit one list.
    for (QWidget* c : std::initializer_list<QWidget*>{w.btRename, w.btDeleteTemplate, w.cbAutoChoice})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // Making a sheet current fills the sheet editor and the block list.
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    EXPECT_EQ(w.edName->text(), QStringLiteral("Квартиры"));
    EXPECT_EQ(w.cbCity->currentText(), QStringLiteral("Приреченск"));
    EXPECT_EQ(texts(w.tvBlocks->model(), 1), (QStringList{"Квартиры в Приреченске", "Продажа", "Аренда"}));
    // Column 0 numbers the blocks and column 1 holds their captions.
    EXPECT_EQ(texts(w.tvBlocks->model(), 0), (QStringList{"1", "2", "3"}));
    // The sheet editor and the block list stay read-only for a template of another user.
    for (QWidget* c : std::initializer_list<QWidget*>{w.edName, w.cbKind, w.cbRegion, w.cbCity, w.btSave, w.btColumns, w.tvBlocks})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : {w.acNewSection, w.acCloneSection, w.acDeleteSection, w.acAddBlock, w.acAddTextBlock, w.acDeleteBlock})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Both commands are refused with an error box and change nothing.
    w.RenameTemplate();
    w.DeleteTemplate();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Ошибка: Нельзя переименовывать шаблон другого пользователя\n"
                                          "Ошибка: Нельзя удалять шаблон другого пользователя"));

    {
        DialogScript script({enter(QStringLiteral("Моя газета"))});
        w.CloneTemplate();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(w.cbTemplates->currentText(), QStringLiteral("Моя газета"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT AGENT_ID FROM EXCEL_TEMPLATE WHERE NAME='Моя газета'")), QStringLiteral("102"));
    // The clone carries all five sheets with it.
    EXPECT_EQ(w.tvSections->model()->rowCount(), 5);
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    EXPECT_TRUE(w.edName->isEnabled());
    EXPECT_TRUE(w.acAddBlock->isEnabled());
    EXPECT_TRUE(w.btRename->isEnabled());
    EXPECT_FALSE(w.cbKind->isEnabled()) << "a stored sheet keeps its kind";
    // Cloning is written at once and leaves the window unchanged, so closing asks nothing.
    EXPECT_FALSE(w.Changed());
    w.reject();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'\n').toStdString();
    EXPECT_FALSE(ExcelTemplatesChanged);
}

// The auto-choice box, a rename and a delete are committed at once and ask nothing at closing.
TEST_F(ExcelTemplatesWindowTest, TemplateCommandsAreCommittedAtOnceAndAskNothingAtClosing) {
    OwnTheDemoTemplate();
    TfmViewExcelTemplates w(nullptr);
    ASSERT_TRUE(w.cbAutoChoice->isEnabled());
    // The click is written at once; AUTO_CHOICE reads 1 right after it.
    w.cbAutoChoice->click();
    EXPECT_EQ(Rows(QStringLiteral("SELECT AUTO_CHOICE FROM EXCEL_TEMPLATE")), QStringLiteral("1"));
    {
        // The script's scope ends right after the rename, which stops its timer.
        DialogScript script({enter(QStringLiteral("Газета: Ленинский"))});
        w.RenameTemplate();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT NAME FROM EXCEL_TEMPLATE")), QStringLiteral("Газета: Ленинский"));
    // The confirmation box is answered Yes by the hook, and the template goes together with its
    // sheets.
    w.DeleteTemplate();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Удалить?: Вы действительно хотите удалить шаблон 'Газета: Ленинский'"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_TEMPLATE")), QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_SECTION")), QStringLiteral("0"));
    EXPECT_EQ(w.cbTemplates->count(), 0);
    // With no template left, the sheet tree is disabled again.
    EXPECT_FALSE(w.tvSections->isEnabled());
    w.reject();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'\n').toStdString();
    EXPECT_FALSE(ExcelTemplatesChanged);
}

// A sheet's name loses \ / : ? * [ ] typed or pasted, must be unique in its template, and must
// be there before a block can be added.
TEST_F(ExcelTemplatesWindowTest, SheetNamesLoseForbiddenCharactersAndAreUniqueInTheTemplate) {
    OwnTheDemoTemplate();
    TfmViewExcelTemplates w(nullptr);
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    ASSERT_TRUE(w.edName->isEnabled());
    w.edName->clear();
    // Typed characters go through the edit's filter: "x:y[1]" keeps only "xy1".
    typeKeys(w.edName, QStringLiteral("x:y[1]"));
    EXPECT_EQ(w.edName->text(), QStringLiteral("xy1"));
    w.edName->clear();
    QApplication::clipboard()->setText(QStringLiteral("a:b/c"));
    // Pasted text is filtered the same way: "a:b/c" becomes "abc".
    w.edName->paste();
    EXPECT_EQ(w.edName->text(), QStringLiteral("abc"));

    // Clashes with the existing sheet "Дома", letter case aside.
    w.edName->setText(QStringLiteral("ДОМА"));
    w.SaveSheet();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Информация: Лист с именем 'ДОМА' уже есть в текущем шаблоне!\r\n"
                                          "Введите пожалуйста другое имя."));
    // After the refusal, focus goes back to the name and the stored name is unchanged.
    EXPECT_EQ(w.focusWidget(), w.edName);
    EXPECT_EQ(Rows(QStringLiteral("SELECT NAME FROM EXCEL_SECTION WHERE ID=%1").arg(kFlatsSheet)), QStringLiteral("Квартиры"));

    // A new sheet without a name: no block editor, the required-field message.
    const QString blocksBefore = Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_BLOCK"));
    // A new sheet proposes its name already selected, allows its kind to be chosen, and starts
    // with no blocks.
    w.NewSheet();
    EXPECT_EQ(w.edName->text(), QStringLiteral("Новый лист"));
    EXPECT_EQ(w.edName->selectedText(), QStringLiteral("Новый лист"));
    EXPECT_TRUE(w.cbKind->isEnabled());
    EXPECT_EQ(w.tvBlocks->model()->rowCount(), 0);
    w.edName->clear();
    bool editorShown = false;
    // If the block editor showed, this would close it; it must not show, because the sheet's name
    // is empty.
    QPointer<QTimer> watcher = whenDialogShows<TfmEditExcelBlock>([&](TfmEditExcelBlock* d) {
        editorShown = true;
        d->reject();
    });
    w.acAddBlock->trigger();
    EXPECT_FALSE(editorShown);
    // The editor never showed, so the watcher is still polling and has to be deleted here;
    // deleting through a null QPointer would do nothing.
    delete watcher.data();
    const QString box = TakeBoxes();
    EXPECT_TRUE(box.startsWith(QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\n"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("Название листа"))) << box.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_BLOCK")), blocksBefore);
    // The unnamed new sheet is not written, so there are still five sheets.
    EXPECT_EQ(w.tvSections->model()->rowCount(), 5);
}

// A stored sheet whose location changes warns once, after its save; saving with a city drops the
// sheet's conditions on the city. A new sheet warns nothing, gets its id at the save, and its
// blocks show. Closing then asks, and "Обновить данные" uploads.
TEST_F(ExcelTemplatesWindowTest, ALocationChangeWarnsOnceAndANewSheetIsWrittenBySave) {
    OwnTheDemoTemplate();
    // Gives the sales block a condition on the city, to show that saving the sheet with a city
    // removes it.
    Execute(QStringLiteral("INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) "
                           "VALUES (1010000099, %1, 'CITY_ID', 0, 6, '5401')").arg(kSalesBlock));
    TfmViewExcelTemplates w(nullptr);
    QAbstractItemModelTester sheets(w.SectionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    // "-" stands for no city.
    EXPECT_EQ(items(w.cbCity), (QStringList{"-", "Заозёрск", "Приреченск"}));
    choose(w.cbCity, QStringLiteral("Заозёрск"));
    w.SaveSheet();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Внимание: Для города 'Заозёрск' не настроены сокращения значений некоторых полей.\r\n"
                                          "Настройте колонки и списки сокращений в них, соответствующие данному городу."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT REGION_ID, CITY_ID FROM EXCEL_SECTION WHERE ID=%1").arg(kFlatsSheet)),
              QStringLiteral("54|5402"));
    // Only the CITY_ID row is gone; the offer type and room range conditions remain.
    EXPECT_EQ(Params(kSalesBlock), QStringLiteral("OFFER_TYPE|0|7|1\nROOM_COUNT|0|5|1|4"));
    EXPECT_TRUE(w.Changed());
    EXPECT_EQ(w.tvSections->currentIndex().row(), 0);
    EXPECT_EQ(w.tvBlocks->model()->rowCount(), 3);

    // Saving again, and renaming, raise no second warning; only a further change of location
    // warns.
    w.SaveSheet();
    w.edName->setText(QStringLiteral("Квартиры Заозёрска"));
    w.SaveSheet();
    EXPECT_EQ(TakeBoxes(), QString()) << "warned once";
    EXPECT_EQ(texts(w.tvSections->model()).first(), QStringLiteral("Квартиры Заозёрска"));
    // Clearing the city changes the location again, so the warning now names the region.
    choose(w.cbCity, QStringLiteral("-"));
    w.SaveSheet();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Внимание: Для региона 'Приречная обл.' не настроены сокращения значений некоторых полей.\r\n"
                                          "Настройте колонки и списки сокращений в них, соответствующие данному региону."));

    w.NewSheet();
    w.edName->setText(QStringLiteral("Участки Заозёрска"));
    choose(w.cbKind, QStringLiteral("Земля и дачи"));
    choose(w.cbRegion, QStringLiteral("Приречная обл."));
    choose(w.cbCity, QStringLiteral("Заозёрск"));
    // The returned pointer is ignored, because this watcher deletes itself after its step runs.
    whenDialogShows<TfmEditExcelBlock>([](TfmEditExcelBlock* d) {
        // A text block's editor has no condition pages.
        EXPECT_FALSE(d->pcParams->isVisible());
        d->meCaption->setPlainText(QStringLiteral("Итого"));
        d->btOK->click();
    });
    // Adding a block to the unsaved sheet writes the sheet first; the expected row shows it as
    // sixth in the template.
    w.acAddTextBlock->trigger();
    EXPECT_EQ(TakeBoxes(), QString()) << "a new sheet warns nothing";
    EXPECT_EQ(Rows(QStringLiteral("SELECT NPP, DATA_CLASS, REGION_ID, CITY_ID FROM EXCEL_SECTION WHERE NAME='Участки Заозёрска' "
                                  "AND TEMPLATE_ID=%1").arg(kTemplate)),
              QStringLiteral("6|9|54|5402"));
    EXPECT_EQ(w.tvSections->currentIndex().data().toString(), QStringLiteral("Участки Заозёрска"));
    // Once written, the sheet's kind can no longer be changed.
    EXPECT_FALSE(w.cbKind->isEnabled());
    EXPECT_EQ(texts(w.tvBlocks->model(), 1), QStringList{"Итого"});

    // Makes the closing dialog answer "Обновить данные", which calls the upload service once.
    dialogAnswer = 3;
    w.reject();
    EXPECT_EQ(dialogs, QStringList{"Обновить данные?: Изменения прошли успешно.\r\nДля полного сохранения и применения "
                                   "ваших действий рекомендуется обновить данные. [Обновить данные,Не сейчас]"});
    EXPECT_TRUE(ExcelTemplatesChanged);
    EXPECT_EQ(uploads, 1);
}

// The sheet and block commands: a clone goes last and is opened, the moves and deletes renumber,
// and the first sheet or block goes no higher. "Список объектов" opens the publish manager.
TEST_F(ExcelTemplatesWindowTest, SheetAndBlockCommandsKeepTheOrder) {
    OwnTheDemoTemplate();
    int managers = 0;
    // A copy of the current services with only the publish manager hook replaced.
    TMainServices services = MainServices();
    services.ShowPublishManager = [&](QWidget*) { ++managers; };
    SetMainServices(services);
    TfmViewExcelTemplates w(nullptr);
    QAbstractItemModelTester sheets(w.SectionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester blocks(w.BlockModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w.btObjects->click();
    EXPECT_EQ(managers, 1);
    // The hook captures the local counter by reference, so it is cleared before the counter goes
    // out of scope.
    services.ShowPublishManager = nullptr;
    SetMainServices(services);

    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    // Moving the first sheet up does nothing and leaves the window unchanged.
    w.acSectionUp->trigger();
    EXPECT_FALSE(w.Changed()) << "the first sheet goes no higher";
    // The clone is appended as row 5, becomes the current sheet with copies of the blocks, and has
    // its name selected.
    w.acCloneSection->trigger();
    ASSERT_EQ(w.tvSections->model()->rowCount(), 6);
    EXPECT_EQ(w.tvSections->currentIndex().row(), 5);
    EXPECT_EQ(w.SheetRecord()->RecordId, w.Sections().GetItem(5)->Id);
    EXPECT_EQ(texts(w.tvBlocks->model(), 1), (QStringList{"Квартиры в Приреченске", "Продажа", "Аренда"}));
    EXPECT_EQ(w.edName->selectedText(), w.edName->text());
    // Moving the clone up puts it at row 4, ahead of "Участки".
    w.acSectionUp->trigger();
    EXPECT_EQ(w.tvSections->currentIndex().row(), 4);
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(1, 0));
    // Deleting "Коммерческая" renumbers the NPP values without gaps; the clone, still named
    // "Квартиры", ends up fourth.
    w.acDeleteSection->trigger();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Удалить?: Вы действительно хотите удалить лист 'Коммерческая'"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NPP || ' ' || NAME FROM EXCEL_SECTION WHERE TEMPLATE_ID=%1 ORDER BY NPP").arg(kTemplate))
                  .split(u'\n'),
              (QStringList{"1 Квартиры", "2 Дома", "3 Гаражи", "4 Квартиры", "5 Участки"}));
    // After a delete no sheet is current, so the block list is empty.
    EXPECT_EQ(w.SheetRecord(), nullptr);
    EXPECT_EQ(w.tvBlocks->model()->rowCount(), 0);

    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    // Column 1 is the caption column; the third block, "Аренда", becomes current.
    w.tvBlocks->setCurrentIndex(w.tvBlocks->model()->index(2, 1));
    w.acBlockUp->trigger();
    EXPECT_EQ(texts(w.tvBlocks->model(), 1), (QStringList{"Квартиры в Приреченске", "Аренда", "Продажа"}));
    EXPECT_EQ(w.tvBlocks->currentIndex().row(), 1);
    // Deletes the block just moved, and the remaining blocks are renumbered 1 and 2.
    w.acDeleteBlock->trigger();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Удалить?: Вы действительно хотите удалить блок 'Аренда'"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NPP || ' ' || CAPTION FROM EXCEL_BLOCK WHERE SECTION_ID=%1 ORDER BY NPP").arg(kFlatsSheet))
                  .split(u'\n'),
              (QStringList{"1 Квартиры в Приреченске", "2 Продажа"}));
    EXPECT_TRUE(w.Changed());
}

// --- Block editor -------------------------------------------------------------------------------

const QStringList kConditionControls{"cbOfferType", "edRoomFrom", "edRoomTo", "cbCommunal",
                                     "tvType",      "tvSubregion", "tvDistrict", "tvPurpose"};

// Collects only the names that a page holds, in kConditionControls order, so each case's expected
// list must follow that order.
QStringList conditionControls(QWidget* page) {
    QStringList names;
    for (const QString& name : kConditionControls)
        if (page->findChild<QWidget*>(name))
            names << name;
    return names;
}

QStringList viewTexts(QTreeView* tree) {
    return texts(tree->model());
}

// The panels follow the sheet's kind and location, the same on both pages; cancelling a new
// block leaves no row behind.
TEST_F(ExcelTemplatesWindowTest, BlockEditorOffersTheConditionsOfTheSheetsKindAndLocation) {
    // One sheet and location, with the controls, offer types and tree rows that the editor is
    // expected to show for it.
    struct Case {
        const char* name;
        qint64 sheet;
        int location;
        QStringList controls;
        QStringList offerTypes;
        const char* tree;
        QStringList viewTexts;
    };
    const Case cases[] = {
        {"flats of a city", kFlatsSheet, kNovosibirsk,
         {"cbOfferType", "edRoomFrom", "edRoomTo", "cbCommunal", "tvType", "tvDistrict"},
         {"-", "Продажа", "Аренда", "Обмен", "Новостройки", "Под нежилое"}, "tvDistrict",
         {"Заводской", "Ленинский", "Центральный"}},
        {"garages of a region", kGaragesSheet, kRegion, {"cbOfferType", "tvSubregion"}, {"-", "Продажа", "Аренда"},
         "tvSubregion", {"Заречный р-н"}},
    };
    const QString blocksBefore = Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_BLOCK"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Block id 0 opens a new block, and the third argument is its type: the row written below
        // has BLOCK_TYPE 1 here, and 2 in the text block test.
        TfmEditExcelBlock d(nullptr, 0, 1, c.location, c.sheet);
        ASSERT_FALSE(d.Failed());
        // The include page and the exclude page must offer the same conditions.
        for (QWidget* page : {d.tsInclude, d.tsExclude}) {
            EXPECT_EQ(conditionControls(page), c.controls);
            EXPECT_EQ(items(page->findChild<QComboBox*>(QStringLiteral("cbOfferType"))), c.offerTypes);
            EXPECT_EQ(viewTexts(page->findChild<QTreeView*>(QLatin1String(c.tree))), c.viewTexts);
        }
        // The new block's row already exists, with a font size of 10, style 0 and colours of -1.
        EXPECT_EQ(Rows(QStringLiteral("SELECT BLOCK_TYPE, FONT_SIZE, FONT_STYLE, BG_COLOR, FG_COLOR FROM EXCEL_BLOCK WHERE ID=%1")
                           .arg(d.BlockId())),
                  QStringLiteral("1|10|0|-1|-1"))
            << "the new block is written as the dialog opens";
        // Cancelling removes that row again, which the count after the loop checks.
        d.btCancel->click();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM EXCEL_BLOCK")), blocksBefore);
    EXPECT_EQ(TakeBoxes(), QString());
}

// Every condition is stored with the block, an empty one too; the offer type as kind 7.
TEST_F(ExcelTemplatesWindowTest, BlockEditorStoresEveryConditionWithTheBlock) {
    qint64 id = 0;
    {
        TfmEditExcelBlock d(nullptr, 0, 1, kNovosibirsk, kFlatsSheet);
        ASSERT_FALSE(d.Failed());
        id = d.BlockId();
        d.meCaption->setPlainText(QStringLiteral("Без аренды"));
        // Excluding "Аренда" is stored as the exclude row OFFER_TYPE|1|7|2.
        choose(d.tsExclude->findChild<QComboBox*>(QStringLiteral("cbOfferType")), QStringLiteral("Аренда"));
        // The trees tick a district's parts with it.
        auto* districts = qobject_cast<TTreeViewParam*>(
            d.Conditions().ItemByControl(d.tsInclude->findChild<QTreeView*>(QStringLiteral("tvDistrict")))->Control1);
        // Control1 is the tree behind the district condition; if it were not a TTreeViewParam, the
        // cast would give null and the test would stop here.
        ASSERT_NE(districts, nullptr);
        districts->SetChecked(true, 540101);
        d.btOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Each condition is stored twice, as an include row and an exclude row, with an empty VAL when
    // unset; the ticked district is stored together with the two parts listed after it.
    EXPECT_EQ(Params(id), QStringLiteral("DISTRICT_ID|0|6|540101|540111|540112\nDISTRICT_ID|1|6|\nFLAT_TYPE_ID|0|6|\nFLAT_TYPE_ID|1|6|\n"
                                         "IN_COMMUNAL|0|1|\nIN_COMMUNAL|1|1|\nOFFER_TYPE|0|7|\nOFFER_TYPE|1|7|2\n"
                                         "ROOM_COUNT|0|5|\nROOM_COUNT|1|5|"));
    // NPP 4 because the flats sheet already holds three blocks.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SECTION_ID, BLOCK_TYPE, NPP, CAPTION FROM EXCEL_BLOCK WHERE ID=%1").arg(id)),
              QStringLiteral("%1|1|4|Без аренды").arg(kFlatsSheet));

    // A condition that was set and is cleared is stored empty.
    {
        // A nonzero id opens the existing block, whose stored room range 1 to 4 and offer type are
        // loaded into the controls.
        TfmEditExcelBlock d(nullptr, kSalesBlock, 0, kNovosibirsk, kFlatsSheet);
        ASSERT_FALSE(d.Failed());
        EXPECT_EQ(d.BlockType(), 1);
        auto* from = d.tsInclude->findChild<TSpinEdit*>(QStringLiteral("edRoomFrom"));
        auto* to = d.tsInclude->findChild<TSpinEdit*>(QStringLiteral("edRoomTo"));
        EXPECT_EQ(from->Text() + u'-' + to->Text(), QStringLiteral("1-4"));
        EXPECT_EQ(d.tsInclude->findChild<QComboBox*>(QStringLiteral("cbOfferType"))->currentText(), QStringLiteral("Продажа"));
        // Clearing both spin edits stores ROOM_COUNT empty, while the offer type keeps its value.
        from->SetText(QString());
        to->SetText(QString());
        d.btOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(Params(kSalesBlock).contains(QStringLiteral("ROOM_COUNT|0|5|\n"))) << Params(kSalesBlock).toStdString();
    EXPECT_TRUE(Params(kSalesBlock).contains(QStringLiteral("OFFER_TYPE|0|7|1\n"))) << Params(kSalesBlock).toStdString();
    EXPECT_EQ(TakeBoxes(), QString());
}

// A text block has no pages, needs its caption, and writes no condition.
TEST_F(ExcelTemplatesWindowTest, ATextBlockNeedsItsCaptionAndWritesNoCondition) {
    TfmEditExcelBlock d(nullptr, 0, 2, kNovosibirsk, kFlatsSheet);
    ASSERT_FALSE(d.Failed());
    // The dialog is shown because isVisible is false for every widget of a hidden window, which
    // would make the checks below pass whatever the editor did.
    d.show();
    EXPECT_FALSE(d.pcParams->isVisible());
    EXPECT_FALSE(d.cbHideCaption->isVisible());
    d.btOK->click();
    EXPECT_EQ(TakeBoxes(), QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\nЗаголовок"));
    // A result of 0 means not accepted: the missing caption keeps the dialog open.
    EXPECT_EQ(d.result(), 0) << "the dialog stays open";
    d.meCaption->setPlainText(QStringLiteral("Звоните!"));
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(QStringLiteral("SELECT BLOCK_TYPE, CAPTION FROM EXCEL_BLOCK WHERE ID=%1").arg(d.BlockId())),
              QStringLiteral("2|Звоните!"));
    // A text block writes no rows to EXCEL_BLOCK_PARAM.
    EXPECT_EQ(Params(d.BlockId()), QString());
}

// An objects block's row holds one default row more than a text block's with the same caption.
TEST_F(ExcelTemplatesWindowTest, AnObjectsBlocksRowIsOneDefaultRowTallerThanATextBlocks) {
    TfmViewExcelTemplates w(nullptr);
    // Showing the window lays out the tree, so visualRect returns real row heights.
    w.show();
    w.tvSections->setCurrentIndex(w.tvSections->model()->index(0, 0));
    TExcelBlockDelegate* delegate = w.BlockDelegate();
    // Built only for measuring; these blocks are never stored.
    TExcelBlock text;
    text.BlockType = 2;
    text.Caption = QStringLiteral("Квартиры в Приреченске, которые продаются и сдаются в аренду, с фотографиями");
    text.Font.Size = 14;
    TExcelBlock objects = text;
    objects.BlockType = 1;
    // The objects block's row is exactly one default row taller than the text block's row with the
    // same caption and font.
    EXPECT_EQ(delegate->RowHeight(objects) - delegate->RowHeight(text), delegate->DefaultRowHeight());
    EXPECT_GE(delegate->RowHeight(text), delegate->DefaultRowHeight() + 2);
    // The tree's rows are as high as the delegate says.
    const QAbstractItemModel* m = w.tvBlocks->model();
    ASSERT_EQ(m->rowCount(), 3);
    // Each tree row's height must match what the delegate computes for the block in that row.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(w.tvBlocks->visualRect(m->index(row, 1)).height(), delegate->RowHeight(*w.Blocks().GetItem(row))) << row;
}

} // namespace
