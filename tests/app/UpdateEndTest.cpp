// "Обновить данные" when the central server offers a newer version: the program ends for the
// update only after its windows have closed as at an exit, while it still runs. The server is
// the stateful fake; the updater in the program folder only writes down how it was started.
#include "support/DemoIds.h"
#include "DemoProgram.h"

#include "support/FakeSyncServer.h"

#include "cards/CardFormObject.h"
#include "core/base/ServerLink.h"
#include "core/data/ProgramVersion.h"
#include "editing/base/EditFormObject.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using dvtest::demo::kFlat1;
using dvtest::demo::kIvanov;
using Row = dvtest::FakeSyncServer::Row;

const QString kAskSave = QStringLiteral("Сохранить?: Сохранить сделанные изменения?");
const QString kOffered = QStringLiteral("Обновить?: Обнаружена новая версия программы. Желаете обновить сейчас?");
const QString kForced = QStringLiteral("Внимание: Требуется обязательное обновление программы!");

struct TUpdateEndCase {
    const char* name;
    bool critical;                      // the newer version must be installed
    QMessageBox::StandardButton onSave; // the answer to the changed record's question
    bool ends;                          // the program ends for the update
    friend void PrintTo(const TUpdateEndCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateEnd : public DemoProgramTest, public ::testing::WithParamInterface<TUpdateEndCase> {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        ASSERT_TRUE(server.seed(tdb.db()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DV_FAKE_UPDATER), folder + UpdaterFileName));
    }
    void TearDown() override {
        SetServerLink(nullptr);
        DemoProgramTest::TearDown();
    }
    TFormManager* manager() { return TFormManager::instance(); }
    // The updater's record of its start; empty when it was not started within the time.
    QString updaterRun(int waitMs) {
        QFile run(folder + QStringLiteral("updater-run.txt"));
        QElapsedTimer clock;
        clock.start();
        while (!run.exists() && clock.elapsed() < waitMs)
            ProcessEventsFor(20);
        return run.open(QIODevice::ReadOnly) ? QString::fromUtf8(run.readAll()) : QString();
    }
    // Runs the event loop as the program's own does until the program asks it to stop, or for
    // waitMs; true when it was asked. Without a loop of its own the end's exit would stay pending and stop
    // every later event loop at once.
    bool programEnded(int waitMs) {
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        limit.start(waitMs);
        return QCoreApplication::exec() == 0 && !timedOut;
    }
    // Whether the server holds the command that gives the record back to its agent.
    bool givenBackOnTheServer() {
        for (const Row& r : server.rows(QStringLiteral("CHANGE_RIGHT")))
            if (r.value("OBJECT_ID") == QString::number(kFlat1) && r.value("TO_AGENT_ID") == QString::number(kIvanov))
                return true;
        return false;
    }

    dvtest::FakeSyncServer server;
};

} // namespace

// ADMIN edits IVANOV's "Кв-1" through a take-over and types a web note into a new flat, then updates the
// data while the server offers a newer version: the new flat asks whether to save it before the
// end and the taken-over flat gives its rights back, or, when the question is cancelled, an
// offered update waits with both windows as they were; a mandatory one ends all the same. At the
// end the program frees whatever is left without touching a freed window.
TEST_P(UpdateEnd, TheWindowsCloseAsAtAnExitBeforeTheUpdaterStarts) {
    const TUpdateEndCase& c = GetParam();
    start("ADMIN", "admin");
    ProgramSettings().ServerBaseUrl = server.baseUrl();
    ServerUnreachable = false;
    // The newer version, as the central server lists it.
    server.putRow(QStringLiteral("VERSION"), {{"APP_CODE", ProgramVersion().AppCode},
                                              {"APP_VER", QString::number(ProgramVersion().Number + 100)},
                                              {"DB_VER", QString::number(ProgramSettings().DbVersion)},
                                              {"CRITICAL", c.critical ? "1" : "0"},
                                              {"SERVER_DT", dvtest::FakeSyncServer::stamp(QDateTime(QDate(2024, 3, 15), QTime(12, 0)))}});

    // "Редактировать" on the card of IVANOV's flat takes it over through the server, which hands
    // the flat to ADMIN (the fake keeps rows, not the rights' rules).
    for (Row r : server.rows(QStringLiteral("FLAT")))
        if (r.value("ID") == QString::number(kFlat1)) {
            r.insert("AGENT_ID", QString::number(CurrentUser().Id));
            server.putRow(QStringLiteral("FLAT"), r);
        }
    auto* list = manager()->ShowView(window->pnMain, DC_FLAT, 1, true);
    ASSERT_NE(list, nullptr);
    manager()->OpenCard(list, DC_FLAT, kFlat1);
    auto* card = dynamic_cast<TCardFormObject*>(manager()->FindForm(TFormManager::CardKind, DC_FLAT, kFlat1));
    ASSERT_NE(card, nullptr);
    card->EditAction->trigger();
    ProcessEventsFor(50);
    QPointer<TEditFormObject> takenOver =
        dynamic_cast<TEditFormObject*>(manager()->FindForm(TFormManager::EditKind, DC_FLAT, kFlat1));
    ASSERT_FALSE(takenOver.isNull()) << takeBoxes().toStdString() << errorLog().toStdString();
    ASSERT_EQ(takenOver->OriginalAgentId(), kIvanov);
    ASSERT_EQ(scalar(QStringLiteral("SELECT AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)).toInt(), CurrentUser().Id);
    ASSERT_FALSE(givenBackOnTheServer());

    // A new flat with a typed note.
    QPointer<TEditFormObject> changed =
        dynamic_cast<TEditFormObject*>(manager()->OpenNewEditForm(window.get(), DC_FLAT, 0, 0));
    ASSERT_FALSE(changed.isNull());
    ProcessEventsFor(50);
    const qint64 newFlat = changed->ObjectId();
    auto* edit = changed->findChild<QPlainTextEdit*>(QStringLiteral("mmNOTE_WEB"));
    ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Evroremont"));
    const QString typed = edit->toPlainText();
    ASSERT_TRUE(changed->EditData()->GetModified());
    takeBoxes();

    bool updaterBeforeTheQuestion = false;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes << r.caption + ": " + r.text;
        if (r.caption == QStringLiteral("Сохранить?")) {
            updaterBeforeTheQuestion = QFile::exists(folder + QStringLiteral("updater-run.txt"));
            return c.onSave;
        }
        return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    window->acPublishWeb->trigger();
    EXPECT_EQ(programEnded(c.ends ? 10000 : 2000), c.ends);

    const QString shown = takeBoxes();
    const QString decided = c.critical ? kForced : kOffered;
    EXPECT_TRUE(shown.startsWith(decided + QStringLiteral(" | ") + kAskSave)) << shown.toStdString();
    EXPECT_FALSE(updaterBeforeTheQuestion) << "the question comes before the end";
    if (c.ends) {
        EXPECT_TRUE(changed.isNull() || !manager()->Forms().contains(changed.data()));
        EXPECT_TRUE(manager()->Forms().isEmpty());
        EXPECT_TRUE(givenBackOnTheServer()) << "the taken-over flat gave its rights back";
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(newFlat)), "0")
            << "the new flat was not saved";
        EXPECT_EQ(updaterRun(10000), "-login\nADMIN\nstdin:admin\n");
    } else {
        // The update waits: both windows stay as they were, the typed note with them.
        EXPECT_EQ(manager()->FindForm(TFormManager::EditKind, DC_FLAT, newFlat), changed.data());
        EXPECT_EQ(manager()->FindForm(TFormManager::EditKind, DC_FLAT, kFlat1), takenOver.data());
        ASSERT_FALSE(changed.isNull());
        EXPECT_EQ(edit->toPlainText(), typed);
        EXPECT_TRUE(changed->EditData()->GetModified());
        EXPECT_FALSE(givenBackOnTheServer());
        EXPECT_EQ(updaterRun(500), QString());
        // The update of the data that was asked for goes on.
        QElapsedTimer clock;
        clock.start();
        while (window->SyncManager()->HasTasks() && clock.elapsed() < 60000)
            ProcessEventsFor(20);
        EXPECT_FALSE(window->SyncManager()->HasTasks());
        takeBoxes();
    }

    // The program's end frees what is left: no upload, no box, no freed window touched.
    const int requestsBefore = server.requests().size();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(server.requests().size(), requestsBefore) << "nothing is sent while the program is torn down";
    EXPECT_EQ(takeBoxes(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Demo, UpdateEnd,
    ::testing::Values(TUpdateEndCase{"OfferedTheChangeDropped", false, QMessageBox::No, true},
                      TUpdateEndCase{"OfferedTheCloseCancelled", false, QMessageBox::Cancel, false},
                      TUpdateEndCase{"MandatoryTheCloseCancelled", true, QMessageBox::Cancel, true}),
    [](const ::testing::TestParamInfo<TUpdateEndCase>& info) { return std::string(info.param.name); });
