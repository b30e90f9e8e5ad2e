// Record editing in the program as it ships, on the demo agency: the rights chooser of the lists,
// the undo of unpublished transfers and the main window's messages.
#include "support/TestDatabase.h"

#include "app/PlugSubsystems.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MainWindow.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Selectors.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ViewObjectComment.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewFormObject.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 kFlat1 = 1020000108; // IVANOV's "Кв-1"

void ProcessEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the step on the first modal window of the class that shows; the step closes it.
template <typename T> void whenModalShows(std::function<void(T*)> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(w);
        }
    });
    timer->start(10);
}

// Dorvanta's program folder with a copy of the demo database, every subsystem plugged in as the
// program plugs them, IVANOV logged in; boxes answered Ok, message dialogs from a queue.
class EditingWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        ASSERT_TRUE(QFile::copy(DV_MAIN_PROGRAM, folder + "Dorvanta"));
        writeFile("Dorvanta.ini", "[DB]\r\nDBName=" + tdb.path() + "\r\n");
        writeFile("dev.ini", "[Common]\r\nNoSendError=1\r\n[Web]\r\nMainURL=http://127.0.0.1:9/\r\n");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            savedEnv[name] = qgetenv(name);
            qputenv(name, QFile::encodeName(folder + name));
        }
        savedCwd = QDir::currentPath();
        // An unread question of PETROVA to IVANOV on his flat.
        fb::Transaction tr(tdb.db());
        fb::Query(tr, QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, "
                                     "EDIT_AGENT_ID, TO_AGENT_ID, COMMENT, VIEWED, PROCESSED, REG_DT, EDIT_DT) VALUES "
                                     "(1030000801, 3, %1, 1, 103, 103, 0, 'Клиент звонил? Ключи от квартиры у "
                                     "консьержа, показ в субботу в 11:00', 0, 0, '2024-04-01 10:00:00', "
                                     "'2024-04-01 10:00:00')")
                          .arg(kFlat1))
            .execute();
        tr.commit();
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r.caption;
            TMessageDlgAnswer a;
            a.result = answers.isEmpty() ? MsgDlgCancel : answers.takeFirst();
            return a;
        });
        PlugSubsystemsIntoCore();
        window = std::make_unique<TfmDorvantaMain>(
            QStringList{"Dorvanta", "-login", "IVANOV", "-password", "agent1"}, folder + "Dorvanta");
        ASSERT_TRUE(window->Start()) << boxes.join(" | ").toStdString();
        window->resize(1200, 700);
        window->show();
        ProcessEventsFor(50);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFormFactories({});
        SetMainServices({});
        SetObjectListServices({});
        SetMessageBoxAnswerer({});
        SetMessageDlgAnswerer({});
        SetErrorLogFolder(QString());
        QDir::setCurrent(savedCwd);
        for (auto it = savedEnv.begin(); it != savedEnv.end(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key());
            else
                qputenv(it.key(), it.value());
        }
        RightsTransferPending = false;
        ProgramSettings() = TProgramSettings();
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        AgencySettings() = TAgencySettings();
        ViewSelectors() = TViewSelectors();
    }

    void writeFile(const QString& name, const QString& text) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Win1251::encode(text));
    }
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    // Where a test leaves a picture of a window to look at.
    static void saveScreenshot(QWidget* w, const QString& name) {
        const QByteArray folder = qgetenv("DV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
    }

    QTemporaryDir dir;
    QString folder;
    QString savedCwd;
    QMap<const char*, QByteArray> savedEnv;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    std::unique_ptr<TfmDorvantaMain> window;
    QStringList boxes;
    QStringList dialogs;
    QList<int> answers;
};

} // namespace

TEST_F(EditingWiringTest, ATransferFromTheFlatListWaitsForTheUploadUntilItIsUndoneAtTheEnd) {
    EXPECT_TRUE(MainServices().ClearChangeRights);
    EXPECT_TRUE(MainServices().ShowObjectComments);
    EXPECT_TRUE(ObjectListServices().ChooseRightsRecipient);
    EXPECT_TRUE(FormFactories().ObjectAllowEdit);
    EXPECT_TRUE(FormFactories().ObjectAllowChangeRight);

    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, 3, 1, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(kFlat1));
    ASSERT_TRUE(row.isValid());
    data.Grid()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);

    QStringList offered;
    whenModalShows<TfmChoiceDBUser>([&offered](TfmChoiceDBUser* chooser) {
        for (int r = 0; r < chooser->Model->rowCount(); ++r)
            offered << chooser->Model->index(r, 0).data().toString();
        saveScreenshot(chooser, QStringLiteral("choice-dbuser.png"));
        chooser->DataGrid->setCurrentIndex(chooser->Model->index(offered.indexOf("Петрова О.И."), 0));
        chooser->btOK->click();
    });
    answers = {1, 4}; // "Передать права", then "Не сейчас"
    list->TransferRights();

    EXPECT_EQ(offered, (QStringList{"Иванов С.П.", "Петрова О.И.", "Смирнова А.В."}));
    EXPECT_EQ(dialogs, (QStringList{"Передать права?", "Обновить данные?"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CHANGE_TYPE || ':' || AGENT_ID || ':' || TO_AGENT_ID FROM CHANGE_RIGHT "
                                    "WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(kFlat1)),
              "1:102:103");
    TDM* dm = TDM::instance();
    ASSERT_NE(dm, nullptr);
    EXPECT_TRUE(MainServices().HasUnpublishedChanges(dm->DBTransaction, 102));

    fb::Transaction tr(dm->Database);
    MainServices().ClearChangeRights(tr, 102);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE OBJECT_ID=%1").arg(kFlat1)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)).toInt(), 0);
}

TEST_F(EditingWiringTest, TheMainWindowsMessagesOpenTheUnreadMessagesOfEveryRecord) {
    QAction* action = window->acViewObjectComment;
    ASSERT_TRUE(action->isEnabled());
    int rows = -1, columns = -1;
    bool adding = true;
    whenModalShows<TfmViewObjectComment>([&](TfmViewObjectComment* form) {
        rows = form->Model->rowCount();
        columns = form->Model->columnCount();
        adding = form->pnAdd->isVisible();
        saveScreenshot(form, QStringLiteral("view-object-comment-all.png"));
        form->reject();
    });
    action->trigger();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 4);
    EXPECT_FALSE(adding);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The messages of one record as the list's "Сообщения" opens them, for a look at the window.
TEST_F(EditingWiringTest, TheMessagesOfOneRecordShowEveryMessageOfIt) {
    int rows = -1;
    whenModalShows<TfmViewObjectComment>([&](TfmViewObjectComment* form) {
        rows = form->Model->rowCount();
        saveScreenshot(form, QStringLiteral("view-object-comment-one.png"));
        form->reject();
    });
    MainServices().ShowObjectComments(window.get(), 3, kFlat1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(scalar("SELECT VIEWED FROM OBJECT_COMMENT WHERE ID=1030000801").toInt(), 1);
}
