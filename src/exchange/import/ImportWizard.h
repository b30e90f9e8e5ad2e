#pragma once

#include "core/ui/DVForm.h"

#include "core/base/DataClasses.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeView;
class TDM;
class TImporter;

// The import wizard "Импорт данных": the kind and the template, the mode and the file, the
// columns found, the parsed objects, the objects that may not be deleted, the saving and the
// report. Nothing is written before the saving page but the user's choices.
class TfmImport : public TParentedForm {
public:
    TfmImport(QWidget* owner, TDM& dm);
    ~TfmImport() override;

    // Seams of the dialogs and of the shell (tests answer them): an empty name cancels.
    std::function<QString(QWidget* owner, const QString& proposedName)> chooseTemplateFile;
    std::function<QString(QWidget* owner)> chooseImportFile;
    std::function<QString(QWidget* owner)> chooseResultsFile;
    std::function<void(const QString& path)> openFile;

    // The wizard's buttons.
    void Next();
    void Back();

    int Mode() const;
    DataClass Kind() const;
    TImporter* Importer() const { return m_importer.get(); }
    // The message of the error that ended the run; empty when none did.
    const QString& ErrorText() const { return m_errorText; }

    QWidget* wzImport = nullptr;
    QStackedWidget* pgPages = nullptr;
    QLabel* laPageTitle = nullptr;
    QLabel* laPageSubtitle = nullptr;
    QWidget* wpEstateType = nullptr;
    QWidget* wpOptions = nullptr;
    QWidget* wpColumns = nullptr;
    QWidget* wpObjects = nullptr;
    QWidget* wpNotSelfObjects = nullptr;
    QWidget* wpSaveObjects = nullptr;
    QWidget* wpFinish = nullptr;

    QComboBox* cbEstateDataClass = nullptr;
    QPushButton* btSaveTemplate = nullptr;
    QLabel* laTemplateKind = nullptr;
    QRadioButton* rbAdd = nullptr;
    QRadioButton* rbReplace = nullptr;
    QRadioButton* rbSync = nullptr;
    QRadioButton* rbToken = nullptr;
    QLabel* laToken = nullptr;
    QComboBox* cbToken = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btLoad = nullptr;
    QLabel* laReadProgress = nullptr;
    QProgressBar* gaReadProgress = nullptr;
    QPlainTextEdit* mmRecognizedColumns = nullptr;
    QPlainTextEdit* mmUnrecognizedColumns = nullptr;
    QLabel* laObjectsProgress = nullptr;
    QProgressBar* gaObjectsProgress = nullptr;
    QTreeView* gdImportingObjects = nullptr;
    QPlainTextEdit* mmObjectErrors = nullptr;
    QPlainTextEdit* mmNotSelfObjects = nullptr;
    QLabel* laSaveProgress = nullptr;
    QProgressBar* gaSaveProgress = nullptr;
    QPlainTextEdit* mmImportResults = nullptr;
    QPushButton* btSaveImportResults = nullptr;
    QPushButton* btBack = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btCancel = nullptr;

    // While the file or the objects are read, stops the reading before the wizard closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void FormShow();
    void ModeClick();
    void cbEstateDataClassChange();
    void btSaveTemplateClick();
    void btLoadClick();
    void btSaveImportResultsClick();
    // The checks of "Далее >" on the options page; false keeps the page.
    bool CheckOptions();
    void wpOptionsHide();
    // Shows the page; moving forward runs what entering it does.
    void GoTo(QWidget* page, bool forward);
    void EnterPage(QWidget* page);
    // Runs `work` with the page's label and gauge shown and the buttons off; the label and
    // gauge go when it ends, however it ends.
    bool WithProgress(QLabel* label, QProgressBar* gauge, const std::function<bool()>& work);
    // Reads and checks the file with its progress shown; false when the reading was cancelled.
    bool ReadFile();
    // Reads the objects into the grid; the buttons stay off when the reading was cancelled.
    void BuildObjects();
    void Fail(const std::exception& e);
    void ShowFinish();
    QString CheckedToken() const;

    TDM& m_dm;
    std::unique_ptr<TImporter> m_importer;
    QString m_errorText;
    bool m_shown = false;
    bool m_building = false;
};

// Opens the wizard over the owner's window, modally.
void ShowImportWizard(QWidget* owner);
