/*
 * Runs whole imports on a temporary copy of the demo database. SetUp opens the data module, logs
 * in as kIvanov and loads the user's config. It then makes the reference and public-level lists,
 * registers them as the global instances and reloads references. Message boxes are replaced by a
 * recorder that answers from a queue. TearDown clears those globals and settings again. Helpers
 * run SQL, read results back as values or text, write input files and drive a TImporter through
 * the wizard's steps.
 */
#pragma once

// A whole import on a copy of the demo agency, logged in as IVANOV (102), with the reference
// books loaded and the boxes answered.

#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "exchange/import/Importer.h"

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
#include "platform/Win1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace importdb {

using dvtest::demo::kIvanov;
using dvtest::demo::kFlat1;
constexpr qint64 kFlat2 = 1030000109;     // "Кв-2" of PETROVA
constexpr qint64 kOrlov = 1020000102;     // IVANOV's client "Орлов А.В.", "+7 (913) 501-11-11"
constexpr qint64 kSpareFlat = 1020000500; // an own flat that the tests add

class ImportDbTest : public ::testing::Test {
protected:
    // The user is reset and given kIvanov's id before LoadCurrentUser. Both lists are built on
    // dm.DBTransaction and registered before ReloadReferences is called.
    void SetUp() override {
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kIvanov;
        ASSERT_TRUE(dm.LoadCurrentUser(kIvanov));
        ASSERT_TRUE(dm.LoadUserConfig());
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        // Every box is recorded as "caption: text". Queued answers are used in order, and Ok is
        // returned once the queue is empty.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
    }
    // Clearing the instance pointers here comes before the members holding those lists are
    // destroyed. The settings are reset so the next test starts from defaults.
    void TearDown() override {
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        ProgramSettings() = TProgramSettings();
        SetErrorLogFolder(QString());
    }

    // Each script runs in its own transaction, which is committed only if it is still active after
    // the script.
    void Sql(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::ScriptRunner(tr).run(sql);
        if (tr.isActive())
            tr.commit();
    }
    QVariant Scalar(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        // The first field of the first row, or an invalid QVariant when the select returns no
        // rows.
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    // The rows of a select as text, one line per row, values joined by "|" (NULL as "null").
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

    // A Windows-1251 file in the test's folder; lines joined by CR LF.
    QString File(const QString& name, const QStringList& lines) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The last line also ends in CR LF.
        f.write(Win1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }

    // The importer takes the current user's agency, filial and id, an empty key by default, and
    // writes through the update transaction.
    std::unique_ptr<TImporter> MakeImporter(const QString& file, int mode, DataClass kind = DC_FLAT,
                                            const QString& key = QString()) {
        auto importer =
            std::make_unique<TImporter>(file, TProgramSettings::MultiListingCaption, CurrentUser().AgencyId,
                                        CurrentUser().FilialId, CurrentUser().Id, key, mode, kind);
        importer->Transaction = &dm.DBUpdateTransaction;
        return importer;
    }
    // The whole run as the wizard drives it, up to the report.
    std::unique_ptr<TImporter> Import(const QString& file, int mode, DataClass kind = DC_FLAT,
                                      const QString& key = QString()) {
        auto importer = MakeImporter(file, mode, kind, key);
        importer->CheckFile();
        EXPECT_FALSE(importer->WrongKind());
        EXPECT_EQ(importer->Columns().MissingColumns, QString());
        importer->BuildItems();
        importer->CollectNotOwnObjects();
        importer->Save();
        importer->ShowResults();
        return importer;
    }

    // An own flat of IVANOV besides "Кв-1".
    void AddOwnFlat(qint64 id, const QString& code, const QString& importingId = {},
                    const QString& token = {}, int toAgent = 0) {
        // Inserts an actively-for-sale flat of IVANOV in agency 1, filial 0. An empty importingId
        // or token is stored as an empty string, not NULL, since both are quoted into the
        // statement.
        Sql(QStringLiteral(
                "INSERT INTO FLAT (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, TO_AGENT_ID, IMPORTING_ID, "
                "IMPORT_TOKEN, ACTIVE_SALE) VALUES (%1, '%2', 1, 0, %3, %4, '%5', '%6', 1);")
                .arg(id)
                .arg(code)
                .arg(kIvanov)
                .arg(toAgent)
                .arg(importingId, token));
    }

    // Holds the error log and the test's input files.
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QStringList boxes;
    // Answers given to message boxes in turn; an empty list means every box gets Ok.
    QList<QMessageBox::StandardButton> answers;
};

} // namespace importdb
