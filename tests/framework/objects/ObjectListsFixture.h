/*
 * Gives each object-list test a temporary copy of the demo database with user 101 logged in. The
 * reference and openness-level lists are installed as process-wide instances, and the record lists
 * are registered with a TFormManager over a stub main window, so that Show can open any list into
 * the window's panel. Message boxes are answered Ok and their "caption: text" is kept in boxes.
 * Message dialogs are kept in dialogs and answered from the answers queue. The helpers compare a
 * list's row ids with ids read by SQL in a transaction of its own. TearDown undoes the global
 * state SetUp changed.
 */
#pragma once

#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Selectors.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectLists.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace objtest {

// The parts of the main window a list borrows.
struct StubMainWindow {
    // The toolbar and search edit share the top row, the panel takes the stretch and the count
    // label sits below; pnMain gets a zero-margin layout of its own because Show activates
    // pnMain->layout().
    StubMainWindow() {
        auto* layout = new QVBoxLayout(&window);
        auto* top = new QHBoxLayout;
        tbObjectManage = new QToolBar(&window);
        tbObjectManage->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        edSearch = new QLineEdit(&window);
        top->addWidget(tbObjectManage, 1);
        top->addWidget(edSearch);
        layout->addLayout(top);
        pnMain = new QWidget(&window);
        auto* panelLayout = new QVBoxLayout(pnMain);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pnMain, 1);
        laRecordCount = new QLabel(&window);
        layout->addWidget(laRecordCount);
        window.resize(1000, 500);
    }
    QWidget window;
    QToolBar* tbObjectManage;
    QLineEdit* edSearch;
    QWidget* pnMain;
    QLabel* laRecordCount;
};

// The demo agency logged in, its books and openness levels loaded, the record lists registered
// with a window manager over a stub main window; boxes and dialogs answered and recorded.
class ObjectListsTest : public ::testing::Test {
protected:
    // The database is opened before Login and before the two lists, since both read through dm;
    // the lists are installed before dm.ReloadReferences runs.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        Login(101);
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        ViewSelectors().OwnerMode = 0;
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        });
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r;
            TMessageDlgAnswer a;
            // Dialogs take queued answers front first, one each; once the queue is empty every
            // further dialog is answered MsgDlgCancel.
            a.result = answers.isEmpty() ? MsgDlgCancel : answers.takeFirst();
            return a;
        });
        RegisterObjectLists();
        manager = std::make_unique<TFormManager>(&main.window, main.edSearch, main.laRecordCount, nullptr,
                                                 main.tbObjectManage);
        main.window.show();
    }
    // The manager goes first, so its views are destroyed while the answerers and list instances
    // still exist; DeferredDelete then flushes objects queued with deleteLater before the global
    // settings are reset.
    void TearDown() override {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageBoxAnswerer({});
        SetMessageDlgAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        ViewSelectors().OwnerMode = 0;
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // The user is reset to a default object before Id is set, so nothing of the previous login
    // survives; an ASSERT failure here only leaves Login, not the calling test.
    void Login(int userId) {
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = userId;
        ASSERT_TRUE(dm.LoadCurrentUser(userId));
    }

    // Returns null when the shown view is not a T; activating the panel's layout gives the view
    // its geometry before the test inspects it.
    template <typename T = TViewFormBase> T* Show(DataClass dc, int subClass) {
        auto* view = dynamic_cast<T*>(manager->ShowView(main.pnMain, dc, subClass, false));
        main.pnMain->layout()->activate();
        return view;
    }

    // Sorted, so that comparing with SqlIds does not depend on the grid's row order.
    static QList<qint64> Ids(const TViewData& data) {
        QList<qint64> ids;
        for (int i = 0; i < data.RowCount(); ++i)
            ids << data.Row(i).Id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<qint64> SqlIds(const QString& sql) {
        QList<qint64> ids;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        while (q.next())
            ids << q.field(0).asInt64();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QVariant Scalar(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    // Commits, so the change is visible to transactions started after it.
    void Sql(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query(tr, sql).execute();
        tr.commit();
    }
    // Each listed row is added to a cleared selection; NoUpdate moves the current index without
    // touching the selection, leaving the last id current.
    static void SelectIds(TViewData& data, const QList<qint64>& ids) {
        QTreeView* grid = data.Grid();
        grid->selectionModel()->clear();
        for (qint64 id : ids) {
            const QModelIndex index = data.Model()->IndexOf(data.FindRecordNode(id));
            grid->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }

    QTemporaryDir logDir;
    // Declared before dm, so the database exists when SetUp reads tdb.params().
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    StubMainWindow main;
    std::unique_ptr<TFormManager> manager;
    QStringList boxes;
    QList<TMessageDlgRequest> dialogs;
    QList<int> answers;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace objtest
