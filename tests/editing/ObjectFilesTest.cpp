/*
 * Tests the files attached to a flat record through its details form: copying them into the
 * record's folder, asking for a new name on a name clash, refusing names that would leave the
 * folder, deleting, and what a save or a cancel leaves on disk and in OBJECT_FILE. From
 * DetailsTest the tests use chosen for the files the file chooser returns, answers for message-box
 * replies, and boxes and chooserCalls to see what was shown. ModalScript answers the rename
 * dialogs in the order the answers are queued, and questions records each question asked.
 * FileCatcher is set as the handler of file URLs, so the test can see which files are opened
 * without a desktop program.
 */
#include "DetailsFixture.h"

#include "framework/choice/DefaultStringEdit.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

using namespace edtest;

namespace {

// Where QDesktopServices hands the files in these tests, instead of a desktop program.
class FileCatcher : public QObject {
    Q_OBJECT
public:
    // Local paths of the URLs passed to QDesktopServices::openUrl, in the order they came.
    QStringList files;
public slots:
    // Qt calls this slot by the name "open" given to setUrlHandler, so the two names must match.
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

class ObjectFilesTest : public DetailsTest {
protected:
    // Answers the rename question with the name (recording the question), or cancels it.
    void Rename(const QString& name) {
        // Queues one answer; the Rename and CancelRename calls must be queued in the order the
        // next click will raise its questions.
        script.Add([this, name](QWidget* w) {
            auto* dialog = qobject_cast<TfmDefaultStringEdit*>(w);
            ASSERT_NE(dialog, nullptr);
            // Each question is recorded as "title: header", the same form the tests build their
            // expected strings in.
            questions << dialog->windowTitle() + QStringLiteral(": ") + dialog->laHeader->text();
            // Field 0 is the name edit; it is filled before OK so that the dialog checks the new
            // name.
            dialog->Fields().GetItem(0)->SetValue(name);
            dialog->btOK->click();
        });
    }
    void CancelRename() {
        script.Add([this](QWidget* w) {
            auto* dialog = qobject_cast<TfmDefaultStringEdit*>(w);
            ASSERT_NE(dialog, nullptr);
            questions << dialog->windowTitle() + QStringLiteral(": ") + dialog->laHeader->text();
            dialog->btCancel->click();
        });
    }
    // Makes current the row whose first column equals name; if no row matches, the focus stays
    // where it was, and if several match, the last one wins.
    static void Focus(QTreeView* tree, const QString& name) {
        for (int r = 0; r < tree->model()->rowCount(); ++r)
            if (tree->model()->index(r, 0).data().toString() == name)
                tree->setCurrentIndex(tree->model()->index(r, 0));
    }
    // The file the record's folder holds under that name.
    QString Copy(qint64 id, const QString& name) const { return RecordFolder(id) + u'/' + name; }
    bool HasCopy(qint64 id, const QString& name) const { return QFileInfo::exists(Copy(id, name)); }

    ModalScript script;
    QStringList questions;
};

// Adds a.txt, then adds it twice more. The first clash is renamed to b.txt; the second asks about
// a.txt, gets b.txt, which clashes too, and is then asked about b.txt and cancelled.
TEST_F(ObjectFilesTest, ASecondFileOfTheSameNameIsRenamedWhateverItsKind) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr) << errorLog().toStdString();
    QAbstractItemModelTester tester(form->gdFiles->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    chosen = {Source(QStringLiteral("a.txt"), "first")};
    form->btFileAdd->click();
    // The file chooser was asked once, with this title and filter.
    EXPECT_EQ(chooserCalls, QStringList{"Загрузить файлы ... | Все файлы (*)"});
    EXPECT_EQ(Shown(form->gdFiles), QStringList{"a.txt"});
    EXPECT_TRUE(HasCopy(kFlat1, QStringLiteral("a.txt")));

    // The same name again: renamed to b.txt; then once more, b.txt is taken as well and the
    // question comes again until it is cancelled.
    const QString asked = QStringLiteral("Переименовать файл?: Файл с именем '%1' уже существует для текущего "
                                         "документа!\r\nПереименовать файл?");
    Rename(QStringLiteral("b.txt"));
    form->btFileAdd->click();
    Rename(QStringLiteral("b.txt"));
    CancelRename();
    form->btFileAdd->click();
    EXPECT_EQ(questions, (QStringList{asked.arg("a.txt"), asked.arg("a.txt"), asked.arg("b.txt")}));
    EXPECT_EQ(Shown(form->gdFiles), (QStringList{"a.txt", "b.txt"}));
    QFile copy(Copy(kFlat1, QStringLiteral("b.txt")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // chosen still holds the first source, so the copy renamed to b.txt holds its bytes.
    EXPECT_EQ(copy.readAll(), QByteArray("first"));

    // The agreement's files share the record's folder.
    questions.clear();
    // The agreement list's add checks the same folder, so a.txt clashes there even though
    // gdDogFiles is empty, and the cancel adds nothing.
    CancelRename();
    form->btDogAdd->click();
    EXPECT_EQ(questions, QStringList{asked.arg("a.txt")});
    EXPECT_TRUE(Shown(form->gdDogFiles).isEmpty());

    // Written in the edit's transaction, with the change mark of a new row.
    EXPECT_TRUE(Stored(kFlat1).isEmpty());
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Stored(kFlat1), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(Stored(kFlat1, QStringLiteral("FILE_TYPE || ':' || LOCAL_CHANGE_TYPE || ':' || AGENT_ID")),
              (QStringList{"1:1:102", "1:1:102"}));
    // Done confirms that every queued answer was used, so no expected rename dialog was skipped.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(errorLog(), QString());
}

// After a.txt is added once, six bad rename answers each draw one error box while the same
// question stays open, and the seventh answer cancels; afterwards the folder holds only a.txt and
// nothing landed in its parent.
TEST_F(ObjectFilesTest, NamesThatAreNoFileOfTheFolderAreRefused) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    chosen = {Source(QStringLiteral("a.txt"))};
    form->btFileAdd->click();
    // Each bad name is refused in the dialog, which stays for the next answer.
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("a\\b"),
                               QStringLiteral(".."), QStringLiteral("x\ny")})
        Rename(bad);
    CancelRename();
    form->btFileAdd->click();
    // The same question stays open through every refusal.
    EXPECT_EQ(questions, QStringList(7, QStringLiteral("Переименовать файл?: Файл с именем 'a.txt' уже существует для "
                                                       "текущего документа!\r\nПереименовать файл?")));
    // Six boxes against seven questions: one box for each refused name and none for the cancel.
    EXPECT_EQ(boxes, QStringList(6, QStringLiteral("Ошибка: Недопустимое имя файла.")));
    EXPECT_EQ(Shown(form->gdFiles), QStringList{"a.txt"});
    EXPECT_FALSE(QFileInfo::exists(RecordFolder(kFlat1) + QStringLiteral("/../x")));
    EXPECT_EQ(QDir(RecordFolder(kFlat1)).entryList(QDir::Files), QStringList{"a.txt"});

    // A name stored by another program never becomes a path.
    TObjectFileList* list = form->files->List();
    // A stored name that climbs out of the folder gives an empty path; a plain name gives the
    // folder path plus the name.
    EXPECT_EQ(list->FilePath(QStringLiteral("../../../etc/passwd")), QString());
    EXPECT_EQ(list->FilePath(QStringLiteral("a.txt")), Copy(kFlat1, QStringLiteral("a.txt")));
}

// A delete only hides the row, and the copy stays on disk until the form closes. Closing with No
// keeps the row and the copy and writes nothing to DELETE_DATA; closing with Yes removes both and
// records the row's id there.
TEST_F(ObjectFilesTest, DeletedFilesGoWithTheSaveAndStayWithTheCancel) {
    Sql(QStringLiteral("INSERT INTO OBJECT_FILE (ID, OBJECT_ID, DATA_CLASS, FILE_TYPE, FILENAME) VALUES "
                       "(1020000901, %1, 3, 1, 'old.txt')")
            .arg(kFlat1));
    // The record's folder may not exist yet, so it is created before the copy is put in it.
    QDir().mkpath(RecordFolder(kFlat1));
    QFile::copy(Source(QStringLiteral("old.txt")), Copy(kFlat1, QStringLiteral("old.txt")));

    // Deleted and cancelled: row and copy stay.
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Shown(form->gdFiles), QStringList{"old.txt"});
    Focus(form->gdFiles, QStringLiteral("old.txt"));
    // Yes answers the delete confirmation.
    answers = {QMessageBox::Yes};
    form->btFileDelete->click();
    EXPECT_TRUE(Shown(form->gdFiles).isEmpty());
    EXPECT_FALSE(form->files->IsEmpty()) << "the hidden node still counts";
    EXPECT_TRUE(HasCopy(kFlat1, QStringLiteral("old.txt")));
    // CloseWindow answers the save question; No drops the edit.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    EXPECT_EQ(Stored(kFlat1), QStringList{"old.txt"});
    EXPECT_TRUE(HasCopy(kFlat1, QStringLiteral("old.txt")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA WHERE DATA_TABLE='OBJECT_FILE'")), 0);

    // Deleted and saved: both go, and the server hears of it.
    form = Open(kFlat1);
    Focus(form->gdFiles, QStringLiteral("old.txt"));
    answers = {QMessageBox::Yes};
    form->btFileDelete->click();
    ASSERT_TRUE(CloseWindow(form, QMessageBox::Yes));
    EXPECT_TRUE(Stored(kFlat1).isEmpty());
    EXPECT_FALSE(HasCopy(kFlat1, QStringLiteral("old.txt")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(DATA_IDS AS VARCHAR(50)) FROM DELETE_DATA WHERE "
                                    "DATA_TABLE='OBJECT_FILE'"))
                  .toString(),
              QStringLiteral("1020000901"));
    EXPECT_EQ(errorLog(), QString());
}

// Adds two files and deletes one before closing: the deleted file's copy is gone either way, while
// the kept file's copy and row survive only a save.
TEST_F(ObjectFilesTest, WhatTheEditAddedAndDeletedLeavesNoCopy) {
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "saved" : "cancelled");
        TDetailsFlatForm* form = Open(kFlat1);
        ASSERT_NE(form, nullptr);
        chosen = {Source(QStringLiteral("kept.txt")), Source(QStringLiteral("gone.txt"))};
        form->btFileAdd->click();
        Focus(form->gdFiles, QStringLiteral("gone.txt"));
        answers = {QMessageBox::Yes};
        form->btFileDelete->click();
        EXPECT_EQ(Shown(form->gdFiles), QStringList{"kept.txt"});
        ASSERT_TRUE(CloseWindow(form, answer));
        EXPECT_FALSE(HasCopy(kFlat1, QStringLiteral("gone.txt")));
        EXPECT_EQ(HasCopy(kFlat1, QStringLiteral("kept.txt")), answer == QMessageBox::Yes);
        EXPECT_EQ(Stored(kFlat1), answer == QMessageBox::Yes ? QStringList{"kept.txt"} : QStringList());
        // Clears the row and the copy the saved pass left, so the cancelled pass starts from the
        // same state.
        Sql(QStringLiteral("DELETE FROM OBJECT_FILE"));
        QFile::remove(Copy(kFlat1, QStringLiteral("kept.txt")));
    }
}

// Deleting a.txt and adding it again in one edit makes a row with a new id; the copy must survive
// both the save and the cancel, and the new id is stored only after a save. No rename question
// comes, because the deleted name no longer clashes.
TEST_F(ObjectFilesTest, AFileAddedAgainAfterItsDeletionKeepsItsCopy) {
    // The row exists but its copy was lost: deleting and adding the same name again is allowed.
    Sql(QStringLiteral("INSERT INTO OBJECT_FILE (ID, OBJECT_ID, DATA_CLASS, FILE_TYPE, FILENAME) VALUES "
                       "(1020000901, %1, 3, 1, 'a.txt')")
            .arg(kFlat1));
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "saved" : "cancelled");
        // Each pass starts with the copy lost.
        QFile::remove(Copy(kFlat1, QStringLiteral("a.txt")));
        const QStringList before = Stored(kFlat1, QStringLiteral("ID"));
        TDetailsFlatForm* form = Open(kFlat1);
        ASSERT_NE(form, nullptr);
        Focus(form->gdFiles, QStringLiteral("a.txt"));
        answers = {QMessageBox::Yes};
        form->btFileDelete->click();
        chosen = {Source(QStringLiteral("a.txt"))};
        form->btFileAdd->click();
        EXPECT_EQ(Shown(form->gdFiles), QStringList{"a.txt"});
        const qint64 newId = form->files->List()->Model()->NodeAt(0)->Id;
        // The re-added file gets an id other than the stored row's.
        EXPECT_NE(QString::number(newId), before.value(0));
        ASSERT_TRUE(CloseWindow(form, answer));
        EXPECT_TRUE(HasCopy(kFlat1, QStringLiteral("a.txt")));
        EXPECT_EQ(Stored(kFlat1, QStringLiteral("ID")),
                  answer == QMessageBox::Yes ? QStringList{QString::number(newId)} : before);
    }
    EXPECT_TRUE(questions.isEmpty());
}

// Cancelling a new record after adding files removes its own folder with the copies, but not the
// folder above it, and leaves no OBJECT_FILE row.
TEST_F(ObjectFilesTest, ACancelledNewRecordLeavesNeitherCopiesNorFolder) {
    TDetailsFlatForm* form = OpenNew();
    ASSERT_NE(form, nullptr);
    // The new record has its id before any save, and the copies already go into that id's folder.
    const qint64 id = form->ObjectId();
    chosen = {Source(QStringLiteral("a.txt")), Source(QStringLiteral("b.txt"))};
    form->btFileAdd->click();
    EXPECT_TRUE(HasCopy(id, QStringLiteral("b.txt")));
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    EXPECT_FALSE(QFileInfo::exists(RecordFolder(id)));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(RecordFolder(id)).path())) << "only the record's own folder goes";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FILE")), 0);
}

// Clearing the required code makes Save fail; the deleted file's copy and row must both still be
// there afterwards.
TEST_F(ObjectFilesTest, AFailedSaveKeepsWhatWasDeleted) {
    Sql(QStringLiteral("INSERT INTO OBJECT_FILE (ID, OBJECT_ID, DATA_CLASS, FILE_TYPE, FILENAME) VALUES "
                       "(1020000901, %1, 3, 1, 'old.txt')")
            .arg(kFlat1));
    QDir().mkpath(RecordFolder(kFlat1));
    QFile::copy(Source(QStringLiteral("old.txt")), Copy(kFlat1, QStringLiteral("old.txt")));
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    Focus(form->gdFiles, QStringLiteral("old.txt"));
    answers = {QMessageBox::Yes};
    form->btFileDelete->click();
    // The code is required: the save stops before anything is committed.
    form->edCODE->clear();
    // Ok answers the box the failing Save shows.
    answers = {QMessageBox::Ok};
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(HasCopy(kFlat1, QStringLiteral("old.txt")));
    EXPECT_EQ(Stored(kFlat1), QStringList{"old.txt"});
}

// Of three added files, only doc.txt reaches the URL handler; run.sh, made executable, and
// x.desktop each draw a warning, and doc.txt draws a not-found error once its copy is removed.
TEST_F(ObjectFilesTest, OnlyADocumentIsOpened) {
    FileCatcher catcher;
    // Sends every file: URL that QDesktopServices opens to catcher's open slot, until it is unset
    // below.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    chosen = {Source(QStringLiteral("doc.txt")), Source(QStringLiteral("run.sh")), Source(QStringLiteral("x.desktop"))};
    form->btFileAdd->click();
    QFile::setPermissions(Copy(kFlat1, QStringLiteral("run.sh")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& name : {QStringLiteral("doc.txt"), QStringLiteral("run.sh"), QStringLiteral("x.desktop")}) {
        Focus(form->gdFiles, name);
        // A double click on the focused row is what asks to open the file.
        emit form->gdFiles->doubleClicked(form->gdFiles->currentIndex());
    }
    QFile::remove(Copy(kFlat1, QStringLiteral("doc.txt")));
    Focus(form->gdFiles, QStringLiteral("doc.txt"));
    emit form->gdFiles->doubleClicked(form->gdFiles->currentIndex());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // The handler gets the absolute path of the copy in the record's folder.
    EXPECT_EQ(catcher.files, QStringList{QFileInfo(Copy(kFlat1, QStringLiteral("doc.txt"))).absoluteFilePath()});
    EXPECT_EQ(boxes, (QStringList{"Внимание!: Файл нельзя открыть из программы.",
                                  "Внимание!: Файл нельзя открыть из программы.", "Ошибка!: Файл не найден!"}));
}

// With the first two values of SetBaseDetailInfo set to zero, the add fails before the file
// chooser is asked, shows a general error box and logs EInvalidData from TObjectFileList.
TEST_F(ObjectFilesTest, AddingAndDeletingNeedTheRecordsAgencyAndAgent) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    form->files->SetBaseDetailInfo(0, 0, kFlat1);
    chosen = {Source(QStringLiteral("a.txt"))};
    form->btFileAdd->click();
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    EXPECT_TRUE(chooserCalls.isEmpty());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("EInvalidData"))) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("TObjectFileList: "))) << errorLog().toStdString();
}

} // namespace

#include "ObjectFilesTest.moc"
