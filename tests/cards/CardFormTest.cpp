// The card window as the window manager opens it, its documents and the factory's table.
#include "TestCard.h"

#include "support/TestDatabase.h"

#include "cards/CardPhoto.h"
#include "cards/CardTree.h"
#include "cards/Cards.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A photo line with no database work: Load does nothing, the height is a fixed 40, and nothing is
// painted. The transaction passed is null.
class TFakePhotos : public TCardPhotoObject {
public:
    TFakePhotos() : TCardPhotoObject(nullptr, 2, 1, DC_FLAT, nullptr) {}
    void Load() override {}
    int MeasureHeight(QTreeView*, const QStyleOptionViewItem&, const QModelIndex&) override { return 40; }
    void Paint(QTreeView*, QPainter*, const QRect&, int, const QModelIndex&) override {}
};

// What the document makers were asked.
struct FakeDocument : TCardDocument {
    // Called by Build, so each test decides what "writing" the document records.
    std::function<void()> build;
    void Build() override { build(); }
};

class CardFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        CurrentUser().Id = 102;
        CurrentUser().AgencyId = 1;
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // Starts from an empty factory table, so only RegisterCards and the test cards registered
        // below are known.
        SetFormFactories({});
        RegisterCards();
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
        RegisterTestCard(DC_FLAT);
        RegisterTestCard(DC_OWN_FLAT);
        // Each test card gets a group, the NAME field and the fake photo line, three lines in all.
        TTestCardForm::Lines = [](TTestCardForm& card) {
            TCardData& c = *card.CardData();
            c.AddGroup(QStringLiteral("Запись"));
            c.AddField(QStringLiteral("NAME"), QStringLiteral("Название"));
            c.AddObject(QStringLiteral("PHOTOS"), QStringLiteral("PHOTOS"), std::make_unique<TFakePhotos>(),
                        QStringLiteral("Фото"));
        };
        // ForPdfMade records, for each test card made, whether it was made for a PDF.
        TTestCardForm::ForPdfMade.clear();
    }
    void TearDown() override {
        // Forms the manager still holds are deleted before the manager is reset.
        for (TDVForm* f : manager->Forms())
            delete f;
        manager.reset();
        UnregisterTestCard(DC_FLAT);
        UnregisterTestCard(DC_OWN_FLAT);
        TTestCardForm::Lines = nullptr;
        // CaptionFails is reset here so a failing test cannot leave it set for the next one.
        TTestCardForm::CaptionFails = false;
        SetCardDocumentMakers({});
        SetPdfFileDialog({});
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }

    TTestCardForm* openCard(DataClass dataClass, qint64 id) {
        // dynamic_cast gives null when nothing opened or the form is not a test card.
        // processEvents lets queued showing and filling finish before the checks.
        auto* card = dynamic_cast<TTestCardForm*>(manager->OpenCard(nullptr, dataClass, id));
        QCoreApplication::processEvents();
        return card;
    }
    QString errorLog() {
        QFile f(ErrorLogFileName());
        // Gives an empty string when no log file exists yet.
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    QStringList boxes;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(CardFormTest, TheTableMapsEveryCardClassAndNothingElse) {
    // Classes absent from the table give null from FindRow and raise an exception naming the class
    // from CreateCardForm.
    for (int dataClass : {12, 0, 30, 31}) {
        SCOPED_TRACE(dataClass);
        EXPECT_EQ(TCardFormFactory::FindRow(dataClass), nullptr);
        try {
            TCardFormFactory::CreateCardForm(dataClass, 1);
            ADD_FAILURE() << "no exception";
        } catch (const ECardFormFactoryException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not found CardForm for DataClass=%1").arg(dataClass));
        }
    }
    for (int dataClass = 21; dataClass <= 29; ++dataClass)
        EXPECT_STREQ(TCardFormFactory::FindRow(dataClass)->FormClass, "TfmCardOwn") << dataClass;
    EXPECT_STREQ(TCardFormFactory::FindRow(3)->FormClass, "TfmCardFlat");
    EXPECT_STREQ(TCardFormFactory::FindRow(13)->CardDataClass, "TCardDataCompany");
    // A class of the table whose card is not registered raises as an unknown one does.
    UnregisterTestCard(DC_OWN_FLAT);
    EXPECT_THROW(TCardFormFactory::CreateCardForm(DC_OWN_FLAT, 1), ECardFormFactoryException);
    RegisterTestCard(DC_OWN_FLAT);
    // Through the window manager: logged, nothing opens, nothing is shown.
    EXPECT_EQ(manager->OpenCard(nullptr, 12, 1), nullptr);
    EXPECT_FALSE(manager->CreateCardDocument(&main, cdfPdf, 1, 12));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Not found CardForm for DataClass=12")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(CardFormTest, OpensFilledWithItsCaptionAndCopiesItsText) {
    TTestCardForm* card = openCard(DC_FLAT, 7);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->DocumentMode());
    EXPECT_EQ(TTestCardForm::ForPdfMade, QList<bool>{false});
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Тест Запись"));
    EXPECT_EQ(card->GetObjectId(), 7);
    EXPECT_EQ(manager->OpenCard(nullptr, DC_FLAT, 7), card); // one card per record
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    QAction* copy = nullptr;
    for (QAction* a : card->Toolbar()->actions())
        if (a->text() == QStringLiteral("Скопировать в буфер"))
            copy = a;
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    // The text lists the group line, then caption TAB value, then the photo line's caption alone,
    // each ended by CRLF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Запись\r\nНазвание\tЗапись\r\nФото\r\n"));

    // The photo line offers its pictures, a plain line does not.
    QTreeView* tree = card->Tree();
    const QModelIndex group = card->CardData()->Model()->index(0, 0);
    const struct {
        int row;
        bool offersSave;
    } lines[] = {{0, false}, {1, true}, {0, false}};
    for (const auto& line : lines) {
        const QModelIndex index = card->CardData()->Model()->index(line.row, 1, group);
        // The signal is emitted directly at the centre of the line's rectangle instead of with a
        // real right-click.
        emit tree->customContextMenuRequested(tree->visualRect(index).center());
        EXPECT_EQ(card->SavePhotosItem()->isVisible(), line.offersSave) << line.row;
        // The popup is closed so the next request starts from a closed menu.
        card->PopupMenu()->close();
    }
    tree->setCurrentIndex(card->CardData()->Model()->index(0, 0, group));
    card->CopyValueToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Запись"));
}

TEST_F(CardFormTest, DocumentsAreWrittenByHiddenCardsThatAreFreedAfterwards) {
    TTestCardForm* card = openCard(DC_OWN_FLAT, 5);
    ASSERT_NE(card, nullptr);
    const QString cardText = card->CardData()->GetAllText();
    QStringList written;
    TCardDocumentMakers makers;
    makers.Word = [&](TCardData& data, QWidget* owner) {
        auto doc = std::make_unique<FakeDocument>();
        // owner is the visible card, while data belongs to the hidden card writing the document.
        // The count 3 covers the group, the name and the photo lines.
        doc->build = [&written, &data, owner, card, d = doc.get()] {
            EXPECT_EQ(owner, card);
            EXPECT_TRUE(d->TitleInDocument);
            written << QStringLiteral("Word ") + data.Title + u' ' + QString::number(data.GetCount());
        };
        return doc;
    };
    makers.Pdf = [&](TCardData& data, const QString& file, QWidget*) {
        auto doc = std::make_unique<FakeDocument>();
        doc->build = [&written, &data, file] { written << QStringLiteral("Pdf ") + data.Title + u' ' + file; };
        return doc;
    };
    SetCardDocumentMakers(makers);
    QString proposed;
    SetPdfFileDialog([&](QWidget*, const QString&, const QString& filter, const QString& name) {
        EXPECT_EQ(filter, QStringLiteral("PDF файл (*.pdf)"));
        proposed = name;
        return QStringLiteral("/tmp/card.pdf");
    });
    TTestCardForm::ForPdfMade.clear();
    EXPECT_TRUE(manager->CreateCardDocument(card, cdfWord, 5, DC_OWN_FLAT));
    EXPECT_TRUE(manager->CreateCardDocument(card, cdfPdf, 5, DC_OWN_FLAT));
    EXPECT_EQ(written, (QStringList{"Word Тест Запись 3", "Pdf Тест Запись /tmp/card.pdf"}));
    // The dialog proposes "Презентация <class caption> <id>.pdf".
    EXPECT_EQ(proposed, QStringLiteral("Презентация %1 5.pdf").arg(DataClassCaption(DC_OWN_FLAT)));
    // The Word document was written by a card not made for PDF, and the PDF by one that was.
    EXPECT_EQ(TTestCardForm::ForPdfMade, (QList<bool>{false, true}));
    // The hidden cards are already freed, so only the visible card is alive.
    EXPECT_EQ(TTestCardForm::Alive, 1);

    // A writer's own failure is told in its words; any other failure with the generic box.
    makers.Word = [](TCardData&, QWidget*) -> std::unique_ptr<TCardDocument> {
        throw ECardDocumentException(QStringLiteral("Ошибка при создании документа."),
                                     std::make_exception_ptr(EInvalidData(QStringLiteral("disk full"))));
    };
    SetCardDocumentMakers(makers);
    EXPECT_FALSE(manager->CreateCardDocument(card, cdfWord, 5, DC_OWN_FLAT));
    EXPECT_EQ(boxes, QStringList{"Ошибка: Ошибка при создании документа."});
    EXPECT_TRUE(errorLog().contains(QStringLiteral("disk full")));
    boxes.clear();
    // A card whose lines cannot be built writes nothing, says so, and is freed all the same.
    TTestCardForm::Lines = [](TTestCardForm&) { throw EInvalidData(QStringLiteral("no lines")); };
    EXPECT_FALSE(manager->CreateCardDocument(card, cdfPdf, 5, DC_OWN_FLAT));
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    // The hidden card that failed is freed as well.
    EXPECT_EQ(TTestCardForm::Alive, 1);
    boxes.clear();
    TTestCardForm::CaptionFails = true;
    EXPECT_FALSE(manager->CreateCardDocument(card, cdfWord, 5, DC_OWN_FLAT));
    TTestCardForm::CaptionFails = false;
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    EXPECT_EQ(TTestCardForm::Alive, 1);
    // The card on the screen is as it was.
    EXPECT_TRUE(card->isVisible());
    // Neither its text nor its title has been touched by the failed hidden builds.
    EXPECT_EQ(card->CardData()->GetAllText(), cardText);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Тест Запись"));
}

TEST_F(CardFormTest, CancelledPdfDialogWritesAndShowsNothing) {
    TTestCardForm* card = openCard(DC_FLAT, 9);
    ASSERT_NE(card, nullptr);
    bool made = false;
    TCardDocumentMakers makers;
    makers.Pdf = [&](TCardData&, const QString&, QWidget*) -> std::unique_ptr<TCardDocument> {
        made = true;
        return nullptr;
    };
    SetCardDocumentMakers(makers);
    int asked = 0;
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) {
        ++asked;
        // An empty path means the user cancelled.
        return QString();
    });
    QAction* pdf = nullptr;
    // The PDF command sits in the menu of one of the toolbar actions.
    for (QAction* a : card->Toolbar()->actions())
        if (a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->text() == QStringLiteral("в Pdf"))
                    pdf = item;
    ASSERT_NE(pdf, nullptr);
    pdf->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(made);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // The model of a document is the one that saw the cancel.
    TCardForm* hidden = TCardFormFactory::NewCardForm(DC_FLAT, true, card, 9);
    EXPECT_TRUE(hidden->BuildDocument(cdfPdf));
    EXPECT_FALSE(hidden->CardData()->Failed);
    // The caller owns the form created by NewCardForm.
    delete hidden;
}

} // namespace
