#pragma once

#include "core/ui/DVForm.h"
#include "firebird/Transaction.h"

#include <memory>

class QComboBox;
class QStandardItemModel;
class QTreeView;
class TTableTemplates;

namespace fb {
class Database;
} // namespace fb

// "Настройка колонок": which columns a list of a DataClass shows and in which order, stored as
// the current layout or as a named template. Works in a transaction of its own.
class TfmViewFieldSettings : public TParentedForm {
    Q_OBJECT
public:
    TfmViewFieldSettings(QWidget* owner, fb::Database& database, int dataClass, int subClass);
    ~TfmViewFieldSettings() override;

    const int DataClass;
    const int SubClass;
    fb::Transaction UpdateTransaction;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadFieldSettings();
    void LoadTemplate(const QString& name, int subClass, bool defaults);
    void TemplateSelected(int index);
    int AvailableRow(int fieldId) const;
    void AppendShown(int fieldId);
    void AddClick();
    void RemoveClick();
    void EditClick();
    void NewClick();
    void OkClick();
    QString NewTemplateName() const;
    void RenumberShown();
    void FillAvailableRow(int row, int id, const QString& defaultCaption, const QString& caption, int width,
                          int bgColor, int fgColor);

    QTreeView* gdFieldSettings;
    QTreeView* gdFieldTemplates;
    QComboBox* cbTemplate;
    QStandardItemModel* m_available;
    QStandardItemModel* m_shown;
    std::unique_ptr<TTableTemplates> m_templates;
    int m_templateId = 0;
    QTreeView* m_lastGrid;
    bool m_loaded = false;
};

// True when the dialog ended with OK; its owner is the top-level window of the widget.
bool ShowViewFieldSettings(QWidget* component, int dataClass, int subClass);
