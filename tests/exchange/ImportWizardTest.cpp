#include "ImportDbFixture.h"

#include "exchange/import/ImportWizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace importdb;

// What a progress gauge shows each time it is painted, whether the wizard's buttons were off
// meanwhile, and what to do then.
struct ImportGaugeWatch : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* gauge = static_cast<QProgressBar*>(watched);
            shown << gauge->value();
            maximum = gauge->maximum();
            buttonsOff = buttonsOff && !back->isEnabled() && !next->isEnabled();
            if (onPaint)
                onPaint();
        }
        return false;
    }
    QList<int> shown;
    int maximum = 0;
    bool buttonsOff = true;
    QWidget *back = nullptr, *next = nullptr;
    std::function<void()> onPaint;
};

class ImportWizardTest : public ImportDbTest {
protected:
    void SetUp() override {
        ImportDbTest::SetUp();
        wizard = std::make_unique<TfmImport>(nullptr, dm);
        wizard->openFile = [this](const QString& path) { opened << path; };
        wizard->show();
    }
    void TearDown() override {
        wizard.reset();
        ImportDbTest::TearDown();
    }
    QWidget* Page() const { return wizard->pgPages->currentWidget(); }
    // The options page with the kind, the mode, the key and the file.
    void Options(DataClass kind, QRadioButton* mode, const QString& file, const QString& key = QString()) {
        wizard->cbEstateDataClass->setCurrentIndex(wizard->cbEstateDataClass->findData(int(kind)));
        wizard->Next();
        ASSERT_EQ(Page(), wizard->wpOptions);
        mode->setChecked(true);
        wizard->cbToken->setEditText(key);
        wizard->edFileName->setText(file);
    }
    QString Stored(const char* param) {
        return Scalar(QStringLiteral(
                          "SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=102 AND SECTION='IMPORT' AND "
                          "PARAM='%1'")
                          .arg(QLatin1String(param)))
            .toString();
    }

    std::unique_ptr<TfmImport> wizard;
    QStringList opened;
};

// Each check of "Далее >" on the options page refuses with its box and keeps the page.
TEST_F(ImportWizardTest, OptionsPageRefusesWhatCannotBeImported) {
    const QString flats =
        File(QStringLiteral("ok.csv"), {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения")});
    struct Case {
        const char* name;
        QStringList lines; // empty: no file at all
        QRadioButton* TfmImport::*mode;
        QString key;
        QString box;
    } cases[] = {
        {"kind line in lower case",
         {QStringLiteral("квартиры"), QStringLiteral("Тип предложения")},
         &TfmImport::rbAdd,
         {},
         QStringLiteral(
             "Ошибка: Импорт не возможен - данные не соответствуют выбранному типу недвижимости!\r\nПервая "
             "колонка первой строки файла должна содержать значение выбранного типа недвижимости "
             "(Квартиры)")},
        {"no offer type",
         {QStringLiteral("Квартиры"), QStringLiteral("Цена;Улица")},
         &TfmImport::rbAdd,
         {},
         QStringLiteral(
             "Ошибка: Импорт не возможен - в файле не найдены обязательные колонки:\r\nТип предложения")},
        {"no external id in mode 2",
         {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения")},
         &TfmImport::rbSync,
         {},
         QStringLiteral("Ошибка: Импорт не возможен - в файле не найдены обязательные колонки:\r\nВнешний "
                        "идентификатор")},
        {"key of blanks",
         {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения")},
         &TfmImport::rbToken,
         QStringLiteral("   "),
         QStringLiteral("Внимание: Для импорта в режиме замены данных по ключу необходимо указать ключ!")},
        {"missing file", {}, &TfmImport::rbAdd, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizard->Back();
        const QString file = c.lines.isEmpty() ? dir.filePath(QStringLiteral("none.csv"))
                                               : File(QStringLiteral("case.csv"), c.lines);
        Options(DC_FLAT, (*wizard).*c.mode, file, c.key);
        boxes.clear();
        answers = {QMessageBox::Yes, QMessageBox::Yes};
        wizard->Next();
        EXPECT_EQ(Page(), wizard->wpOptions);
        const QString box = c.box.isEmpty()
                                ? QStringLiteral("Ошибка: Ошибка открытия файла ") + file +
                                      QStringLiteral("\r\nВозможно, он открыт в другой программе.")
                                : c.box;
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.last(), box);
    }
    // An empty file name, and then a file that passes.
    wizard->edFileName->clear();
    wizard->rbAdd->setChecked(true);
    boxes.clear();
    wizard->Next();
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Внимание: Для импорта данных необходимо указать файл с данными!")});
    wizard->edFileName->setText(flats);
    wizard->Next();
    EXPECT_EQ(Page(), wizard->wpColumns);
    EXPECT_EQ(wizard->mmRecognizedColumns->toPlainText(), QStringLiteral("Тип предложения"));
}

// "Отмена" on the options page closes the wizard: nothing is read in, nothing is stored.
TEST_F(ImportWizardTest, CancelOnTheOptionsPageClosesAndWritesNothing) {
    const QString file = File(QStringLiteral("ok.csv"), {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения"),
                                                         QStringLiteral("Продажа")});
    const QVariant flats = Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT"));
    const QString mode = Stored("MODE");
    Options(DC_FLAT, wizard->rbToken, file, QStringLiteral("ключ"));
    wizard->btCancel->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT")), flats);
    EXPECT_EQ(Stored("MODE"), mode);
    EXPECT_EQ(Stored("TOKEN"), QString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

// Mode 1 asks two questions; "Нет" at either keeps the page.
TEST_F(ImportWizardTest, ReplacingAllAsksTwiceAndNoStays) {
    Options(DC_FLAT, wizard->rbReplace,
            File(QStringLiteral("ok.csv"), {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения")}));
    for (const auto& given : {QList<QMessageBox::StandardButton>{QMessageBox::No},
                              QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}}) {
        boxes.clear();
        answers = given;
        wizard->Next();
        EXPECT_EQ(Page(), wizard->wpOptions);
        ASSERT_EQ(boxes.size(), given.size());
    }
    EXPECT_TRUE(
        boxes.first().startsWith(QStringLiteral("Продолжить импорт данных?: Вы производите замену данных.")));
    EXPECT_EQ(boxes.last(),
              QStringLiteral("Удалить данных?: Вы действительно хотите удалить данные из Дорванты?"));
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    wizard->Next();
    EXPECT_EQ(Page(), wizard->wpColumns);
}

// Leaving the options page by "< Назад" stores the choices; the whole way through in mode 3
// ends on the report, and "< Назад" on the objects page goes back to the first page.
TEST_F(ImportWizardTest, ChoicesAreStoredAndARunEndsOnTheReport) {
    const QString file = File(QStringLiteral("token.csv"),
                              {QStringLiteral("Гаражи и парковки"), QStringLiteral("Тип предложения;Клиент"),
                               QStringLiteral("Продажа;Гаражный 8-900-777-77-77")});
    Options(DC_GARAGE, wizard->rbToken, file, QStringLiteral("Партия"));
    EXPECT_EQ(wizard->cbToken->currentText(), QStringLiteral("Партия"));
    // Typed keys become lower case.
    wizard->cbToken->lineEdit()->setText(QStringLiteral("Парт1 "));
    emit wizard->cbToken->lineEdit()->textEdited(QStringLiteral("Парт1 "));
    wizard->Back();
    EXPECT_EQ(Page(), wizard->wpEstateType);
    EXPECT_EQ(Stored("MODE"), QStringLiteral("3"));
    EXPECT_EQ(Stored("DATA_CLASS"), QStringLiteral("7"));
    EXPECT_EQ(Stored("CLEAR_OLD_OBJECTS"), QStringLiteral("False"));
    EXPECT_EQ(Stored("TOKEN"), QStringLiteral("парт1"));

    wizard->Next();
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpColumns);
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpObjects);
    EXPECT_EQ(wizard->gdImportingObjects->model()->rowCount(), 1);
    wizard->Back();
    EXPECT_EQ(Page(), wizard->wpEstateType);
    for (int i = 0; i < 3; ++i)
        wizard->Next();
    ASSERT_EQ(Page(), wizard->wpObjects);
    // Nobody else has garages with this key: the not-deleted page and the saving pass by.
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpFinish);
    EXPECT_TRUE(
        wizard->mmImportResults->toPlainText().startsWith(QStringLiteral("Добавлено объектов - 1\n")));
    EXPECT_FALSE(wizard->btBack->isEnabled());
    EXPECT_FALSE(wizard->btCancel->isEnabled());
    EXPECT_TRUE(wizard->btNext->isEnabled());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GARAGE WHERE IMPORT_TOKEN='парт1'")).toInt(), 1);

    const QString report = dir.filePath(QStringLiteral("report.txt"));
    wizard->chooseResultsFile = [&](QWidget*) { return report; };
    wizard->btSaveImportResults->click();
    QFile saved(report);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(saved.readAll()).startsWith(QStringLiteral("Добавлено объектов - 1\r\n\r\n")));
}

// "Показать шаблон импорта" proposes the kind's name, writes the template and opens it.
TEST_F(ImportWizardTest, TemplateButtonWritesAndOpensTheTemplate) {
    wizard->cbEstateDataClass->setCurrentIndex(wizard->cbEstateDataClass->findData(int(DC_HOUSE)));
    QString proposed;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    wizard->chooseTemplateFile = [&](QWidget*, const QString& name) {
        proposed = name;
        return path;
    };
    wizard->btSaveTemplate->click();
    EXPECT_EQ(proposed, QStringLiteral("Шаблон Дома и коттеджи.csv"));
    EXPECT_EQ(opened, QStringList{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        Win1251::decode(f.readAll()).startsWith(QStringLiteral("Дома и коттеджи\r\nВнешний идентификатор;")));

    // A folder cannot be written as a file.
    wizard->chooseTemplateFile = [&](QWidget*, const QString&) { return dir.path(); };
    boxes.clear();
    wizard->btSaveTemplate->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: Ошибка при создании файла ") + dir.path()});
}

// A cell with more phones than a client holds stops the building of the items: the run ends on
// the last page with the error and nothing more to do.
TEST_F(ImportWizardTest, ARangeErrorWhileBuildingEndsOnTheLastPage) {
    QStringList phones;
    for (int i = 0; i < 21; ++i)
        phones << QStringLiteral("8-900-000-00-%1").arg(i, 2, 10, QLatin1Char('0'));
    Options(DC_FLAT, wizard->rbAdd,
            File(QStringLiteral("range.csv"),
                 {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения;Клиент"),
                  QStringLiteral("Продажа;\"") + phones.join(u',') + u'"'}));
    wizard->Next();
    boxes.clear();
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpFinish);
    EXPECT_EQ(wizard->mmImportResults->toPlainText(),
              QStringLiteral("При выполнении импорта данных произошла ошибка:\nRange check error"));
    EXPECT_FALSE(wizard->btNext->isEnabled());
    EXPECT_FALSE(wizard->btBack->isEnabled());
    EXPECT_EQ(boxes.size(), 1);
}

// A large file is read with the objects page showing how far the reading is and taking input:
// a reading let run keeps every row; "Отмена" during the reading stops it and closes the
// wizard, having written nothing.
TEST_F(ImportWizardTest, ReadingALargeFileShowsProgressAndCanBeCancelled) {
    constexpr int kRows = 20000;
    QStringList lines{QStringLiteral("Квартиры"), QStringLiteral("Тип предложения;Улица;Номер дома;Комментарий")};
    for (int i = 0; i < kRows; ++i)
        lines << QStringLiteral("Продажа;Ленина;%1;Строка %2").arg(1 + i % 40).arg(i);
    Options(DC_FLAT, wizard->rbAdd, File(QStringLiteral("large.csv"), lines));
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpColumns);

    ImportGaugeWatch watch;
    watch.back = wizard->btBack;
    watch.next = wizard->btNext;
    wizard->gaObjectsProgress->installEventFilter(&watch);

    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpObjects);
    ASSERT_GE(watch.shown.size(), 2);
    EXPECT_TRUE(watch.buttonsOff);
    EXPECT_EQ(watch.maximum, kRows + 2);
    EXPECT_TRUE(std::is_sorted(watch.shown.begin(), watch.shown.end()));
    EXPECT_GT(watch.shown.first(), 0);
    EXPECT_EQ(watch.shown.last(), kRows + 2); // all read before the grid fills
    EXPECT_FALSE(wizard->gaObjectsProgress->isVisible());
    EXPECT_TRUE(wizard->btNext->isEnabled());
    EXPECT_TRUE(wizard->btBack->isEnabled());
    const TImportEstate& objects = *wizard->Importer()->Objects();
    ASSERT_EQ(objects.Items().Count(), kRows);
    ASSERT_EQ(wizard->gdImportingObjects->model()->rowCount(), kRows);
    for (const int row : {0, kRows / 2, kRows - 1}) {
        const TekItemInt& item = *objects.Items().GetItem(row);
        EXPECT_EQ(objects.ValueOf(item, QStringLiteral("NOTE_OBJECT"))->GetAsString(),
                  QStringLiteral("Строка %1").arg(row));
        EXPECT_EQ(objects.ValueOf(item, QStringLiteral("BUILDING_NUM"))->GetAsInt64(), 1 + row % 40);
    }

    // Once more, and "Отмена" at the first sight of the progress.
    wizard->Back();
    watch.shown.clear();
    watch.onPaint = [this] { QTimer::singleShot(0, wizard->btCancel, &QPushButton::click); };
    for (int i = 0; i < 3; ++i)
        wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_LT(wizard->Importer()->Objects()->Items().Count(), kRows);
    EXPECT_EQ(wizard->gdImportingObjects->model()->rowCount(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE NOTE_OBJECT STARTING WITH 'Строка'")).toInt(),
              0);
}

// A pipe, a device or a folder chosen as the file is refused with the file-open error at once:
// the wizard neither waits for a writer nor reads without end. (Should the wizard wait on the
// pipe after all, a writer comes after a few seconds and closes it, so the case fails.)
TEST_F(ImportWizardTest, AnythingButARegularFileIsRefusedWithTheFileOpenError) {
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> over{false};
    std::thread writer([&] {
        const QDeadlineTimer patience(5000);
        while (!over && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!over) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (const QString& file : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        wizard->Back();
        Options(DC_FLAT, wizard->rbAdd, file);
        boxes.clear();
        QElapsedTimer clock;
        clock.start();
        wizard->Next();
        EXPECT_LT(clock.elapsed(), 3000) << file.toStdString();
        EXPECT_EQ(Page(), wizard->wpOptions);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: Ошибка открытия файла ") + file +
                                     QStringLiteral("\r\nВозможно, он открыт в другой программе.")});
        EXPECT_TRUE(wizard->btNext->isEnabled());
    }
    over = true;
    writer.join();
}

// "Далее >" on the options page reads a large file with its progress shown under the file name
// and "Отмена" taking effect: the reading stops and the wizard closes with nothing read in.
TEST_F(ImportWizardTest, ReadingTheFileShowsItsProgressAndCanBeCancelled) {
    QStringList lines{QStringLiteral("Квартиры"), QStringLiteral("Тип предложения;Комментарий")};
    const QString row = QStringLiteral("Продажа;") + QString(100, u'ж');
    for (int i = 0; i < 600000; ++i) // about 65 MB: more than a blink of reading
        lines << row;
    const QString file = File(QStringLiteral("large.csv"), lines);

    ImportGaugeWatch watch;
    watch.back = wizard->btBack;
    watch.next = wizard->btNext;
    wizard->gaReadProgress->installEventFilter(&watch);

    // Let run, the reading ends on the columns page.
    Options(DC_FLAT, wizard->rbAdd, file);
    wizard->Next();
    ASSERT_EQ(Page(), wizard->wpColumns);
    ASSERT_FALSE(watch.shown.isEmpty());
    EXPECT_TRUE(watch.buttonsOff);
    EXPECT_EQ(watch.maximum, int((QFileInfo(file).size() + (1 << 20) - 1) >> 20));
    EXPECT_TRUE(std::is_sorted(watch.shown.begin(), watch.shown.end()));
    EXPECT_FALSE(wizard->gaReadProgress->isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    // Once more, and "Отмена" at the first sight of the progress.
    wizard->Back();
    ASSERT_EQ(Page(), wizard->wpOptions);
    watch.shown.clear();
    watch.onPaint = [this] { QTimer::singleShot(0, wizard->btCancel, &QPushButton::click); };
    wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(Page(), wizard->wpOptions);
    ASSERT_FALSE(watch.shown.isEmpty());
    EXPECT_LT(watch.shown.last(), watch.maximum);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

} // namespace
