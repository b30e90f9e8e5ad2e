/*
 * A wizard dialog that takes the user through importing real-estate objects from a file chosen as
 * CSV or tab-separated text. The steps are choosing the kind, then the mode, key and file, then
 * viewing the recognized columns and parsed objects, then saving. The pages sit in a stack in a
 * fixed order. Next moves one page on, and EnterPage starts each page's work on the TImporter that
 * CheckOptions creates; Back only switches pages. Long work runs through WithProgress, which sets
 * m_building so that Cancel can stop the importer. Any exception on entering a page lands in Fail,
 * which carries its text to the finish page. The chosen mode, key and kind are restored on first
 * show and written to the user settings whenever the options page is left.
 */
#include "exchange/import/ImportWizard.h"

#include "exchange/import/Importer.h"

#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "framework/itemlist/ItemListTreeViewer.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The kinds offered, in the order the kind combo lists them; each item's data is the DataClass as
// an int, which Kind() and the stored setting use.
const DataClass kKinds[] = {DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND};
// The user-config section under which wpOptionsHide writes MODE, DATA_CLASS, CLEAR_OLD_OBJECTS and
// TOKEN.
const QString kSection = QStringLiteral("IMPORT");

// Raw UTF-16 literals, turned into QString only when GoTo shows them; an empty subtitle hides the
// subtitle label.
struct PageTitle {
    const char16_t* title;
    const char16_t* subtitle;
};

// A read-only text box: the wizard and the importer fill it, and the user can only read and copy
// from it.
QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    return m;
}

QLabel* wrappedLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A 16x16 legend swatch; autoFillBackground is what makes the palette's Window colour actually
// paint the inside of the frame.
QFrame* colourBox(QWidget* parent, const char* name, const QColor& colour) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFrameShape(QFrame::Box);
    box->setFixedSize(16, 16);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    return box;
}

// The text that the finish page shows for a failure, as ExceptionMessage gives it.
QString exceptionText(const std::exception& e) {
    return ExceptionMessage(e);
}

} // namespace

// Builds all pages and fills the kind list and the known keys; the controls get their saved values
// only later, in FormShow on the first show.
TfmImport::TfmImport(QWidget* owner, TDM& dm) : TParentedForm(owner), m_dm(dm) {
    setObjectName(QStringLiteral("fmImport"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    // The file dialogs are reached through these function members. Each returns the chosen path,
    // or an empty string when the user cancels, and every caller treats the empty string as "do
    // nothing".
    chooseTemplateFile = [](QWidget* o, const QString& proposed) {
        QFileDialog dialog(o, QStringLiteral("Выберите файл для сохранения шаблона"), proposed,
                           QStringLiteral("CSV (разделители - точки с запятой) (*.csv)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Pre-selecting the proposed name, such as "Шаблон <kind caption>.csv", puts it in the
        // name field; the csv suffix is appended when the user types a name without one.
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    chooseImportFile = [](QWidget* o) {
        return QFileDialog::getOpenFileName(
            o, QStringLiteral("Выбрать файл"), QString(),
            QStringLiteral("CSV (разделители - точки с запятой) (*.csv);;"
                           "Текстовые файлы (разделители - табуляции) (*.txt)"));
    };
    chooseResultsFile = [](QWidget* o) {
        QFileDialog dialog(o, QString(), QString(), QStringLiteral("Текстовые файлы (*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Opens the file with the desktop's default program for its type.
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    BuildWindow();

    // The kinds and the keys already in use.
    for (const DataClass kind : kKinds)
        cbEstateDataClass->addItem(DataClassSectionCaption(kind), int(kind));
    // A failure to read the keys is only logged: the key combo stays empty but remains editable.
    try {
        QStringList tokens;
        m_dm.GetImportTokens(tokens);
        cbToken->addItems(tokens);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    resize(ScaleValue(495), ScaleValue(411));
}

TfmImport::~TfmImport() {
    // The importer's viewer lets go of the grid before the grid goes.
    m_importer.reset();
}

// Builds the pages in the order their titles are listed in GoTo and in which Next steps through
// them: kind, options, columns, objects, not-own objects, saving, finish. Adding, removing or
// reordering a page means changing that table too.
void TfmImport::BuildWindow() {
    auto* root = new QVBoxLayout(this);
    wzImport = new QWidget(this);
    wzImport->setObjectName(QStringLiteral("wzImport"));
    root->addWidget(wzImport);
    auto* wz = new QVBoxLayout(wzImport);
    wz->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget(wzImport);
    auto* headerLayout = new QVBoxLayout(header);
    laPageTitle = new QLabel(header);
    laPageTitle->setObjectName(QStringLiteral("laPageTitle"));
    QFont bold = laPageTitle->font();
    bold.setBold(true);
    laPageTitle->setFont(bold);
    laPageTitle->setWordWrap(true);
    laPageSubtitle = wrappedLabel(header, QString());
    laPageSubtitle->setObjectName(QStringLiteral("laPageSubtitle"));
    headerLayout->addWidget(laPageTitle);
    headerLayout->addWidget(laPageSubtitle);
    wz->addWidget(header);
    auto* line = new QFrame(wzImport);
    line->setFrameShape(QFrame::HLine);
    wz->addWidget(line);

    pgPages = new QStackedWidget(wzImport);
    pgPages->setObjectName(QStringLiteral("pgPages"));
    wz->addWidget(pgPages, 1);
    // Each page is appended to the stack, so its index equals its creation order.
    auto page = [this](const char* name) {
        auto* w = new QWidget(pgPages);
        w->setObjectName(QString::fromLatin1(name));
        pgPages->addWidget(w);
        return w;
    };

    // The kind and its template.
    wpEstateType = page("wpEstateType");
    {
        auto* l = new QGridLayout(wpEstateType);
        l->addWidget(new QLabel(QStringLiteral("Тип недвижимости:"), wpEstateType), 0, 0);
        cbEstateDataClass = new QComboBox(wpEstateType);
        cbEstateDataClass->setObjectName(QStringLiteral("cbEstateDataClass"));
        l->addWidget(cbEstateDataClass, 0, 1);
        btSaveTemplate = new QPushButton(QStringLiteral("Показать шаблон импорта"), wpEstateType);
        btSaveTemplate->setObjectName(QStringLiteral("btSaveTemplate"));
        l->addWidget(btSaveTemplate, 1, 0);
        laTemplateKind = wrappedLabel(wpEstateType, QString());
        laTemplateKind->setObjectName(QStringLiteral("laTemplateKind"));
        l->addWidget(laTemplateKind, 1, 1);
        l->setColumnStretch(1, 1);
        l->setRowStretch(2, 1);
        // The caption next to the template button follows the selected kind.
        connect(cbEstateDataClass, &QComboBox::currentIndexChanged, this,
                [this] { cbEstateDataClassChange(); });
        connect(btSaveTemplate, &QPushButton::clicked, this, [this] { btSaveTemplateClick(); });
    }

    // The mode, the key and the file.
    wpOptions = page("wpOptions");
    {
        auto* l = new QGridLayout(wpOptions);
        l->addWidget(new QLabel(QStringLiteral("Режим импорта данных:"), wpOptions), 0, 0, 1, 3);
        auto* group = new QButtonGroup(wpOptions);
        int row = 1;
        // The radio buttons go in rows 1 to 4 in the order Mode() numbers them 0 to 3, and
        // FormShow restores them from an array in the same order. Any toggle refreshes whether the
        // key controls are enabled.
        auto radio = [&](const char* name, const QString& text) {
            auto* r = new QRadioButton(text, wpOptions);
            r->setObjectName(QString::fromLatin1(name));
            group->addButton(r);
            l->addWidget(r, row++, 0, 1, 3);
            connect(r, &QRadioButton::toggled, this, [this] { ModeClick(); });
            return r;
        };
        rbAdd = radio("rbAdd", QStringLiteral("Добавление данных из файла"));
        rbReplace = radio("rbReplace", QStringLiteral("Замена всех объектов данными из файла"));
        rbSync = radio("rbSync", QStringLiteral("Замена данных с учетом внешних идентификаторов"));
        rbToken = radio("rbToken", QStringLiteral("Замена данных по ключу"));
        laToken = new QLabel(QStringLiteral("Ключ"), wpOptions);
        laToken->setObjectName(QStringLiteral("laToken"));
        l->addWidget(laToken, row, 0);
        cbToken = new QComboBox(wpOptions);
        cbToken->setObjectName(QStringLiteral("cbToken"));
        cbToken->setEditable(true);
        // Typed keys are not added to the list; the text is read through CheckedToken. At most 50
        // characters are accepted.
        cbToken->setInsertPolicy(QComboBox::NoInsert);
        cbToken->lineEdit()->setMaxLength(50);
        // Keys are kept in lower case.
        connect(cbToken->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            // textEdited fires only for user edits, not for setText, so rewriting the text here
            // does not re-enter. The cursor is restored because setText moves it to the end:
            // typing "X" at the start of "ab" gives "Xab" with the cursor at 1, which becomes
            // "xab" with the cursor still at 1.
            const QString lower = text.toLower();
            if (lower != text) {
                const int at = cbToken->lineEdit()->cursorPosition();
                cbToken->lineEdit()->setText(lower);
                cbToken->lineEdit()->setCursorPosition(at);
            }
        });
        l->addWidget(cbToken, row++, 1, 1, 2);
        l->addWidget(new QLabel(QStringLiteral("Файл с данными (*.csv):"), wpOptions), row++, 0, 1, 3);
        edFileName = new QLineEdit(wpOptions);
        edFileName->setObjectName(QStringLiteral("edFileName"));
        l->addWidget(edFileName, row, 0, 1, 2);
        btLoad = new QPushButton(QStringLiteral("..."), wpOptions);
        btLoad->setObjectName(QStringLiteral("btLoad"));
        l->addWidget(btLoad, row++, 2);
        l->setColumnStretch(1, 1);
        l->setRowStretch(row++, 1);
        // How far the reading of a large file is, while "Далее >" reads it.
        laReadProgress = wrappedLabel(wpOptions, QString());
        laReadProgress->setObjectName(QStringLiteral("laReadProgress"));
        // Hidden until ReadFile, through WithProgress, shows it.
        laReadProgress->hide();
        l->addWidget(laReadProgress, row++, 0, 1, 3);
        gaReadProgress = new QProgressBar(wpOptions);
        gaReadProgress->setObjectName(QStringLiteral("gaReadProgress"));
        gaReadProgress->setValue(0);
        gaReadProgress->hide();
        l->addWidget(gaReadProgress, row++, 0, 1, 3);
        connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    }

    // The columns the file has.
    wpColumns = page("wpColumns");
    {
        auto* l = new QVBoxLayout(wpColumns);
        l->addWidget(wrappedLabel(
            wpColumns,
            QStringLiteral("Распознанные колонки импортируемого файла (эти данные будут загружены):")));
        // Filled by CheckOptions from the importer's column report, only once no required column
        // is missing.
        mmRecognizedColumns = memo(wpColumns, "mmRecognizedColumns");
        l->addWidget(mmRecognizedColumns);
        l->addWidget(wrappedLabel(
            wpColumns,
            QStringLiteral("Не распознанные колонки импортируемого файла (эти данные не будут загружены):")));
        mmUnrecognizedColumns = memo(wpColumns, "mmUnrecognizedColumns");
        l->addWidget(mmUnrecognizedColumns);
    }

    // The parsed objects.
    wpObjects = page("wpObjects");
    {
        auto* l = new QVBoxLayout(wpObjects);
        // Shown while the file's rows are read.
        laObjectsProgress = wrappedLabel(wpObjects, QString());
        laObjectsProgress->setObjectName(QStringLiteral("laObjectsProgress"));
        laObjectsProgress->hide();
        l->addWidget(laObjectsProgress);
        gaObjectsProgress = new QProgressBar(wpObjects);
        gaObjectsProgress->setObjectName(QStringLiteral("gaObjectsProgress"));
        gaObjectsProgress->setValue(0);
        gaObjectsProgress->hide();
        l->addWidget(gaObjectsProgress);
        // The grid handed to the importer's BuildItems, which fills it; the destructor makes sure
        // the importer goes first.
        gdImportingObjects = new QTreeView(wpObjects);
        gdImportingObjects->setObjectName(QStringLiteral("gdImportingObjects"));
        gdImportingObjects->setRootIsDecorated(false);
        gdImportingObjects->setUniformRowHeights(true);
        gdImportingObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->addWidget(gdImportingObjects, 3);
        l->addWidget(wrappedLabel(wpObjects, QStringLiteral("Цветом помечены объекты с ошибками:")));
        auto legend = [&](const char* name, const QColor& colour, const QString& text) {
            auto* row = new QHBoxLayout;
            row->addWidget(colourBox(wpObjects, name, colour));
            row->addWidget(wrappedLabel(wpObjects, text), 1);
            l->addLayout(row);
        };
        // These swatches are only a legend; nothing in this form colours the grid's rows.
        legend("shWarning", QColor(255, 255, 128),
               QStringLiteral("В объекте присутствуют ошибки, импорт возможен."));
        legend("shError", QColor(255, 128, 128),
               QStringLiteral("Объект содержит ошибки и не будет импортирован."));
        l->addWidget(wrappedLabel(wpObjects, QStringLiteral("Ошибки импорта объекта:")));
        mmObjectErrors = memo(wpObjects, "mmObjectErrors");
        l->addWidget(mmObjectErrors, 1);
    }

    // The objects that may not be deleted.
    wpNotSelfObjects = page("wpNotSelfObjects");
    {
        auto* l = new QVBoxLayout(wpNotSelfObjects);
        l->addWidget(wrappedLabel(wpNotSelfObjects,
                                  QStringLiteral("Объекты со следующими кодами не могут быть удалены по "
                                                 "причине отсутствия прав на них:")));
        mmNotSelfObjects = memo(wpNotSelfObjects, "mmNotSelfObjects");
        // Wraps at the widget width so that a long run of codes stays readable.
        mmNotSelfObjects->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        l->addWidget(mmNotSelfObjects);
    }

    // Holds only the progress of Save, which starts as soon as the page is entered forward.
    wpSaveObjects = page("wpSaveObjects");
    {
        auto* l = new QVBoxLayout(wpSaveObjects);
        laSaveProgress = wrappedLabel(wpSaveObjects, QString());
        laSaveProgress->setObjectName(QStringLiteral("laSaveProgress"));
        gaSaveProgress = new QProgressBar(wpSaveObjects);
        gaSaveProgress->setObjectName(QStringLiteral("gaSaveProgress"));
        gaSaveProgress->setValue(0);
        l->addWidget(laSaveProgress);
        l->addWidget(gaSaveProgress);
        l->addStretch(1);
    }

    wpFinish = page("wpFinish");
    {
        auto* l = new QVBoxLayout(wpFinish);
        mmImportResults = memo(wpFinish, "mmImportResults");
        l->addWidget(mmImportResults, 1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        btSaveImportResults = new QPushButton(QStringLiteral("Сохранить в файл"), wpFinish);
        btSaveImportResults->setObjectName(QStringLiteral("btSaveImportResults"));
        row->addWidget(btSaveImportResults);
        l->addLayout(row);
        connect(btSaveImportResults, &QPushButton::clicked, this, [this] { btSaveImportResultsClick(); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btBack = new QPushButton(QStringLiteral("< Назад"), wzImport);
    btBack->setObjectName(QStringLiteral("btBack"));
    btNext = new QPushButton(QStringLiteral("Далее >"), wzImport);
    btNext->setObjectName(QStringLiteral("btNext"));
    // Enter means Next.
    btNext->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), wzImport);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btBack);
    buttons->addWidget(btNext);
    buttons->addSpacing(8);
    buttons->addWidget(btCancel);
    wz->addLayout(buttons);
    connect(btBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(btNext, &QPushButton::clicked, this, [this] { Next(); });
    // Cancel goes through the reject override, which first stops a running read or build.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Starts on the kind page without entering it; that page has no work to run.
    GoTo(wpEstateType, false);
}

// FormShow runs once, on the first show only, since m_shown stays set.
void TfmImport::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Restores the last choices. A mode outside 0 to 3 falls back to adding, and a stored kind not in
// the list (findData gives -1) falls back to flats. ModeClick and cbEstateDataClassChange are
// called directly because setChecked and setCurrentIndex emit nothing when the value is already
// current.
void TfmImport::FormShow() {
    const TUserSettings& s = UserSettings();
    QRadioButton* modes[] = {rbAdd, rbReplace, rbSync, rbToken};
    modes[s.ImportMode >= 0 && s.ImportMode <= 3 ? s.ImportMode : 0]->setChecked(true);
    ModeClick();
    cbToken->setEditText(s.ImportToken);
    const int kind = cbEstateDataClass->findData(s.ImportDataClass);
    cbEstateDataClass->setCurrentIndex(kind >= 0 ? kind : cbEstateDataClass->findData(int(DC_FLAT)));
    cbEstateDataClassChange();
}

// These numbers are stored in ImportMode and passed to TImporter: 0 add, 1 replace all, 2 replace
// with external ids, 3 replace by key. It returns 0 when no button is checked.
int TfmImport::Mode() const {
    if (rbReplace->isChecked())
        return 1;
    if (rbSync->isChecked())
        return 2;
    if (rbToken->isChecked())
        return 3;
    return 0;
}

DataClass TfmImport::Kind() const {
    return DataClass(cbEstateDataClass->currentData().toInt());
}

// The key with blanks trimmed; it is used for the importer, the empty-key check and the saved
// setting.
QString TfmImport::CheckedToken() const {
    return TrimBlanks(cbToken->currentText());
}

// The key can be edited only in mode 3.
void TfmImport::ModeClick() {
    laToken->setEnabled(rbToken->isChecked());
    cbToken->setEnabled(rbToken->isChecked());
}

void TfmImport::cbEstateDataClassChange() {
    laTemplateKind->setText(QStringLiteral("для типа недвижимости '") + DataClassSectionCaption(Kind()) +
                            u'\'');
}

// The template is written to the chosen path by a separate TImporter made just for it with the
// current options, then opened in the desktop program. A create error gets its own message; other
// errors are logged.
void TfmImport::btSaveTemplateClick() {
    const QString fileName = chooseTemplateFile(
        this, QStringLiteral("Шаблон ") + DataClassSectionCaption(Kind()) + QStringLiteral(".csv"));
    if (fileName.isEmpty())
        return;
    try {
        TImporter importer(fileName, TProgramSettings::MultiListingCaption, CurrentUser().AgencyId,
                           CurrentUser().FilialId, CurrentUser().Id, CheckedToken(), Mode(), Kind());
        importer.SaveTemplate();
        openFile(fileName);
    } catch (const EFCreateError&) {
        ShowSystemMessageBox(this, QStringLiteral("Ошибка при создании файла ") + fileName,
                             QStringLiteral("Ошибка"), MsgIcon::Error);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmImport::btLoadClick() {
    const QString fileName = chooseImportFile(this);
    if (!fileName.isEmpty())
        edFileName->setText(fileName);
}

// Runs when Next leaves the options page; false keeps the wizard there. The order is:
// confirmations for the deleting modes, the file name, a new importer, reading the file, then
// checks on what was read. The key check comes last, after the file has been read.
bool TfmImport::CheckOptions() {
    const int mode = Mode();
    auto ask = [this](const QString& text, const QString& caption, MsgIcon icon) {
        return ShowSystemMessageBox(this, text, caption, icon, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // Replace (1) and sync (2) delete stored objects, so each asks twice, and a No to either
    // question stops.
    if (mode == 1) {
        if (!ask(QStringLiteral("Вы производите замену данных. Имеющиеся в Дорванте данные будут удалены.\r\n"
                                "Продолжить импорт данных из файла?"),
                 QStringLiteral("Продолжить импорт данных?"), MsgIcon::Question) ||
            !ask(QStringLiteral("Вы действительно хотите удалить данные из Дорванты?"),
                 QStringLiteral("Удалить данных?"), MsgIcon::Warning))
            return false;
    } else if (mode == 2) {
        if (!ask(QStringLiteral(
                     "Вы производите замену данных с учетом идентификаторов. Данные в Дорванте будут "
                     "полностью соответствовать данным в файле импорта.\r\nОбъекты, которых нет в файле "
                     "импорта будут удалены из Дорванты.\r\nПродолжить замену?"),
                 QStringLiteral("Продолжить импорт данных?"), MsgIcon::Question) ||
            !ask(QStringLiteral(
                     "Объекты, которых нет в файле импорта будут удалены из Дорванты.\r\nВы действительно "
                     "хотите заменить данные?"),
                 QStringLiteral("Заменить данных?"), MsgIcon::Warning))
            return false;
    }
    const QString fileName = edFileName->text().trimmed();
    if (fileName.isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("Для импорта данных необходимо указать файл с данными!"),
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        return false;
    }
    // The previous importer is destroyed before the new one is made, so two never exist at once.
    m_importer.reset();
    m_importer =
        std::make_unique<TImporter>(fileName, TProgramSettings::MultiListingCaption, CurrentUser().AgencyId,
                                    CurrentUser().FilialId, CurrentUser().Id, CheckedToken(), mode, Kind());
    // The importer writes on the data module's update transaction and reports straight into these
    // widgets: errors, codes it cannot delete, results, and three label and gauge pairs for
    // saving, building and reading.
    m_importer->Transaction = &m_dm.DBUpdateTransaction;
    m_importer->ErrorMemo = mmObjectErrors;
    m_importer->NotDeletedMemo = mmNotSelfObjects;
    m_importer->ResultsMemo = mmImportResults;
    m_importer->ProgressLabel = laSaveProgress;
    m_importer->ProgressGauge = gaSaveProgress;
    m_importer->PreviewLabel = laObjectsProgress;
    m_importer->PreviewGauge = gaObjectsProgress;
    m_importer->ReadLabel = laReadProgress;
    m_importer->ReadGauge = gaReadProgress;
    const QString caption = QStringLiteral("Ошибка");
    try {
        // A false result from the reading leaves the wizard on this page with no message from
        // here.
        if (!ReadFile())
            return false;
    } catch (const EFOpenError&) {
        ShowSystemMessageBox(this,
                             QStringLiteral("Ошибка открытия файла ") + fileName +
                                 QStringLiteral("\r\nВозможно, он открыт в другой программе."),
                             caption, MsgIcon::Error);
        return false;
    } catch (const EFileTooLarge& e) {
        ShowSystemMessageBox(this, e.message(), caption, MsgIcon::Error);
        return false;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return false;
    }
    // Judged by the importer; the message tells the user that the first column of the first row
    // must hold the selected kind.
    if (m_importer->WrongKind()) {
        ShowSystemMessageBox(
            this,
            QStringLiteral("Импорт не возможен - данные не соответствуют выбранному типу "
                           "недвижимости!\r\nПервая колонка первой строки файла должна содержать "
                           "значение выбранного типа недвижимости (") +
                DataClassSectionCaption(Kind()) + u')',
            caption, MsgIcon::Error);
        return false;
    }
    const TImportColumnsEstate& columns = m_importer->Columns();
    // Missing required columns stop the import, and the column memos are filled only when none are
    // missing.
    if (!columns.MissingColumns.isEmpty()) {
        ShowSystemMessageBox(
            this,
            QStringLiteral("Импорт не возможен - в файле не найдены обязательные колонки:\r\n") +
                columns.MissingColumns,
            caption, MsgIcon::Error);
        return false;
    }
    mmRecognizedColumns->setPlainText(columns.RecognizedColumns);
    mmUnrecognizedColumns->setPlainText(columns.UnrecognizedColumns);
    // Since CheckedToken trims, a key of blanks only counts as empty here.
    if (mode == 3 && CheckedToken().isEmpty()) {
        ShowSystemMessageBox(
            this, QStringLiteral("Для импорта в режиме замены данных по ключу необходимо указать ключ!"),
            QStringLiteral("Внимание"), MsgIcon::Warning);
        return false;
    }
    return true;
}

// GoTo calls this whenever the options page is left after the first show, on Back as well as after
// CheckOptions has passed. The choices go into the in-memory settings first, then each into the
// user config. A failing write is only logged, and the in-memory values stay as set.
void TfmImport::wpOptionsHide() {
    TUserSettings& s = UserSettings();
    s.ImportMode = Mode();
    s.ImportToken = CheckedToken();
    s.ImportDataClass = Kind();
    const int user = CurrentUser().Id;
    try {
        m_dm.SetUserConfig(user, kSection, QStringLiteral("MODE"), QString::number(s.ImportMode));
        m_dm.SetUserConfig(user, kSection, QStringLiteral("DATA_CLASS"), QString::number(s.ImportDataClass));
        // Written with its current value; nothing in this form changes it.
        m_dm.SetUserConfig(user, kSection, QStringLiteral("CLEAR_OLD_OBJECTS"),
                           BoolToSetting(s.ImportClearOldObjects));
        m_dm.SetUserConfig(user, kSection, QStringLiteral("TOKEN"), s.ImportToken);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

// On the finish page Next closes the dialog as accepted, and on the options page it moves on only
// when CheckOptions passes. Otherwise it steps to the next page in the stack and enters it.
void TfmImport::Next() {
    QWidget* page = pgPages->currentWidget();
    if (page == wpFinish) {
        accept();
        return;
    }
    if (page == wpOptions && !CheckOptions())
        return;
    GoTo(pgPages->widget(pgPages->currentIndex() + 1), true);
}

// Back does nothing on the kind page or the finish page. From the objects page it goes to the kind
// page, skipping options and columns; from any other page it goes one back. It never enters a
// page, so nothing is read or rebuilt on the way.
void TfmImport::Back() {
    QWidget* page = pgPages->currentWidget();
    if (page == wpEstateType || page == wpFinish)
        return;
    // The file is read and checked again before the items are built anew.
    GoTo(page == wpObjects ? wpEstateType : pgPages->widget(pgPages->currentIndex() - 1), false);
}

// Shows a page, and only forward moves run the page's work through EnterPage. The buttons are
// reset to enabled here, with Back off only on the first page; the page's work or ShowFinish turns
// them off again.
void TfmImport::GoTo(QWidget* page, bool forward) {
    // The m_shown guard keeps a page change made before FormShow from writing the controls'
    // defaults over the saved settings.
    if (pgPages->currentWidget() == wpOptions && page != wpOptions && m_shown)
        wpOptionsHide();
    // Indexed by the page's position in the stack, so this table must follow the creation order in
    // BuildWindow.
    static const PageTitle titles[] = {
        {u"Тип недвижимости", u"Выберите тип недвижимости для импорта"},
        {u"Настройка", u"Задайте настройки импорта данных"},
        {u"Результат проверки импортируемого файла", u""},
        {u"Импортируемые объекты", u""},
        {u"Объекты в базе данных, на которые отсутствуют права", u""},
        {u"Сохранение данных", u""},
        {u"Результаты импорта данных", u""},
    };
    const int index = pgPages->indexOf(page);
    pgPages->setCurrentIndex(index);
    laPageTitle->setText(QString::fromUtf16(titles[index].title));
    laPageSubtitle->setText(QString::fromUtf16(titles[index].subtitle));
    laPageSubtitle->setVisible(!laPageSubtitle->text().isEmpty());
    btBack->setEnabled(page != wpEstateType);
    btNext->setEnabled(true);
    btCancel->setEnabled(true);
    if (forward)
        EnterPage(page);
}

// The work of each forward step. The objects page builds the items. The not-own page collects the
// protected objects and goes straight to saving when there are none to list. The saving page
// saves, then goes to the finish page, which shows the results. These calls nest, so one Next from
// the objects page can reach the finish page. Any exception goes to Fail.
void TfmImport::EnterPage(QWidget* page) {
    try {
        if (page == wpObjects) {
            BuildObjects();
        } else if (page == wpNotSelfObjects) {
            m_importer->CollectNotOwnObjects();
            if (m_importer->NotDeletedText().isEmpty())
                GoTo(wpSaveObjects, true);
        } else if (page == wpSaveObjects) {
            m_importer->Save();
            GoTo(wpFinish, true);
        } else if (page == wpFinish) {
            ShowFinish();
        }
    } catch (const std::exception& e) {
        Fail(e);
    }
}

// Runs work with a label and gauge shown and with Back and Next off; meanwhile m_building lets
// reject cancel the importer. The guard hides the pair and clears m_building whether work returns
// or throws. Turning the buttons back on is left to the caller.
bool TfmImport::WithProgress(QLabel* label, QProgressBar* gauge, const std::function<bool()>& work) {
    // The window takes input while the work runs: only "Отмена" may act then.
    m_building = true;
    btBack->setEnabled(false);
    btNext->setEnabled(false);
    gauge->setValue(0);
    label->clear();
    label->show();
    gauge->show();
    const auto done = qScopeGuard([&] {
        m_building = false;
        label->hide();
        gauge->hide();
    });
    return work();
}

// This guard is made before WithProgress, so it runs after WithProgress's own guard and turns Back
// and Next on again after any result or exception.
bool TfmImport::ReadFile() {
    // The options page stays whatever came of the reading.
    const auto enable = qScopeGuard([this] {
        btBack->setEnabled(true);
        btNext->setEnabled(true);
    });
    return WithProgress(laReadProgress, gaReadProgress, [this] { return m_importer->CheckFile(); });
}

// Back and Next come back on only when the items were built; after a false result only Cancel
// stays usable. An exception skips this and reaches Fail through EnterPage.
void TfmImport::BuildObjects() {
    const bool built = WithProgress(laObjectsProgress, gaObjectsProgress,
                                    [this] { return m_importer->BuildItems(gdImportingObjects); });
    btBack->setEnabled(built);
    btNext->setEnabled(built);
}

// The Cancel button and Escape both end here: a running read or build is told to stop before the
// dialog closes.
void TfmImport::reject() {
    if (m_building && m_importer)
        m_importer->Cancel();
    TParentedForm::reject();
}

// Logs the error, tells the user and keeps the message for the finish page. When already on the
// finish page, because ShowFinish itself failed, it only refreshes that page. That second
// ShowFinish takes the error branch and does not call the importer again.
void TfmImport::Fail(const std::exception& e) {
    WriteErrorLog(e);
    ShowErrorMessage(this);
    m_errorText = exceptionText(e);
    if (pgPages->currentWidget() != wpFinish)
        GoTo(wpFinish, true);
    else
        ShowFinish();
}

// With an error, only the text shows and Next is off, so Cancel closes the dialog. Otherwise the
// importer fills in the results and Cancel is off, leaving Next, which accepts, to close it.
void TfmImport::ShowFinish() {
    btBack->setEnabled(false);
    if (!m_errorText.isEmpty()) {
        mmImportResults->setPlainText(QStringLiteral("При выполнении импорта данных произошла ошибка:\n") +
                                      m_errorText);
        btNext->setEnabled(false);
        return;
    }
    m_importer->ShowResults();
    btCancel->setEnabled(false);
}

void TfmImport::btSaveImportResultsClick() {
    const QString fileName = chooseResultsFile(this);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // Lines get CRLF endings and are encoded as UTF-8: "a\nb" is saved as the bytes a, CR, LF, b.
    const QByteArray bytes = mmImportResults->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toUtf8();
    // A failed open and a short write give the same message; the file closes when the QFile goes
    // out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        ShowSystemMessageBox(this, QStringLiteral("Ошибка при создании файла ") + fileName,
                             QStringLiteral("Ошибка"), MsgIcon::Error);
    }
}

// Shows the wizard modally on the data module's instance and does nothing when there is none.
void ShowImportWizard(QWidget* owner) {
    TDM* dm = TDM::instance();
    if (!dm)
        return;
    TfmImport wizard(owner, *dm);
    wizard.exec();
}
