/*
 * Drives progress windows through a TProgress model on the offscreen screen. The forms follow
 * Start, SetPosition, level pushes and text changes. A cancel click reaches the model only at the
 * next progress event. TWebTransferProgress binds a form to a transfer already running, sets the
 * transfer's OnRetry and OnMessage hooks while it lives, and clears them when destroyed. The last
 * test cuts the fake server's connection and answers the retry question through a replaceable
 * message-box answerer.
 */
#include "support/FakeSyncServer.h"
#include "support/TestDatabase.h"
#include "support/Screenshot.h"

#include "core/base/ErrorLog.h"
#include "core/base/Progress.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgressForm.h"
#include "sync/WebTransfer.h"
#include "sync/WebTransferProgress.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A picture of the window to look at, when DV_SCREENSHOT_DIR names a folder.
using dvtest::saveScreenshot;

TEST(ProgressWindowsTest, CancelButtonHidesAndShowsWithItsRowOfPixels) {
    QWidget owner;
    owner.show();
    TProgress progress;
    TProgressFormSimple form(&owner, progress);
    form.show();
    // A scale of 1 makes the pixel heights and widths below exact.
    ASSERT_DOUBLE_EQ(form.ScaleFactor(), 1.0) << "the offscreen screen has 96 dpi";

    progress.Start(u"Обмен"_qs, u"Шаг"_qs, 3, true, QString());
    EXPECT_TRUE(form.btCancel->isVisible());
    EXPECT_EQ(form.btCancel->text(), u"Отмена"_qs) << "an empty caption keeps the button's";
    EXPECT_EQ(form.windowTitle(), u"Обмен"_qs);
    EXPECT_EQ(form.laOperation->text(), u"Шаг"_qs);
    // Hiding the button takes its 32-pixel row off the height, and showing it again restores the
    // height.
    const int withButton = form.height();

    progress.Start(u"Обмен"_qs, QString(), 3, false);
    EXPECT_FALSE(form.btCancel->isVisible());
    EXPECT_EQ(form.height(), withButton - 32);

    progress.Start(u"Обмен"_qs, QString(), 3, true, u"Остановить"_qs);
    EXPECT_TRUE(form.btCancel->isVisible());
    EXPECT_EQ(form.btCancel->text(), u"Остановить"_qs);
    EXPECT_EQ(form.height(), withButton);
    // At least 657 pixels wide at scale 1.
    EXPECT_GE(form.width(), 657);

    progress.SetPosition(1, 2);
    // Position 2 of 3 gives 66 percent, rounded down from two thirds.
    EXPECT_EQ(form.ProgressBar->value(), 66);
    saveScreenshot(form, u"progress-simple"_qs);
}

TEST(ProgressWindowsTest, TwoLevelCounterNeverPassesItsMaximum) {
    TProgress progress;
    TProgressFormTwoLevels form(nullptr);
    form.Follow(progress);
    progress.Start(u"Загрузка"_qs, QString(), 3, true);
    // The counter shows position plus one, so 1 of 3 at the start. At position 3 it would read 4
    // of 3, but it is capped at 3.
    EXPECT_EQ(form.laOperationsCounter->text(), u"Операция 1 из 3"_qs);
    progress.PushLevel();
    progress.SetCurrentMax(4);
    progress.SetCurrentPosition(1);
    // Inner level: position 1 of 4 gives 25 percent.
    EXPECT_EQ(form.TwoLevelProgress->value(), 25);
    progress.PopLevel();
    progress.SetPosition(1, 3);
    EXPECT_EQ(form.laOperationsCounter->text(), u"Операция 3 из 3"_qs);
    EXPECT_EQ(form.OneLevelProgress->value(), 100);
    form.show();
    progress.SetText(u"Загрузка объявлений (Частные)"_qs);
    saveScreenshot(form, u"progress-two-levels"_qs);
}

TEST(ProgressWindowsTest, ACancelClickReachesTheWorkAtTheNextEvent) {
    TProgress progress;
    TProgressFormSimple form(nullptr, progress);
    form.show();
    progress.Start(u"Обмен"_qs, QString(), 5, true, u"Остановить"_qs);
    form.btCancel->click();
    // The click only sets the form's flag. The model reports Cancelled after the next SetPosition.
    EXPECT_TRUE(form.CancelPressed());
    EXPECT_FALSE(progress.Cancelled()) << "not at once";
    progress.SetPosition(1, 1);
    EXPECT_TRUE(progress.Cancelled());
}

TEST(ProgressWindowsTest, ABinderShowsARunningTransferAtOnceAndLetsItGo) {
    QTemporaryDir dir;
    dvtest::TempDatabase db;
    TSyncContext c;
    c.TempFolder = dir.path() + u"/Temp/"_qs;
    TWebTransfer transfer(db.db(), u"blob.tmp"_qs, false, c);
    // Progress is started before the binder exists. The binder must show that state at once:
    // position 2 of 4 reads "3 of 4", and the bar reads 50.
    transfer.StartProgress(u"Обновление данных"_qs, QString(), u"Остановить"_qs, true, 4);
    transfer.Progress().SetText(u"Выгрузка"_qs);
    transfer.Progress().SetPosition(1, 2);
    {
        TWebTransferProgress binder(nullptr, TProgressFormKind::TwoLevels, &transfer);
        auto* form = qobject_cast<TProgressFormTwoLevels*>(binder.Form());
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), u"Обновление данных"_qs);
        EXPECT_EQ(form->laOperation->text(), u"Выгрузка"_qs);
        EXPECT_EQ(form->laOperationsCounter->text(), u"Операция 3 из 4"_qs);
        EXPECT_EQ(form->OneLevelProgress->value(), 50);
        EXPECT_EQ(form->btCancel->text(), u"Остановить"_qs);
        EXPECT_TRUE(transfer.OnRetry);
        // The engines' questions reach the program's message dialog, their system icon numbers
        // turned into its icons.
        MsgIcon asked = MsgIcon::None;
        // Replaces the message dialog for the test, records the icon and answers button 1. It is
        // cleared again after the check.
        SetMessageDlgAnswerer([&](const TMessageDlgRequest& r) {
            asked = r.icon;
            return TMessageDlgAnswer{1};
        });
        ASSERT_TRUE(transfer.OnMessage);
        EXPECT_EQ(
            transfer.OnMessage(u"Конфликт"_qs, u"Конфликт данных!"_qs, {u"Продолжить"_qs}, {1, 2}, 32515), 1);
        EXPECT_EQ(asked, MsgIcon::Warning);
        SetMessageDlgAnswerer({});
        // A cancel on the bound form reaches the transfer's progress at its next position.
        form->btCancel->click();
        transfer.Progress().SetPosition(1, 3);
        EXPECT_TRUE(transfer.Progress().Cancelled());
    }
    // Destroying the binder clears both hooks, so later progress calls touch no destroyed form.
    EXPECT_FALSE(transfer.OnRetry);
    EXPECT_FALSE(transfer.OnMessage);
    transfer.Progress().SetPosition(1, 4); // no window is left to show it
}

// A broken connection asks whether to try again: Retry repeats the request, Cancel keeps the
// failure.
TEST(ProgressWindowsTest, ABrokenConnectionAsksWhetherToRetry) {
    QTemporaryDir dir;
    // Errors are logged into the temporary folder, and the folder is reset at the end.
    SetErrorLogFolder(dir.path());
    dvtest::TempDatabase db;
    dvtest::FakeSyncServer server;
    TSyncContext c;
    c.TempFolder = dir.path() + u"/Temp/"_qs;
    c.BaseUrl = server.baseUrl();
    // Two-second timeouts keep each broken request short.
    c.ConnectTimeOut = 2000;
    c.ReadTimeOut = 2000;
    TWebTransfer transfer(db.db(), u"blob.tmp"_qs, false, c);
    TWebTransferProgress binder(nullptr, TProgressFormKind::Simple, &transfer);
    transfer.StartProgress(u"Обмен"_qs, QString(), QString(), false, 1);
    QList<MessageBoxRequest> asked;
    QMessageBox::StandardButton answer = QMessageBox::Retry;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        asked << r;
        return answer;
    });
    dvtest::FakeSyncServer::Faults cut;
    // setFaults(cut, 1) below applies this cut to one request per round.
    cut.cutAfter = 5;
    auto post = [&] {
        transfer.BeginRequest();
        transfer.AddCommonFields(u"sync_data"_qs);
        transfer.AddTableCommand(u"FLAT"_qs, 0, QString(), u"ALL"_qs);
        transfer.Post(server.baseUrl());
        transfer.EndRequest();
    };
    // Each round asks the question once. Retry repeats the request, so the server sees 2 and the
    // result is wrOK. Cancel stops after 1 and keeps the failure.
    for (QMessageBox::StandardButton choice : {QMessageBox::Retry, QMessageBox::Cancel}) {
        answer = choice;
        asked.clear();
        // The request log is cleared each round, so the count checked covers this round only.
        server.clearRequests();
        server.setFaults(cut, 1);
        post();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text,
                  u"Соединение с сервером прервано. Возможен сбой интернет-соединения. Повторить попытку?"_qs);
        EXPECT_EQ(asked[0].caption, u"Ошибка"_qs);
        EXPECT_EQ(asked[0].icon, MsgIcon::Error);
        EXPECT_EQ(asked[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
        EXPECT_EQ(server.requests().size(), choice == QMessageBox::Retry ? 2 : 1);
        EXPECT_EQ(transfer.ResultCode() == wrOK, choice == QMessageBox::Retry) << transfer.ResultCode();
    }
    SetMessageBoxAnswerer({});
    SetErrorLogFolder(QString());
}

} // namespace
