#pragma once

// The publication marks on a copy of the demo agency, logged in as the administrator (who sees
// every offer of the agency whole), with the books loaded and the boxes answered.

#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "sync/publish/PublishProviders.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace publishtest {

constexpr int kAdmin = 101;
// Demo offers of the agency: per kind the sale of IVANOV, the rent of PETROVA, an archived
// one and a sale of PETROVA.
constexpr qint64 kCommerceSale = 1020000106; // "К-1"
using dvtest::demo::kFlat1;
constexpr qint64 kFlat2 = 1030000109;        // "Кв-2", rent
constexpr qint64 kFlat5 = 1030000110;        // "Кв-5": advert on 1662
constexpr qint64 kHouse1 = 1020000110;       // "Д-1"
constexpr qint64 kAutoSite = 1661;           // flats and houses
constexpr qint64 kServiceSite = 1662;        // every class
constexpr qint64 kTemplate = 1010000050;     // "Газета", every offer marked

class PublishDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kAdmin;
        ASSERT_TRUE(dm.LoadCurrentUser(kAdmin));
        ASSERT_TRUE(dm.LoadUserConfig());
        ASSERT_TRUE(dm.LoadAgency()); // the partner sites' classes are read for the agency's city
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        ProgramSettings() = TProgramSettings();
        SetErrorLogFolder(QString());
    }

    void Sql(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::ScriptRunner(tr).run(sql);
        if (tr.isActive())
            tr.commit();
    }
    // The rows of a select, one line per row, values joined by "|" (NULL as "null").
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
    bool ErrorLogged() const { return QFileInfo(ErrorLogFileName()).size() > 0; }

    // The offers and channels as the manager loads them.
    void Load(fb::Transaction& tr) {
        TObjectPublishProvider(objects, tr).Load();
        TPublisherProvider(publishers, objects, tr).Load();
    }
    TObjectPublish* Object(qint64 id) const {
        for (int i = 0; i < objects.Count(); ++i)
            if (objects.GetItem(i)->Id == id)
                return objects.GetItem(i);
        return nullptr;
    }

    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    TObjectPublishList objects;
    TPublisherList publishers;
    QStringList boxes;
    QList<QMessageBox::StandardButton> answers;
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};

} // namespace publishtest
