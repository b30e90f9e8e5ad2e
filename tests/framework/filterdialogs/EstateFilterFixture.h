/*
 * Sets up a fixture for the estate filter dialogs. Each test gets a demo database opened through
 * the data module and user 101 loaded. Its reference and public-level lists are installed as the
 * shared instances, and its region and city are zeroed, with TearDown restoring the settings.
 * Message boxes are answered OK and their texts kept in boxes, and the map picker is replaced by
 * one that records each call and returns mapAnswer. Tests open a dialog over values, press OK,
 * pick combo entries and change data, and Found reports which rows of the class's view the built
 * WHERE selects.
 */
#pragma once

#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/filterdialogs/FilterDialogs.h"
#include "framework/filterform/FilterEdit.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace estatetest {

// The demo agency's administrator logged in with the books loaded, a fake map and recorded
// boxes; the conditions of one list's filter, which the dialogs edit.
class EstateFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 101;
        ASSERT_TRUE(dm.LoadCurrentUser(101));
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        // The lists become the shared instances, and TearDown clears them before the owning
        // pointers release them.
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        savedUser = UserSettings();
        UserSettings().RegionId = 0;
        UserSettings().CityId = 0;
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
        TObjectListServices services = ObjectListServices();
        services.SelectOnMap = [this](QWidget*, const QString& caption, const QString& address, const QString&,
                                      int zoom, int mode, QString& geo, bool defaultPoint) {
            // Records the address and a line holding the caption, zoom, mode, default-point flag
            // and incoming geo, then answers with mapAnswer.
            mapAddresses << address;
            mapCalls << QStringLiteral("%1 zoom %2 mode %3 point %4 in %5")
                            .arg(caption)
                            .arg(zoom)
                            .arg(mode)
                            .arg(defaultPoint)
                            .arg(geo);
            geo = mapAnswer;
            return true;
        };
        SetObjectListServices(services);
    }

    void TearDown() override {
        // The dialog goes first and posted deferred deletes are run, so none of its objects
        // outlive the services, settings and instances cleared below.
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageBoxAnswerer({});
        UserSettings() = savedUser;
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // The dialog of the DataClass over the conditions, shown (registered, filled, loaded).
    TFilterFormEstate* Open(DataClass dc, quint8 section = 1) {
        // The previous dialog is destroyed before the next is made. A DataClass with no registered
        // dialog gives nullptr, odd classes pass 1 as the last argument and even ones pass 2.
        dialog.reset();
        const TFilterFormClass make = EstateFilterDialogClass(dc);
        if (!make)
            return nullptr;
        auto made = make(nullptr, values, quint8(dc), section, dc % 2 == 1 ? 1 : 2);
        dialog.reset(static_cast<TFilterFormEstate*>(made.release()));
        dialog->show();
        return dialog.get();
    }

    // "ОК"; true when the dialog closed with OK.
    bool Ok() {
        dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        // Both conditions must hold: the result is Accepted and the dialog has closed.
        return dialog->result() == QDialog::Accepted && !dialog->isVisible();
    }

    // The user picks an entry of a box by its id.
    static void Choose(TFilterFormEstate* form, QComboBox* box, qint64 id) {
        form->Items().SetComboId(box, id);
        // Emits activated with the new index so the form reacts as it would to a user's pick.
        Q_EMIT box->activated(box->currentIndex());
    }

    void Exec(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }

    // The ids the estate view of the DataClass finds with the filter's WHERE and its bound values.
    QList<qint64> Found(DataClass dc) {
        fb::Transaction tr(tdb.db());
        // The view's name is V_ followed by the DataClass's table name.
        fb::DataSet ds(tr, QStringLiteral("SELECT m.* FROM V_%1 m").arg(DataClassToTableName(dc)));
        auto bind = [&](const QVariantMap& bound) {
            // Only parameters that the select has are set, so a WHERE without DATA_CLASS or
            // DBUSER_ID still opens.
            if (ds.hasParam(QStringLiteral("DATA_CLASS")))
                ds.setParam(QStringLiteral("DATA_CLASS"), int(dc));
            if (ds.hasParam(QStringLiteral("DBUSER_ID")))
                ds.setParam(QStringLiteral("DBUSER_ID"), 101);
            for (auto it = bound.cbegin(); it != bound.cend(); ++it)
                if (ds.hasParam(it.key()))
                    ds.setParam(it.key(), it.value());
        };
        // The field kinds of the conditions come from the opened select.
        ds.setMainWhere(QStringLiteral("1=0"));
        bind({});
        // Opening under WHERE 1=0 fetches no rows. BuildWhere then reads the field kinds from it
        // and returns the WHERE, with its values in bound for the second open.
        ds.open();
        QVariantMap bound;
        lastWhere = values.BuildWhere(&ds, &bound);
        ds.close();
        ds.setMainWhere(lastWhere);
        bind(bound);
        ds.open();
        QList<qint64> ids;
        for (int row = 0; row < ds.rowCount(); ++row)
            ids << ds.value(row, QStringLiteral("ID")).toLongLong();
        // Sorted so that tests compare ids regardless of the view's row order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QString Value(const QString& field) const { return values.GetValue(field, false); }
    TFilterValue* Condition(const QString& field) const {
        const int i = values.IndexOf(field, false);
        // Gives nullptr when no condition has the field.
        return i < 0 ? nullptr : values.GetItem(i);
    }

    QTemporaryDir logDir;
    // Built from the demo database folder.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    TUserSettings savedUser;
    TFilterValueList values;
    std::unique_ptr<TFilterFormEstate> dialog;
    QStringList boxes;
    QStringList mapCalls;
    QStringList mapAddresses;
    QString mapAnswer;
    QString lastWhere;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace estatetest
