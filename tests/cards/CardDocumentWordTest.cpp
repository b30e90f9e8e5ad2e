// The Word presentation of a card: the style markers, and the .docx file as python-docx reads
// it back.
#include "TestCard.h"

#include "support/TestPictures.h"
#include "support/TestDatabase.h"
#include "support/WithoutLibrary.h"
#include "support/XlsxReadBack.h"

#include "cards/CardDocumentWord.h"
#include "cards/Docx.h"
#include "cards/CardPhoto.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "firebird/DataSet.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Turns runs into a compact string for comparison. Each style is shown as the letters b, i, u, s
// in that fixed order plus the size, then a colon and the text. An unstyled run is its bare text,
// and runs are joined by '|'; for example a bold italic X gives "bi:X".
QString runsText(const std::vector<docx::TRun>& runs) {
    QStringList parts;
    for (const docx::TRun& r : runs) {
        QString style;
        if (r.Style.Bold)
            style += u'b';
        if (r.Style.Italic)
            style += u'i';
        if (r.Style.Underline)
            style += u'u';
        if (r.Style.Strike)
            style += u's';
        if (r.Style.Size)
            style += QString::number(r.Style.Size);
        parts << (style.isEmpty() ? r.Text : style + u':' + r.Text);
    }
    return parts.join(u'|');
}

TEST(CardWordMarkersTest, PairInOrderOfAppearanceAndBecomeStyledRuns) {
    const struct {
        const char* text;
        const char* runs;
    } cases[] = {
        {"\003b\003iX\003i\003b", "bi:X"},
        {"\00315A\00315B", "15:A|B"},
        {"a\003bb\003bc\003bd", "a|b:b|cd"}, // a marker without partner formats nothing
        {"\003uU\003u \003sS\003s", "u:U| |s:S"},
        {"\00312A\00320B\00312C\00320", "12:A|20:BC"}, // the larger size wins where they overlap
        {"x\003zy\0039", "xzy9"},                      // a byte 3 of no marker is dropped
    };
    // An octal escape takes at most three digits, so "\00315A" is byte 3 followed by "15A".
    // fromLatin1 maps each byte to the same code point.
    for (const auto& c : cases)
        EXPECT_EQ(runsText(ParseMarkers(QString::fromLatin1(c.text))), QString::fromLatin1(c.runs)) << c.text;
    // The whole row carries the style: caption, separator and value.
    EXPECT_EQ(MarkStyle("Цена\0011", 12, 1 | 8), QStringLiteral("\00316\003s\003bЦена\0011\003b\003s\00316"));
    EXPECT_EQ(MarkStyle("Цена", 0, 0), QStringLiteral("Цена"));
    // Scales down keeping the aspect ratio. For 1000x700 in 500x400 the factor is min(0.5, 0.571)
    // = 0.5, giving 500x350. A picture already inside the box is not enlarged.
    EXPECT_EQ(FitPictureSize({1000, 700}, 500, 400), QSize(500, 350));
    EXPECT_EQ(FitPictureSize({300, 200}, 500, 400), QSize(300, 200));
}

// Same role as in the PDF tests: it receives the open requests for file URLs, so no Word program
// starts.
class WordFileCatcher : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

using dvtest::SolidJpeg;

class CardDocumentWordTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(dir.path());
        // Every .docx goes into this folder under the temporary directory, named after the record.
        SetCardPresentationFolder(dir.path() + QStringLiteral("/Презентации"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // Only the Word maker is set; the PDF member stays null.
        SetCardDocumentMakers(
            {[](TCardData& data, QWidget* owner) { return std::make_unique<TCardDocumentWord>(data, owner); },
             nullptr});
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        fb::Transaction tr(dm.Database);
        // Two views whose sizes test both fitting branches, 1000x700 shrunk and 300x200 kept. The
        // NPP values 1 and 2 give them a fixed order.
        const QByteArray views[] = {SolidJpeg(1000, 700), SolidJpeg(300, 200)};
        for (int n = 0; n < 2; ++n)
            fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                          {{"ID", 1020000900 + n},
                           {"DATA_CLASS", 3},
                           {"OBJECT_ID", kFlat},
                           {"NPP", n + 1},
                           {"PHOTO_TYPE", 1},
                           {"PHOTO_THUMB", SolidJpeg(67, 47)},
                           {"PHOTO_VIEW", views[n]}});
        // Committed so the card's own transaction sees the photos.
        tr.commit();
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SetMessageBoxAnswerer({});
        SetCardDocumentMakers({});
        SetCardPresentationFolder(QString());
        SetErrorLogFolder(QString());
    }

    // The card of a flat: its texts are literals, its photos those of the flat.
    std::unique_ptr<TTestCardData> card() {
        // NOTE holds the record's own bytes 1 and 3. The document must not read them as a caption
        // separator or a style marker.
        dataSet.setSql(QStringLiteral(
            "SELECT CAST(:ID AS BIGINT) AS ID, CAST('Запись' AS VARCHAR(20)) AS NAME, "
            "CAST('x' || ASCII_CHAR(1) || 'y' || ASCII_CHAR(3) || 'bz' AS VARCHAR(20)) AS NOTE, "
            "CAST('первая' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'вторая' AS VARCHAR(40)) AS TWO_LINES, "
            "CAST(0 AS INTEGER) AS ZERO_INT, 25000 AS PRICE FROM RDB$DATABASE"));
        auto data = std::make_unique<TTestCardData>(nullptr, false, kFlat, DC_FLAT, nullptr, &dataSet);
        TCardData* c = data.get();
        // Captures this for the fixture's transaction, which both photo objects read through.
        data->OnBuildItems = [this, c] {
            c->AddGroup(QStringLiteral("Пустая группа"));
            c->AddField(QStringLiteral("ZERO_INT"), QStringLiteral("Ноль"));
            c->AddGroup(QStringLiteral("Описание"));
            c->AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка"));
            c->SetItemStyle(c->AddField(QStringLiteral("PRICE"), QStringLiteral("Цена")), 0, 12, 1);
            c->SetItemStyle(c->AddField(QStringLiteral("TWO_LINES"), QStringLiteral("Строки")), 1, 0, 0);
            c->AddGroup(QStringLiteral("Фото"));
            // An empty field name with TCardPhotoObject puts all of the flat's photos on one line
            // under "Фотографии".
            c->AddObject(QString(), QStringLiteral("IMG_PHOTO"),
                         std::make_unique<TCardPhotoObject>(nullptr, 1, kFlat, DC_FLAT, &dm.DBTransaction),
                         QStringLiteral("Фотографии"));
            // Its text comes from NAME and sits beside one photo, giving the two-column table with
            // the picture under the name.
            c->AddObject(QStringLiteral("NAME"), QStringLiteral("IMG_CONTACT"),
                         std::make_unique<TCardPhotoWithTextObject>(nullptr, false, 1, 1, kFlat, DC_FLAT,
                                                                    &dm.DBTransaction),
                         QStringLiteral("Клиент"));
        };
        data->Open();
        data->FillItems();
        EXPECT_FALSE(data->Failed);
        return data;
    }

    static constexpr qint64 kFlat = 1020000108;
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    fb::DataSet dataSet{dm.DBTransaction};
    WordFileCatcher catcher;
    QStringList boxes;
};

// The texts of a paragraph's runs joined, with "[b16]" for a bold 16-point run.
QString paragraphText(const QJsonArray& runs) {
    // Pictures are written as "[picture WxH]" from readDocx's size pair, which are points per the
    // test's comment. Text runs show only bold and size. QString::number prints 16.0 as "16", so a
    // bold 16-point run reads "[b16]".
    QString text;
    for (const QJsonValue& v : runs) {
        const QJsonObject r = v.toObject();
        if (r.contains("picture")) {
            const QJsonArray size = r["picture"].toArray();
            text += QStringLiteral("[picture %1x%2]").arg(size[0].toDouble()).arg(size[1].toDouble());
            continue;
        }
        QString style;
        if (r["bold"].toBool())
            style += u'b';
        if (!r["size"].isNull())
            style += QString::number(r["size"].toDouble());
        text += style.isEmpty() ? r["text"].toString()
                                : QStringLiteral("[%1]%2").arg(style, r["text"].toString());
    }
    return text;
}

// One line per block: paragraphs as their text, tables as their column widths and each row's
// cells ("span:paragraph/paragraph").
QStringList outline(const QJsonObject& document) {
    QStringList lines;
    for (const QJsonValue& v : document["body"].toArray()) {
        const QJsonObject block = v.toObject();
        // Any block whose type is not "p" is treated as a table.
        if (block["type"] == "p") {
            lines << "p " + paragraphText(block["runs"].toArray());
            continue;
        }
        QStringList widths;
        for (const QJsonValue& w : block["columns"].toArray())
            widths << QString::number(w.toDouble());
        lines << "table " + widths.join(u',');
        for (const QJsonValue& row : block["rows"].toArray()) {
            QStringList cells;
            for (const QJsonValue& c : row.toArray()) {
                QStringList paragraphs;
                for (const QJsonValue& p : c.toObject()["paragraphs"].toArray())
                    paragraphs << paragraphText(p.toArray());
                // Each cell is written as its span, a colon, and its paragraphs joined by '/', so
                // a merged row reads "2:…".
                cells << QString::number(c.toObject()["span"].toInt()) + u':' + paragraphs.join(u'/');
            }
            lines << "  row " + cells.join(QStringLiteral(" | "));
        }
    }
    return lines;
}

TEST_F(CardDocumentWordTest, WritesTheCardAsADocxThatPythonDocxReadsAndOpensIt) {
    auto data = card();
    // Two builds of the same record. The second must get a " (2)" suffix instead of overwriting
    // the first.
    data->BuildDocument(cdfWord);
    EXPECT_FALSE(data->Failed);
    data->BuildDocument(cdfWord);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // A second presentation of the record never replaces the first.
    const QString base = dir.path() + QStringLiteral("/Презентации/Презентация %1 %2")
                                          .arg(DataClassCaption(DC_FLAT), dm.GetObjectIdText(DC_FLAT, kFlat));
    ASSERT_EQ(catcher.files, (QStringList{base + ".docx", base + " (2).docx"}));
    QString error;
    // readDocx gives an empty object on failure and puts the reason in error.
    const QJsonObject document = dvtest::readDocx(catcher.files[0], &error);
    ASSERT_FALSE(document.isEmpty()) << error.toStdString();
    if (const QString shots = qEnvironmentVariable("DV_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(catcher.files[0], shots + QStringLiteral("/card.docx"));

    // control_bytes false means no control character reached the XML, including the record's bytes
    // 1 and 3.
    EXPECT_FALSE(document["control_bytes"].toBool());
    EXPECT_TRUE(document["parts"].toArray().contains("word/media/image1.jpeg"));
    // The photos fit 500 by 400 pixels, i.e. 375 by 300 points; the one beside the text 150 by
    // 113 pixels. The record's own bytes 1 and 3 make no separator or marker.
    const QStringList expected = {
        "p [b]Тест Запись",
        "p ",
        "p ",
        "p [b]Описание",
        "table 150,317",
        "  row 1:Заметка | 1:xybz",
        "  row 1:[b16]Цена | 1:[b16]25000",
        "  row 2:Строки первая/вторая",
        "p ",
        "p [b]Фото",
        "table 467",
        "  row 1:[picture 375x262.5]  [picture 225x150]  ",
        "p ",
        "table 150,317",
        "  row 2:Запись",
        "  row 2:[picture 112.5x78.75]  ",
        "p ",
    };
    // The numbers follow from fitting plus 0.75 points per pixel: 500x350 px gives 375x262.5 pt,
    // and 300x200 gives 225x150. The photo beside the text fits 150x113: the factor min(0.15,
    // 0.161) = 0.15 gives 150x105 px, which is 112.5x78.75 pt. The two tables' widths both total
    // 467 points.
    EXPECT_EQ(outline(document), expected) << QJsonDocument(document).toJson().toStdString();
    // A group whose only line is zero is left out here too.
    EXPECT_FALSE(outline(document).join(u'\n').contains("Пустая группа"));
}

TEST_F(CardDocumentWordTest, AFolderThatCannotBeMadeShowsTheErrorAndOpensNothing) {
    // A plain file named "file" makes the presentation folder below it impossible to create.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetCardPresentationFolder(blocker.fileName() + QStringLiteral("/Презентации"));
    auto data = card();
    data->BuildDocument(cdfWord);
    EXPECT_TRUE(data->Failed);
    EXPECT_EQ(boxes, QStringList{"Ошибка: Ошибка при создании документа."});
    EXPECT_TRUE(catcher.files.isEmpty());
}

// The zip library is opened by the first document: a system without it gets the card's error.
TEST_F(CardDocumentWordTest, AZipLibraryThatCannotBeLoadedShowsTheErrorAndOpensNothing) {
    // Outside the restricted run, the test reruns itself in a process without the libzip library
    // and only checks that the child passed. The lines below run in that child.
    if (!dvtest::runsWithoutLibrary()) {
        QString output;
        EXPECT_TRUE(dvtest::runCurrentTestWithoutLibrary(DV_LIBZIP_SONAME, &output)) << output.toStdString();
        return;
    }
    auto data = card();
    data->BuildDocument(cdfWord);
    EXPECT_TRUE(data->Failed);
    EXPECT_EQ(boxes, QStringList{"Ошибка: Ошибка при создании документа."});
    EXPECT_TRUE(catcher.files.isEmpty());
    // The folder must hold no partial file.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Презентации")).isEmpty());
    QFile log(dir.path() + QStringLiteral("/Error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The error log names the library that failed to load.
    EXPECT_TRUE(log.readAll().contains(DV_LIBZIP_SONAME));
}

// With no desktop program for .docx the presentation is still made: the user learns where.
TEST_F(CardDocumentWordTest, ADocumentThatNothingOpensIsReportedSavedWithItsPlace) {
    // Without the catcher the test expects the open to fail. The file must still exist and one
    // information box must name it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    auto data = card();
    data->BuildDocument(cdfWord);
    EXPECT_FALSE(data->Failed);
    const QString file = dir.path() + QStringLiteral("/Презентации/Презентация %1 %2.docx")
                                          .arg(DataClassCaption(DC_FLAT), dm.GetObjectIdText(DC_FLAT, kFlat));
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Информация: Документ сохранен в файле\r\n") +
                                    QDir::toNativeSeparators(file)))
        << boxes[0].toStdString();
    QFile log(dir.path() + QStringLiteral("/Error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The failed open is also written to the error log.
    EXPECT_TRUE(log.readAll().contains("No program of the desktop opened"));
}

// Lone surrogates, U+FFFE, U+FFFF and the control U+0007 are dropped. A four-byte UTF-8 sequence,
// which QString holds as a valid surrogate pair, is kept unchanged.
TEST(DocxTest, CharactersThatXmlCannotHoldAreDroppedAndTheRestIsRead) {
    const QString texts[][2] = {
        {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("a") + QChar(0xDC00) + QChar(0xD83D) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("c") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0x7) + QStringLiteral("d"), QStringLiteral("cd")},
        {QString::fromUtf8("дом \xF0\x9F\x8F\xA0 да"), QString::fromUtf8("дом \xF0\x9F\x8F\xA0 да")},
    };
    docx::TDocument document;
    for (const auto& t : texts)
        document.Body.push_back(docx::TParagraph{{docx::TRun{t[0], {}, {}}}});
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("text.docx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(docx::WriteDocx(document));
    file.close();
    QString error;
    const QJsonObject read = dvtest::readDocx(file.fileName(), &error);
    ASSERT_FALSE(read.isEmpty()) << error.toStdString();
    const QJsonArray body = read["body"].toArray();
    // Each input paragraph must survive as one paragraph, even when its text shrinks.
    ASSERT_EQ(body.size(), std::size(texts));
    for (qsizetype i = 0; i < body.size(); ++i)
        EXPECT_EQ(paragraphText(body[i].toObject()["runs"].toArray()), texts[i][1]) << i;
}

} // namespace

#include "CardDocumentWordTest.moc"
