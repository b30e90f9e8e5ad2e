// The demo agency with the records of fixtures/ for the tests of whole card windows: the cards
// opened through the window manager, their documents written as text, the map windows, the
// editors and the message boxes answered by spies.
#pragma once

#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "cards/CardData.h"
#include "cards/CardForm.h"
#include "cards/CardMap.h"
#include "cards/CardOffer.h"
#include "cards/Cards.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace cardtest {

// A document that writes the lines as the Word and PDF writers choose them: a heading once a
// line follows it, no empty line, the document text of a rich line that has one, a mark for
// pictures; one "caption\tvalue" row per line.
struct TextDocument : TCardDocument {
    TCardData& data;
    QString& out;
    TextDocument(TCardData& d, QString& o) : data(d), out(o) {}
    // A group's caption is kept until the next shown line and then written once; a later group
    // replaces one that got no line. A rich line with document text is skipped when that text is
    // empty.
    void Build() override {
        QString group;
        QStringList rows;
        for (int i = 0; i < data.GetCount(); ++i) {
            const TCardItem& item = *data.GetItem(i);
            if (item.IsGroup) {
                group = item.CaptionText();
                continue;
            }
            if (item.IsEmptyLine())
                continue;
            QString value;
            if (item.ItemObject && item.ItemObject->TextInDocument) {
                value = item.ItemObject->GetDocumentText();
                if (value.isEmpty())
                    continue;
            } else if (item.ItemObject) {
                value = QStringLiteral("<рисунки>");
            } else {
                value = item.ValueText();
            }
            if (!group.isEmpty())
                rows << QStringLiteral("== ") + group;
            group.clear();
            rows << item.CaptionText() + u'\t' + value;
        }
        // Always ends with CRLF, so an empty card writes just "\r\n".
        out = rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
};

inline QString goldenPath(const QString& name) {
    return dvtest::sourceRoot() + QStringLiteral("/tests/cards/golden/") + name + QStringLiteral(".txt");
}

// Compares with the golden text of the name; DV_WRITE_GOLDEN=1 writes it anew.
inline void expectGolden(const QString& name, const QString& actual) {
    // With the variable set, the text is written as the new golden file and nothing is compared,
    // so the test passes.
    if (qEnvironmentVariableIntValue("DV_WRITE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(goldenPath(name)).absolutePath());
        QFile out(goldenPath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
        return;
    }
    QFile file(goldenPath(name));
    // A missing file gives a placeholder naming it, so the comparison fails with the path rather
    // than against an empty text.
    const QString expected = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                            : QStringLiteral("<missing %1>").arg(file.fileName());
    EXPECT_EQ(actual, expected) << name.toStdString();
}

class CardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        {
            // The fixture scripts run in their own transaction, which is committed only if the
            // scripts left it active.
            fb::Transaction tr(tdb.db());
            fb::ScriptRunner runner(tr);
            for (const QString& file :
                 fb::scriptFiles({dvtest::sourceRoot() + QStringLiteral("/tests/cards/fixtures")}))
                runner.runFile(file);
            if (tr.isActive())
                tr.commit();
        }
        // The database is opened after the scripts have run. The user id is set before loading
        // user 102 and the agency.
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        CurrentUser().Id = 102;
        ASSERT_TRUE(dm.LoadCurrentUser(102));
        ASSERT_TRUE(dm.LoadAgency());
        references.LoadAll();
        TReferenceList::setInstance(&references);
        TPublicLevelList::setInstance(&levels);
        // A copy of the settings is kept here and written back in TearDown.
        settings = ProgramSettings();
        ProgramSettings().ProgramFolder = dir.path() + u'/';
        // Map pictures are asked of a port where nothing listens unless a test says.
        ProgramSettings().MapStaticUrl = QStringLiteral("http://127.0.0.1:9");
        ProgramSettings().MapGeocoderUrl = QStringLiteral("http://127.0.0.1:9");
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // Factories are cleared and filled again by RegisterCards. Then opening an editor only
        // records "edit class id" and returns no form, and every object may be edited.
        SetFormFactories({});
        RegisterCards();
        TFormFactories factories = FormFactories();
        factories.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64,
                                          qint64 id) -> TEditFormBase* {
            opened << QStringLiteral("edit %1 %2").arg(dc).arg(id);
            return nullptr;
        };
        factories.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        SetFormFactories(factories);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
        // Map windows are not shown; their requests are collected in maps.
        TCardFormEstateObject::SetMapShower([this](const TMapRequest& r) { maps << r; });
        // Both Word and PDF write the same TextDocument text into document, so either format can
        // be compared with a golden file.
        TCardDocumentMakers makers;
        makers.Word = [this](TCardData& data, QWidget*) { return std::make_unique<TextDocument>(data, document); };
        makers.Pdf = [this](TCardData& data, const QString&, QWidget*) {
            return std::make_unique<TextDocument>(data, document);
        };
        SetCardDocumentMakers(makers);
        // The save dialog always answers card.pdf in the temporary folder.
        SetPdfFileDialog([this](QWidget*, const QString&, const QString&, const QString&) {
            return dir.filePath(QStringLiteral("card.pdf"));
        });
    }
    // Forms are deleted before the manager goes. Map loader threads are waited out before their
    // hooks are removed. Each global is then set back.
    void TearDown() override {
        for (TDVForm* f : manager ? manager->Forms() : QList<TDVForm*>())
            delete f;
        manager.reset();
        waitForMapLoaders();
        TCardFormEstateObject::SetMapShower({});
        SetPdfFileDialog({});
        SetCardDocumentMakers({});
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        ProgramSettings() = settings;
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }

    // Polls up to 500 times 10 ms, about five seconds, handling events while loaders run. A last
    // pass delivers what they queued on finishing.
    static void waitForMapLoaders() {
        for (int i = 0; i < 500 && TMapLoaderThread::Running() > 0; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
    }

    template <class Card = TCardForm>
    Card* open(DataClass dc, qint64 id) {
        // Null when the opened form is not of type Card. Processing events lets work queued during
        // opening finish.
        auto* card = dynamic_cast<Card*>(manager->OpenCard(nullptr, dc, id));
        QCoreApplication::processEvents();
        return card;
    }
    // The card opened again after its record changed.
    template <class Card = TCardForm>
    Card* reopen(DataClass dc, qint64 id) {
        // The open window is deleted first, so the next open builds its card again from the
        // changed record.
        if (TDVForm* f = manager->FindForm(TFormManager::CardKind, dc, id))
            delete f;
        waitForMapLoaders();
        return open<Card>(dc, id);
    }
    QString documentText(TCardForm* card, TCardDocumentFormat format) {
        // Cleared first, so a document that was never built cannot pass with an earlier text.
        document.clear();
        EXPECT_TRUE(manager->CreateCardDocument(card, format, card->GetObjectId(), card->GetDataClass()));
        return document;
    }
    void sql(const QString& text) {
        // Each statement runs and commits in a transaction of its own.
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, text);
        q.execute();
        tr.commit();
    }
    qint64 count(const QString& text) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, text);
        q.open();
        // The first column of the first row, or -1 when the query gives no row.
        return q.next() ? q.field(0).asInt64() : -1;
    }
    static QString text(TCardForm* card) { return card->CardData()->GetAllText(); }
    template <class T>
    static T* item(TCardForm* card) {
        TCardData* data = card->CardData();
        for (int i = 0; i < data->GetCount(); ++i)
            if (auto* found = dynamic_cast<T*>(data->GetItem(i)->ItemObject.get()))
                return found;
        return nullptr;
    }

    // dir comes first so the log folder exists before anything logs. references and levels read
    // through dm's transaction, so they are declared after dm.
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    TReferenceList references{dm.DBTransaction};
    TPublicLevelList levels{dm.DBTransaction};
    TProgramSettings settings;
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    QStringList boxes, opened;
    QList<TMapRequest> maps;
    QString document;
    TScopedFormFactories scopedFormFactories;
};

} // namespace cardtest
