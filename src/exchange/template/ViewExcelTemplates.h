#pragma once

// "Шаблоны выгрузки данных в Excel": the agency's Excel templates with their sheets and each
// sheet's blocks. Only a template's author changes it; other users' templates are shown and
// can be cloned. Templates, sheet order and deletions are committed at once, a sheet's fields
// by "Сохранить"; blocks and columns are edited in dialogs of their own.

#include "core/ui/DVForm.h"
#include "exchange/template/ExcelTemplate.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeView;
class TEditDataExcel;
class TEditDataSet;
class TExcelBlockDelegate;
class TExcelBlockModel;
class TExcelSectionModel;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

class TfmViewExcelTemplates : public TParentedForm {
    Q_OBJECT
public:
    explicit TfmViewExcelTemplates(QWidget* owner);
    ~TfmViewExcelTemplates() override;

    TExcelTemplate* CurrentTemplate() const { return m_template; }
    TExcelSections& Sections() const { return *m_sections; }
    TExcelBlocks& Blocks() const { return *m_blocks; }
    TExcelSectionModel* SectionModel() const { return m_sectionModel; }
    TExcelBlockModel* BlockModel() const { return m_blockModel; }
    TExcelBlockDelegate* BlockDelegate() const { return m_blockDelegate; }
    // The open sheet record; nullptr when none is open.
    TEditDataExcel* SheetRecord() const { return m_edit.get(); }
    // Something was written since the window opened.
    bool Changed() const { return m_changed; }

    // Template commands.
    void SelectTemplate(const QString& wanted = QString());
    void AddTemplate();
    void CloneTemplate();
    void DeleteTemplate();
    void RenameTemplate();
    // Sheet commands.
    void NewSheet();
    void CloneSheet();
    void DeleteSheet();
    void MoveSheet(int delta);
    bool ChangeSections(const std::function<void()>& change);
    bool ChangeBlocks(const std::function<void()>& change);
    void SaveSheet();
    // Block commands.
    void AddBlock(int blockType);
    void EditBlock();
    void EditColumns();
    void DeleteBlock();
    void MoveBlock(int delta);

    QComboBox* cbTemplates;
    QPushButton* btRename;
    QPushButton* btAddTemplate;
    QPushButton* btCloneTemplate;
    QPushButton* btDeleteTemplate;
    QPushButton* btObjects;
    QCheckBox* cbAutoChoice;
    QToolBar* tbSections;
    QAction* acNewSection;
    QAction* acCloneSection;
    QAction* acDeleteSection;
    QAction* acSectionUp;
    QAction* acSectionDown;
    QTreeView* tvSections;
    QLabel* laName;
    QLineEdit* edName;
    QLabel* laKind;
    QComboBox* cbKind;
    QLabel* laRegion;
    QComboBox* cbRegion;
    QLabel* laCity;
    QComboBox* cbCity;
    QPushButton* btColumns;
    QPushButton* btSave;
    QToolBar* tbBlocks;
    QAction* acAddBlock;
    QAction* acAddTextBlock;
    QAction* acDeleteBlock;
    QAction* acBlockUp;
    QAction* acBlockDown;
    QAction* acEditBlock;
    QTreeView* tvBlocks;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTemplates(const QString& wanted);
    void UpdateEnabling();
    void SheetChanged();
    void OpenSheetRecord(qint64 id);
    void CloseSheetRecord();
    bool AfterSheetLoad();
    void RegionChanged();
    void NameChanged();
    void AutoChoiceClicked();
    void ShowPublishManager();
    bool IsAuthor() const;
    bool SheetFieldsEnabled() const;
    // Saves the open sheet first; true when the block and column commands may go on.
    bool SavedForBlocks();
    // The name dialog, with the auto-choice box when one is given; false when cancelled. Every
    // listed name is taken, a renamed template's own included.
    bool AskTemplate(QString& name, bool* autoChoice);
    bool NameListed(const QString& name) const;
    // The sheets loaded again with the sheet of that id (0: the current one) focused, without
    // opening it again.
    void ReloadSections(qint64 id);
    void FocusSection(int row);
    // The blocks of the open sheet loaded again with the block of that id (0: the current one)
    // focused.
    void ReloadBlocks(qint64 id);
    void LoadBlocks(qint64 sectionId);
    qint64 OpenSheetId() const;
    int SelectedIndex() const;

    std::unique_ptr<TExcelTemplates> m_templates;
    std::unique_ptr<TExcelSections> m_sections;
    std::unique_ptr<TExcelBlocks> m_blocks;
    TExcelSectionModel* m_sectionModel = nullptr;
    TExcelBlockModel* m_blockModel = nullptr;
    TExcelBlockDelegate* m_blockDelegate = nullptr;
    TExcelTemplate* m_template = nullptr;
    QStringList m_names;

    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<fb::DataSet> m_query;
    std::unique_ptr<TEditDataSet> m_record;
    std::unique_ptr<TEditDataExcel> m_edit;
    // The open sheet's city, else its region, as it was loaded.
    int m_location = 0;
    bool m_saved = false;
    bool m_changed = false;
    bool m_cleaningName = false;
    bool m_closing = false;
    // The trees are set by the window, not by the user.
    bool m_syncing = false;
};

// The window over the owner, shown modally and freed.
void ShowExcelTemplates(QWidget* owner);
