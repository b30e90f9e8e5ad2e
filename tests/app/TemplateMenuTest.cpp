// The export by template as a user reaches it: "Данные" → "Экспорт в газету" → "Все данные по
// шаблону" → the demo template, with the workbook read back.
#include "DemoProgram.h"

#include "core/data/PublicLevels.h"
#include "core/ui/MainServices.h"
#include "exchange/excel/ExcelApp.h"
#include "sync/publish/PublishWindows.h"
#include "support/XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QTreeView>

namespace {

class TemplateMenuTest : public DemoProgramTest {
protected:
    void TearDown() override {
        SetExcelEnvironment({});
        DemoProgramTest::TearDown();
    }
    // Workbooks go to a folder of the test's; the ones opened are recorded.
    void catchWorkbooks() {
        TExcelEnvironment e;
        e.Folder = out.path();
        e.Opener = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        SetExcelEnvironment(e);
    }
    // The rows of the first sheet of the template's workbook, run from the menu, each as the
    // texts of its columns A to G joined by " | "; empty rows are left out.
    QStringList exportedRows() {
        catchWorkbooks();
        opened.clear();
        window->miPrintExcelTemplate->actions().value(0)->trigger();
        EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
        if (opened.size() != 1)
            return {QStringLiteral("no workbook")};
        const QJsonObject book = dvtest::readXlsx(opened.first());
        const QJsonObject cells = book[QStringLiteral("sheets")].toArray()[0][QStringLiteral("cells")].toObject();
        QStringList rows;
        for (int row = 1; row <= 20; ++row) {
            QStringList texts;
            for (char column = 'A'; column <= 'G'; ++column)
                texts << cells[QStringLiteral("%1%2").arg(QLatin1Char(column)).arg(row)][QStringLiteral("value")]
                             .toString()
                             .trimmed();
            if (!texts.join(QString()).isEmpty())
                rows << texts.join(QStringLiteral(" | "));
        }
        return rows;
    }
    // The codes in column A of the first sheet.
    QStringList exportedCodes() {
        QStringList codes;
        for (const QString& row : exportedRows())
            if (row.startsWith(QStringLiteral("Кв-")))
                codes << row.section(QStringLiteral(" | "), 0, 0);
        return codes;
    }
    // The exported row of the flat with that code.
    static std::string rowOf(const QStringList& rows, const QString& code) {
        for (const QString& row : rows)
            if (row.startsWith(code + QStringLiteral(" | ")))
                return row.toStdString();
        return "no row of " + code.toStdString();
    }
    // The submenu of the menu's item with that caption.
    static QMenu* submenu(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                return a->menu();
        return nullptr;
    }

    QTemporaryDir out;
    QStringList opened;
};

TEST_F(TemplateMenuTest, TheSubmenuListsTheDemoTemplateAndWritesItsWorkbook) {
    catchWorkbooks();
    start("ADMIN", "admin");

    QMenu* newspaper = submenu(window->acData->menu(), QStringLiteral("Экспорт в газету"));
    ASSERT_NE(newspaper, nullptr);
    QMenu* templates = submenu(newspaper, QStringLiteral("Все данные по шаблону"));
    ASSERT_EQ(templates, window->miPrintExcelTemplate);
    ASSERT_EQ(templates->actions().size(), 1);
    EXPECT_EQ(templates->actions()[0]->text(), QStringLiteral("Газета"));
    templates->actions()[0]->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
    EXPECT_EQ(errorLog(), QString());
    ASSERT_EQ(opened.size(), 1);

    QString error;
    const QJsonObject book = dvtest::readXlsx(opened.first(), &error);
    ASSERT_FALSE(book.isEmpty()) << error.toStdString();
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    QStringList names;
    for (const QJsonValue& s : sheets)
        names << s[QStringLiteral("name")].toString();
    EXPECT_EQ(names, (QStringList{"Квартиры", "Коммерческая", "Дома", "Гаражи", "Участки"}));

    const QJsonObject cells = sheets[0][QStringLiteral("cells")].toObject();
    const auto value = [&](const char* cell) {
        return cells[QLatin1String(cell)][QStringLiteral("value")].toString();
    };
    const QStringList header{value("A1"), value("B1"), value("C1"), value("D1"),
                             value("E1"), value("F1"), value("G1"), value("H1")};
    EXPECT_EQ(header, (QStringList{"Код", "Адрес", "Цена", "Срочно", "Сделка", "Примечание", "Телефон", ""}));
    // The heading, the sales of the agency (the archived flat left out), the rents.
    EXPECT_EQ(value("A2"), QStringLiteral("Квартиры в Приреченске"));
    EXPECT_EQ(value("A3"), QStringLiteral("Продажа"));
    EXPECT_EQ(value("A4"), QStringLiteral("Кв-1"));
    EXPECT_EQ(value("B4"), QStringLiteral("Ленина ул., вход со двора, Центральный р-н"));
    EXPECT_TRUE(value("C4").endsWith(QStringLiteral(" руб."))) << value("C4").toStdString();
    EXPECT_EQ(value("F4"), QStringLiteral("Демо: квартира, продажа"));
    EXPECT_EQ(value("G4"), QStringLiteral("+7 913 000-00-00"));
    EXPECT_EQ(value("A5"), QStringLiteral("Кв-5"));
    EXPECT_EQ(value("A6"), QStringLiteral("Аренда"));
    EXPECT_EQ(value("A7"), QStringLiteral("Кв-2"));
    EXPECT_EQ(value("A8"), QString());
}

// A record marked for a partner site in the publication window stays in the template's export,
// whoever runs it.
TEST_F(TemplateMenuTest, APublicationMarkKeepsTheRecordInTheExportOfEveryUser) {
    const QStringList all{QStringLiteral("Кв-1"), QStringLiteral("Кв-5"), QStringLiteral("Кв-2")};
    start("ADMIN", "admin");
    EXPECT_EQ(exportedCodes(), all);
    whenModalShows<TfmViewPublishManager>([](TfmViewPublishManager* manager) {
        whenModalShows<TfmViewObjectPublishMarks>([](TfmViewObjectPublishMarks* editor) {
            TObjectPublishMarkViewer* rows = editor->Viewer();
            for (int row = 0; row < rows->rowCount(); ++row)
                if (rows->RowMark(row)->Object->Id == 1020000108)
                    rows->Toggle(row);
            editor->btOk->click();
        });
        TPublisherViewer* v = manager->Viewer();
        // The first partner site of auto-publication.
        manager->gdPublishers->setCurrentIndex(v->index(1, 0, v->index(0, 0)));
        EXPECT_NE(v->Focused(), nullptr);
        manager->acEditMarks->trigger();
        manager->done(0);
    });
    window->acObjectPublishManager->trigger();
    EXPECT_EQ(takeBoxes(), QString());
    {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT PUBLISH_PARTNER_IDS, EXCEL_TEMPLATE_IDS FROM FLAT WHERE ID=1020000108"));
        q.open();
        ASSERT_TRUE(q.next());
        // The mark is stored; the record keeps its template.
        EXPECT_EQ(q.field(0).asString() + " / " + q.field(1).asString(), QStringLiteral("1661 / 1010000050"));
    }
    EXPECT_EQ(exportedCodes(), all) << "the administrator's export after his mark";
    window.reset();
    start("IVANOV", "agent1");
    EXPECT_EQ(exportedCodes(), all);
}

// The openness levels read at login are brought up to date by the export: a record put on a level
// that arrived later (another agent's, through the synchronisation) keeps its cells, and a field
// withdrawn from the web since is no longer exported.
TEST_F(TemplateMenuTest, TheExportReadsOpennessLevelsThatChangedAfterTheLogin) {
    start("ADMIN", "admin");
    ASSERT_EQ(exportedCodes(), (QStringList{"Кв-1", "Кв-5", "Кв-2"}));
    // What IVANOV's computer sends meanwhile: a web level of his own for his flat, marked for a
    // partner site; and the agency's web level no longer discloses the note.
    sql("INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) "
        "SELECT 1020000190, 3, 1, 0, 102, 'Сайт Иванова', FIELD_IDS FROM PUBLIC_LEVEL WHERE ID=1010000033");
    sql("UPDATE FLAT SET PUBLIC_LEVEL_WEB_ID=1020000190, PUBLISH_PARTNER_IDS='1661' WHERE ID=1020000108");
    sql("UPDATE PUBLIC_LEVEL SET FIELD_IDS=REPLACE(FIELD_IDS, '|308|', '|') WHERE ID=1010000033");
    ASSERT_EQ(scalar("SELECT POSITION('308' IN FIELD_IDS) FROM PUBLIC_LEVEL WHERE ID=1010000033"), "0");

    const TPublicLevel* agencyLevel = TPublicLevelList::instance()->FindById(1010000033);
    ASSERT_NE(agencyLevel, nullptr);
    const QStringList admin = exportedRows();
    // Open cards and lists keep pointers into the list: the level stays the same object.
    EXPECT_EQ(TPublicLevelList::instance()->FindById(1010000033), agencyLevel);
    EXPECT_EQ(rowOf(admin, "Кв-1"),
              "Кв-1 | Ленина ул., вход со двора, Центральный р-н | 5 400 000 руб. |  | Продажа | Демо: квартира, продажа | "
              "+7 913 000-00-00");
    EXPECT_EQ(rowOf(admin, "Кв-5"),
              "Кв-5 | Лесной б-р, у остановки «Лесная», Ленинский р-н | 5 400 000 руб. |  | Продажа |  | "
              "+7 913 000-00-00");
    window.reset();
    start("IVANOV", "agent1");
    EXPECT_EQ(exportedRows().join(u'\n').toStdString(), admin.join(u'\n').toStdString());
}

// The templates cannot be read again (after the templates window): the generic error box, the
// cause in the log, and the submenu keeps the templates it had.
TEST_F(TemplateMenuTest, AFailedReloadOfTheTemplatesKeepsTheSubmenu) {
    start("ADMIN", "admin");
    QMenu* templates = window->miPrintExcelTemplate;
    ASSERT_EQ(templates->actions().size(), 1);
    TMainServices services = MainServices();
    services.ShowExcelTemplates = [](QWidget*) {};
    services.LoadExcelTemplates = [](fb::Transaction&) -> QList<TExcelTemplateEntry> {
        throw EExcelError(QStringLiteral("Не удалось прочитать шаблоны Excel"));
    };
    SetMainServices(services);
    window->acViewExcelTemplate->trigger();
    EXPECT_EQ(takeBoxes(), QStringLiteral("Ошибка: В ходе выполнения операции произошла ошибка"));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Не удалось прочитать шаблоны Excel"))) << errorLog().toStdString();
    ASSERT_EQ(templates->actions().size(), 1);
    EXPECT_EQ(templates->actions()[0]->text(), QStringLiteral("Газета"));
}

} // namespace
