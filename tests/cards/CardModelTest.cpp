// The card model over a select of literals on the demo database: which lines show, how
// values read, the texts of the clipboard, and what a double click opens.
#include "TestCard.h"

#include "support/TestDatabase.h"

#include "cards/CardTree.h"
#include "core/base/ErrorLog.h"
#include "core/data/References.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A rich line whose content the test decides.
class TFakeObject : public TCardItemObject {
public:
    // empty sets IsEmpty on Load; fails makes Load throw instead.
    TFakeObject(bool empty, bool fails) : m_empty(empty), m_fails(fails) {}
    // The card catches the throw, logs it and leaves this line out. An IsEmpty line is hidden as
    // well.
    void Load() override {
        if (m_fails)
            throw EInvalidData(QStringLiteral("unreadable line"));
        IsEmpty = m_empty;
    }
    int MeasureHeight(QTreeView*, const QStyleOptionViewItem&, const QModelIndex&) override { return 20; }
    void Paint(QTreeView*, QPainter*, const QRect&, int, const QModelIndex&) override {}

private:
    bool m_empty;
    bool m_fails;
};

// Registered with QDesktopServices::setUrlHandler, so each opened URL lands in the open slot
// instead of an outside program. The slot name must match the "open" string used there, and that
// needs Q_OBJECT and the moc include at the end.
class ModelUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class CardModelTest : public ::testing::Test {
protected:
    // Errors are logged into the temporary folder so a test can read them back. The references are
    // loaded and installed globally for reference lines. Every message box is answered Ok and its
    // text is kept in boxes.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        references.LoadAll();
        TReferenceList::setInstance(&references);
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
    }
    // Undoes each global hook, so later tests do not reach members of this fixture after it is
    // destroyed.
    void TearDown() override {
        TReferenceList::setInstance(nullptr);
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
    }

    // The card over one row of literals, opened and filled with the given lines.
    std::unique_ptr<TTestCardData> card(const std::function<void(TCardData&)>& lines) {
        // One row from RDB$DATABASE, whose columns are literals. Names such as HIDDEN_NOTE, CALC,
        // LINK and NO_SUCH_COLUMN are not columns. WALLS holds two '|'-separated reference ids.
        dataSet.setSql(QStringLiteral(
            "SELECT CAST(:ID AS BIGINT) AS ID, CAST('Запись' AS VARCHAR(20)) AS NAME, "
            "CAST('abc' AS VARCHAR(20)) AS NOTE, CAST(0 AS INTEGER) AS ZERO_INT, 12.50 AS PRICE, "
            "CAST('2008|2010' AS VARCHAR(40)) AS WALLS, CAST(2017 AS INTEGER) AS STATE_ID, "
            "CAST(1 AS SMALLINT) AS FLAG, CAST('agent@example.org' AS VARCHAR(40)) AS MAIL, "
            "CAST('  ' AS VARCHAR(10)) AS BLANK FROM RDB$DATABASE"));
        // The card is for id 42 of DC_FLAT, shown in the fixture's tree and read from its dataset.
        auto data = std::make_unique<TTestCardData>(nullptr, false, 42, DC_FLAT, &tree, &dataSet);
        TCardData* d = data.get();
        // Captures the raw pointer, which stays valid while the returned unique_ptr lives.
        data->OnBuildItems = [d, lines] { lines(*d); };
        // Gives CALC, which is no column, its text; any other name keeps the text the card read.
        data->OnGetFieldText = [](fb::DataSet&, const QString& name, QString& text) {
            if (name == QLatin1String("CALC"))
                text = QStringLiteral("из кода");
        };
        // The dataset is opened before the lines are filled, so FillItems can read values. Failed
        // is checked here only for the open; callers check it after the fill.
        data->Open();
        EXPECT_FALSE(data->Failed);
        data->FillItems();
        return data;
    }

    // Every node in tree order as "  " per level, then both columns.
    QStringList rows(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& indent = {}) {
        QStringList lines;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            // The caption from column 0 and the value from column 1, joined by '|'.
            lines << indent + index.data().toString() + u'|' + model.index(r, 1, parent).data().toString();
            lines << this->rows(model, index, indent + QStringLiteral("  "));
        }
        return lines;
    }

    // Declaration order is construction order: the database, then a transaction on it, then
    // references and dataset on the transaction. Destruction runs in reverse, so nothing outlives
    // what it reads through.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr{tdb.db()};
    TReferenceList references{tr};
    fb::DataSet dataSet{tr};
    QTreeView tree;
    QStringList boxes;
};

// Lines that stay hidden: ZERO_INT (0), BLANK (only spaces), the empty object, HIDDEN_NOTE and
// NO_SUCH_COLUMN. That leaves groups "Пустая" and "Хвост" with no visible line, so neither group
// appears. The first NOTE stands at top level because it comes before any group.
TEST_F(CardModelTest, ShowsTheLinesThatHaveValuesUnderTheirGroups) {
    auto data = card([](TCardData& c) {
        c.AddField(QStringLiteral("NOTE"), QStringLiteral("До групп"));
        c.AddGroup(QStringLiteral("Пустая"));
        c.AddField(QStringLiteral("ZERO_INT"), QStringLiteral("Ноль"));
        // -1 means no line was added; SetItemStyle below takes the index AddField returns.
        EXPECT_EQ(c.AddField(QStringLiteral("HIDDEN_NOTE"), QStringLiteral("Скрытое")), -1);
        c.AddField(QStringLiteral("BLANK"), QStringLiteral("Пробелы"));
        c.AddObject(QStringLiteral("PHOTOS"), QStringLiteral("PHOTOS"), std::make_unique<TFakeObject>(true, false),
                    QStringLiteral("Пустой объект"));
        c.AddGroup(QStringLiteral("Цена"));
        // Prefix "от" and suffix "руб." wrap the number, and 12.50 reads as "12,5".
        c.AddField(QStringLiteral("PRICE"), QStringLiteral("Цена"), {}, QStringLiteral("руб."), QStringLiteral("от"));
        c.AddReference(QStringLiteral("WALLS"), QStringLiteral("Стены"), {}, {}, rfNAME, 3);
        c.AddReference(QStringLiteral("STATE_ID"), QStringLiteral("Состояние"), {}, {}, rfNAME, 5);
        c.AddBoolean(QStringLiteral("FLAG"), QStringLiteral("Флаг"), QStringLiteral("нет"), QStringLiteral("да"));
        c.SetItemStyle(c.AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка")), 1, 0, 1);
        c.AddField(QStringLiteral("CALC"), QStringLiteral("Вычисляемое"));
        // A line that cannot be read is left out, not the card.
        c.AddObject(QStringLiteral("BROKEN"), QStringLiteral("BROKEN"), std::make_unique<TFakeObject>(false, true),
                    QStringLiteral("Сломанное"));
        c.AddField(QStringLiteral("MAIL"), QStringLiteral("Почта"), {}, {}, {}, true);
        c.AddGroup(QStringLiteral("Хвост"));
        c.AddField(QStringLiteral("NO_SUCH_COLUMN"), QStringLiteral("Нет колонки"));
    });
    EXPECT_FALSE(data->Failed);
    // Fatal mode stops at the first broken model rule, including during the reset that BuildTree
    // causes.
    QAbstractItemModelTester tester(data->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    data->BuildTree();
    EXPECT_FALSE(data->Failed);
    // The styled NOTE shows its caption and value together in column 0, with column 1 empty.
    EXPECT_EQ(rows(*data->Model()), (QStringList{
                                        "До групп|abc",
                                        "Цена|",
                                        "  Цена|от 12,5 руб.",
                                        "  Стены|Кирпич, Монолит",
                                        "  Состояние|Хорошее",
                                        "  Флаг|да",
                                        "  Заметка abc|",
                                        "  Вычисляемое|из кода",
                                        "  Почта|agent@example.org",
                                    }));
    // One row per visible node with CRLF endings: caption, tab and value. A group, or the styled
    // line, gives its first column alone.
    EXPECT_EQ(data->GetAllText(), QStringLiteral("До групп\tabc\r\nЦена\r\nЦена\tот 12,5 руб.\r\n"
                                                 "Стены\tКирпич, Монолит\r\nСостояние\tХорошее\r\nФлаг\tда\r\n"
                                                 "Заметка abc\r\nВычисляемое\tиз кода\r\nПочта\tagent@example.org\r\n"));
    // The title joins a fixed word to the NAME column's value "Запись".
    EXPECT_EQ(data->Title, QStringLiteral("Тест Запись"));
    // The broken line is in the log.
    QFile log(ErrorLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("unreadable line"));
}

// A throw from the line builder marks the whole card Failed. The NOTE added before the throw must
// not carry into the next fill.
TEST_F(CardModelTest, FailsOnlyWhenTheLinesCannotBeBuilt) {
    auto data = card([](TCardData& c) {
        c.AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка"));
        throw EInvalidData(QStringLiteral("no lines"));
    });
    EXPECT_TRUE(data->Failed);
    // A second fill starts afresh rather than adding the lines again.
    data->OnBuildItems = [d = data.get()] { d->AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка")); };
    data->Open();
    data->FillItems();
    EXPECT_FALSE(data->Failed);
    // One item, so the NOTE from the failed fill was cleared and not kept alongside the new one.
    EXPECT_EQ(data->GetCount(), 1);
}

// Handlers are set for all five schemes, so a refused file: or javascript: URL would still show up
// in catcher.urls if it were opened.
TEST_F(CardModelTest, DoubleClickOpensOnlyMailAndWebPages) {
    ModelUrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    const struct {
        QString value;
        QString opens; // empty: nothing, with a warning
    } cases[] = {
        {QStringLiteral("agent@example.org"), QStringLiteral("mailto:agent@example.org")},
        {QStringLiteral("example.org"), QStringLiteral("http://example.org")},
        {QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/a")},
        {QStringLiteral("file:///etc/passwd"), {}},
        {QStringLiteral("javascript:x"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        catcher.urls.clear();
        boxes.clear();
        // Each case gets a new card with one LINK line; the last AddField argument true marks it
        // as a link.
        auto data = card([&](TCardData& d) {
            d.AddField(QStringLiteral("LINK"), QStringLiteral("Ссылка"), {}, {}, {}, true);
        });
        data->OnGetFieldText = nullptr;
        // LINK is not a column, so its value is set directly on the item before the tree is built.
        data->GetItem(0)->Value = c.value;
        data->BuildTree();
        // DblClick acts on the tree's current index, so it is set first.
        tree.setCurrentIndex(data->Model()->index(0, 0));
        data->DblClick();
        if (c.opens.isEmpty()) {
            EXPECT_TRUE(catcher.urls.isEmpty());
            EXPECT_EQ(boxes.size(), 1);
        } else {
            ASSERT_EQ(catcher.urls.size(), 1);
            EXPECT_EQ(catcher.urls[0].toString(), c.opens);
            EXPECT_TRUE(boxes.isEmpty());
        }
    }
    // A line that is no link opens nothing; a link's own handler replaces the opening.
    catcher.urls.clear();
    // Receives the tree handed to NOTE's own double-click handler.
    QTreeView* clicked = nullptr;
    auto data = card([&](TCardData& d) {
        d.AddField(QStringLiteral("MAIL"), QStringLiteral("Почта"));
        d.AddField(QStringLiteral("NOTE"), QStringLiteral("Заметка"), [&](QTreeView* t) { clicked = t; }, {}, {}, true);
    });
    data->BuildTree();
    tree.setCurrentIndex(data->Model()->index(0, 0));
    data->DblClick();
    tree.setCurrentIndex(data->Model()->index(1, 0));
    data->DblClick();
    // MAIL here is not marked as a link, and NOTE's handler runs in place of opening, so no URL is
    // caught.
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(clicked, &tree);
    // Removes the handlers so no later test calls into the destroyed catcher.
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace

#include "CardModelTest.moc"
