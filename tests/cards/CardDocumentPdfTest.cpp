// The PDF presentation of a card: its page text, and the file as poppler reads it back.
#include "TestCard.h"

#include "support/TestDatabase.h"

#include "cards/CardDocumentPdf.h"
#include "cards/CardPhoto.h"
#include "core/base/ErrorLog.h"
#include "core/data/ProgramSettings.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's handler of file URLs. SetUp registers it, so a request to open the
// written PDF adds the path to files and starts no program.
class PdfFileCatcher : public QObject {
    Q_OBJECT
public:
    // Local paths in the order they were asked for. Each request adds one entry and repeats are
    // kept, so two builds of the same file give that path twice.
    QStringList files;
public slots:
    // This must be a slot, because QDesktopServices::setUrlHandler calls it by the name "open".
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

// Runs a poppler tool and returns its standard output decoded as UTF-8; standard error is not
// read. A run that takes longer than 60 seconds only records a test failure with the program's
// name, and whatever output exists is still returned.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CardDocumentPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The check for a leftover Temp folder under dir relies on the program folder being this
        // temporary directory. The folder is given with a trailing slash.
        ProgramSettings().ProgramFolder = dir.path() + u'/';
        SetErrorLogFolder(dir.path());
        // Lets the fixture's catcher receive the open requests for file URLs.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        // Each message box is recorded as "caption: text" and answered Ok. No dialog waits for a
        // user, and the tests can compare the exact wording.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // Only the PDF maker is set. The first member, used for Word in the other fixture, is left
        // null.
        SetCardDocumentMakers({nullptr, [](TCardData& data, const QString& file, QWidget* owner) {
                                   return std::make_unique<TCardDocumentPdf>(data, file, owner);
                               }});
    }
    // Undoes every global hook SetUp installed, and also the PDF file dialog that the tests
    // install. The settings go back to a default-constructed object, so no later test inherits the
    // temporary program folder.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SetMessageBoxAnswerer({});
        SetCardDocumentMakers({});
        SetPdfFileDialog({});
        SetErrorLogFolder(QString());
        ProgramSettings() = TProgramSettings();
    }

    // A card of literals, opened and filled with the lines.
    std::unique_ptr<TTestCardData> card(const std::function<void(TCardData&)>& lines) {
        // Builds one row of literals from Firebird's single-row RDB$DATABASE table. NOTE needs
        // HTML escaping. TWO_LINES, LF_LINES and CR_LINES end their lines with CRLF, LF alone and
        // CR alone. ZERO_INT is zero and PRICE is a plain number.
        dataSet.setSql(QStringLiteral(
            "SELECT CAST(:ID AS BIGINT) AS ID, CAST('Запись' AS VARCHAR(20)) AS NAME, "
            "CAST('A < B & C' AS VARCHAR(20)) AS NOTE, CAST('первая' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
            "'вторая' AS VARCHAR(40)) AS TWO_LINES, "
            "CAST('лф1' || ASCII_CHAR(10) || 'лф2' AS VARCHAR(40)) AS LF_LINES, "
            "CAST('кр1' || ASCII_CHAR(13) || 'кр2' AS VARCHAR(40)) AS CR_LINES, CAST(0 AS INTEGER) AS ZERO_INT, 25000 AS PRICE FROM RDB$DATABASE"));
        auto data = std::make_unique<TTestCardData>(nullptr, true, 42, DC_FLAT, nullptr, &dataSet);
        TCardData* d = data.get();
        // The lambda keeps a raw pointer to the card, which stays valid while the returned
        // unique_ptr owns it. lines is copied in, so a temporary function object can be passed.
        data->OnBuildItems = [d, lines] { lines(*d); };
        data->Open();
        data->FillItems();
        // A failed fill is recorded but the card is still returned, so the calling test goes on
        // and shows what was produced.
        EXPECT_FALSE(data->Failed);
        return data;
    }
    // The first group holds only ZERO_INT. The page test expects its caption to be absent, so a
    // group whose one value is zero is not written.
    static void someLines(TCardData& c) {
        c.AddGroup(QStringLiteral("Пустая группа"));
        c.AddField(QStringLiteral("ZERO_INT"), QStringLiteral("Ноль"));
        c.AddGroup(QStringLiteral("Описание"));
        c.AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка"));
        // PRICE gets size 12 and style 1. HtmlStyle turns these into a 16-point bold font on both
        // the caption and the value.
        c.SetItemStyle(c.AddField(QStringLiteral("PRICE"), QStringLiteral("Цена")), 0, 12, 1);
        // The first argument 1 makes the row a single two-column cell, with caption and value
        // joined by a space: "Строки первая<br>вторая".
        c.SetItemStyle(c.AddField(QStringLiteral("TWO_LINES"), QStringLiteral("Строки")), 1, 0, 0);
    }

    QTemporaryDir dir;
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    fb::DataSet dataSet{tr};
    PdfFileCatcher catcher;
    QStringList boxes;
};

// In the table, style bit 1 is bold, 2 italic, 4 underline and 8 strike. With 3 the italic tag
// wraps the bold one, and with 12 strike wraps underline. Size 12 becomes a 16pt font span and
// size 0 adds no font tag. Empty text gives an empty string whatever the style.
TEST_F(CardDocumentPdfTest, StylesAndCellsOfTheRows) {
    const struct {
        QString text;
        int size;
        int style;
        QString html;
    } styles[] = {
        {"text", 12, 1, "<font style=\"font-size: 16pt;\"><b>text</b></font>"},
        {"text", 0, 3, "<i><b>text</b></i>"},
        {"text", 0, 12, "<s><u>text</u></s>"},
        {"text", 0, 0, "text"},
        {"", 12, 1, ""},
    };
    for (const auto& s : styles)
        EXPECT_EQ(TCardDocumentPdf::HtmlStyle(s.text, s.size, s.style), s.html) << s.size << " " << s.style;
    // A caption with a value gives a 33% and a 67% cell, and the CRLF in the value becomes <br>.
    // An empty caption gives one 100% cell spanning both columns.
    EXPECT_EQ(TCardDocumentPdf::MakeCells("Цена", "a\r\nb"), "<td width=33%>Цена</td><td width=67%>a<br>b</td>");
    EXPECT_EQ(TCardDocumentPdf::MakeCells("", "a"), "<td width=100% colspan=2>a</td>");
}

TEST_F(CardDocumentPdfTest, ThePageHoldsTheGroupsThatHaveLinesWithTheirTextsEscaped) {
    auto data = card(someLines);
    // The HTML is asked for directly, so the empty file name and null owner are never used to
    // write or show anything.
    TCardDocumentPdf pdf(*data, QString(), nullptr);
    const QString html = pdf.MakeHtml(dir.path());
    // The page uses CRLF line ends, and the card title appears both as the title and as the h1
    // heading.
    EXPECT_TRUE(html.startsWith("<html>\r\n<head>\r\n<title>Тест Запись</title>")) << html.toStdString();
    EXPECT_TRUE(html.contains("\r\n<h1>Тест Запись</h1>\r\n"));
    EXPECT_FALSE(html.contains("Пустая группа"));
    // This one block checks the escaping of < and &, the style applied to both cells of the price
    // row, and the merged single-cell row, all in their order.
    EXPECT_TRUE(html.contains(
        "\r\n<h2>Описание</h2>\r\n<table width=100%>\r\n"
        "<tr><td width=33%>Заметка</td><td width=67%>A &lt; B &amp; C</td></tr>\r\n"
        "<tr><td width=33%><font style=\"font-size: 16pt;\"><b>Цена</b></font></td>"
        "<td width=67%><font style=\"font-size: 16pt;\"><b>25000</b></font></td></tr>\r\n"
        "<tr><td width=100% colspan=2>Строки первая<br>вторая</td></tr>\r\n</table>"))
        << html.toStdString();
}

TEST_F(CardDocumentPdfTest, WritesAnA5PdfAThatPopplerReadsAndOpensIt) {
    // Sixty extra NOTE rows push the content past one A5 page, which the page count below checks.
    auto data = card([](TCardData& c) {
        someLines(c);
        c.AddGroup(QStringLiteral("Много строк"));
        for (int i = 1; i <= 60; ++i)
            c.AddField(QStringLiteral("NOTE"), QStringLiteral("Строка %1").arg(i));
    });
    const QString file = dir.path() + QStringLiteral("/Презентация.pdf");
    // The dialog is replaced by a function that returns the fixed target, so no window appears.
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) { return file; });
    // Building twice to the same path overwrites it without asking. No box is expected, and the
    // catcher gets one open request per build.
    for (int attempt = 0; attempt < 2; ++attempt) {
        data->BuildDocument(cdfPdf);
        EXPECT_FALSE(data->Failed);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(catcher.files, (QStringList{file, file}));
    // No working folder is left behind.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Optional copy for manual inspection. QFile::copy does not overwrite an existing target.
    if (const QString shots = qEnvironmentVariable("DV_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(file, shots + QStringLiteral("/card.pdf"));
    const QString info = run("pdfinfo", {file});
    // A5 is about 420 by 595 points. The pattern accepts 419.x or 420 for the width and an
    // optional fraction on the height.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+4(19\\.\\d+|20) x 595(\\.\\d+)? pts \\(A5\\)"))) << info.toStdString();
    // When "Pages:" is not found, the capture is empty and toInt gives 0, so the check below
    // fails.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    EXPECT_GE(pages, 2) << info.toStdString();
    // pdfinfo -meta prints the XMP metadata. pdfaid:part 1 may appear as an element or as an
    // attribute, and both forms mark PDF/A-1.
    EXPECT_TRUE(run("pdfinfo", {"-meta", file}).contains(QRegularExpression("pdfaid:part(>|=\")1")));
    const QString text = run("pdftotext", {"-layout", file, "-"});
    // poppler does not always see the narrow blanks of Qt's PDF text: compared without blanks.
    const QString flat = QString(text).remove(QRegularExpression("\\s"));
    // The escaped entities of the HTML come back as the plain characters in "A<B&C".
    for (const char* expected : {"ТестЗапись", "Описание", "Заметка", "A<B&C", "Цена", "25000", "Строка60"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Пустая группа"));
    // The bold 12-point line is written larger than a plain one.
    const QString boxes = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", file, "-"});
    // Gives the height of the first word whose text is exactly word, as yMax minus yMin. For yMin
    // 100 and yMax 116 it returns 16. A word that is not found gives 0.
    auto height = [&](const QString& word) {
        const QRegularExpressionMatch m =
            QRegularExpression("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">" + word + "<").match(boxes);
        return m.captured(2).toDouble() - m.captured(1).toDouble();
    };
    // The factor 1.2 leaves room for rounding in the boxes while still telling 16 points from the
    // plain size.
    EXPECT_GT(height("25000"), height("Заметка") * 1.2) << boxes.toStdString();
    // No page numbers: no line holds a number alone.
    EXPECT_FALSE(text.contains(QRegularExpression("^\\s*\\d+\\s*$", QRegularExpression::MultilineOption)))
        << text.toStdString();
}

// The memo editors save LF alone; pasted or imported texts may carry CR alone.
TEST_F(CardDocumentPdfTest, EveryKindOfLineEndBreaksTheLineInThePdf) {
    auto data = card([this](TCardData& c) {
        c.AddGroup(QStringLiteral("Описание"));
        c.AddField(QStringLiteral("TWO_LINES"), QStringLiteral("CRLF"));
        c.AddField(QStringLiteral("LF_LINES"), QStringLiteral("LF"));
        c.AddField(QStringLiteral("CR_LINES"), QStringLiteral("CR"));
        // A photo object with text whose text field is LF_LINES. Its copy of "лф1/лф2" must be
        // split across lines too, which the checks at the end look for.
        c.AddObject(QStringLiteral("LF_LINES"), QStringLiteral("LF_LINES"),
                    std::make_unique<TCardPhotoWithTextObject>(nullptr, true, 1, 1, 42, DC_FLAT, &tr), QString());
    });
    const QString file = dir.path() + QStringLiteral("/Строки.pdf");
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) { return file; });
    data->BuildDocument(cdfPdf);
    ASSERT_FALSE(data->Failed);
    // Without -layout each text line of the page becomes one element of the list.
    const QStringList lines = run("pdftotext", {file, "-"}).split(u'\n');
    // Returns the first line at or after from whose text, with all whitespace removed, is exactly
    // word; otherwise -1. The exact match proves the value stands alone on its line.
    auto lineOf = [&](const QString& word, int from = 0) {
        for (int i = from; i < lines.size(); ++i)
            if (QString(lines[i]).remove(QRegularExpression("\\s")) == word)
                return i;
        return -1;
    };
    // For each line-end kind, the second half must be the very next line after the first. The
    // search for it starts at the first half's line.
    for (const auto& [first, second] : {std::pair{"первая", "вторая"}, {"лф1", "лф2"}, {"кр1", "кр2"}}) {
        const int at = lineOf(QString::fromUtf8(first));
        EXPECT_GE(at, 0) << first << "\n" << lines.join(u'\n').toStdString();
        EXPECT_EQ(lineOf(QString::fromUtf8(second), at), at + 1) << second << "\n" << lines.join(u'\n').toStdString();
    }
    // The text line of the photos, alone on its own lines too.
    const int lf = lineOf(QStringLiteral("лф1"));
    // A second "лф1", after the field's own one, comes from the photo object's text line.
    EXPECT_GE(lineOf(QStringLiteral("лф1"), lf + 1), 0) << lines.join(u'\n').toStdString();
    // Its "лф2" must come after that second "лф1".
    EXPECT_GE(lineOf(QStringLiteral("лф2"), lineOf(QStringLiteral("лф1"), lf + 1)), 0);
}

// With the catcher removed, the test expects the open request to fail and the one information box
// to name the saved file.
TEST_F(CardDocumentPdfTest, APdfThatNothingOpensIsReportedSavedWithItsPlace) {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    auto data = card(someLines);
    const QString file = dir.path() + QStringLiteral("/Презентация.pdf");
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) { return file; });
    data->BuildDocument(cdfPdf);
    EXPECT_FALSE(data->Failed);
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(boxes.size(), 1);
    // The message and the path are separated by CRLF, and the path uses the platform's separators.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Информация: Презентация сохранена в файле\r\n") +
                                    QDir::toNativeSeparators(file)))
        << boxes[0].toStdString();
}

TEST_F(CardDocumentPdfTest, ATargetThatCannotBeWrittenShowsTheErrorAndOpensNothing) {
    auto data = card(someLines);
    // The dialog answers with the temporary directory itself, a path that cannot be written as a
    // file.
    SetPdfFileDialog([&](QWidget*, const QString&, const QString&, const QString&) { return dir.path(); });
    data->BuildDocument(cdfPdf);
    EXPECT_TRUE(data->Failed);
    // The failure shows only the generic error box, and no open request follows.
    EXPECT_EQ(boxes, QStringList{"Ошибка: Ошибка при создании документа."});
    EXPECT_TRUE(catcher.files.isEmpty());
}

} // namespace

#include "CardDocumentPdfTest.moc"
