// The export by template as a user reaches it: "Данные" → "Экспорт в газету" → "Все данные по
// шаблону" → the demo template, with the workbook read back.
#include "DemoProgram.h"

#include "core/ui/MainServices.h"
#include "exchange/excel/ExcelApp.h"
#include "support/XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

namespace {

class TemplateMenuTest : public DemoProgramTest {
protected:
    void TearDown() override {
        SetExcelEnvironment({});
        DemoProgramTest::TearDown();
    }
    // The submenu of the menu's item with that caption.
    static QMenu* submenu(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                return a->menu();
        return nullptr;
    }
};

TEST_F(TemplateMenuTest, TheSubmenuListsTheDemoTemplateAndWritesItsWorkbook) {
    QTemporaryDir out;
    QStringList opened;
    TExcelEnvironment e;
    e.Folder = out.path();
    e.Opener = [&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    };
    SetExcelEnvironment(e);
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
    EXPECT_EQ(value("B4"), QStringLiteral("ул. Ленина, 10, Центральный р-н"));
    EXPECT_TRUE(value("C4").endsWith(QStringLiteral(" руб."))) << value("C4").toStdString();
    EXPECT_EQ(value("F4"), QStringLiteral("Демо: квартира, продажа"));
    EXPECT_EQ(value("G4"), QStringLiteral("+7 913 000-00-00"));
    EXPECT_EQ(value("A5"), QStringLiteral("Кв-5"));
    EXPECT_EQ(value("A6"), QStringLiteral("Аренда"));
    EXPECT_EQ(value("A7"), QStringLiteral("Кв-2"));
    EXPECT_EQ(value("A8"), QString());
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
