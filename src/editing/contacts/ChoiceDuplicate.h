#pragma once

#include "core/ui/DVForm.h"
#include "editing/contacts/FixedListData.h"

#include <memory>

class QLabel;
class QPushButton;
class QTreeView;

namespace fb {
class DataSet;
}

// The base of the dialogs that list the existing records a new one may duplicate. Its result:
// -1 closed or cancelled, 0 go on with the new record, else the id of the existing record to
// open.
class TfmChoiceDuplicate : public TParentedForm {
    Q_OBJECT
public:
    ~TfmChoiceDuplicate() override;

    // Loads the candidates; the error box when they fail to load.
    void RefreshList();
    qint64 Result() const { return m_result; }
    TViewData* ViewData() const { return m_viewData.get(); }

    // "Обновить": the focused record, when the user may edit it; else the warning, and the
    // dialog stays.
    void acRefreshExecute();
    // "Продолжить".
    void acContinueExecute();
    // "Отмена" and the window's close button.
    void reject() override;

    QLabel* laHeader;
    QTreeView* DataGrid;
    QLabel* laRefresh;
    QLabel* laContinue;
    QLabel* laCancel;
    QPushButton* btRefresh;
    QPushButton* btContinue;
    QPushButton* btCancel;

protected:
    // select: the candidates' select without a WHERE; where: their condition under the fixed
    // AGENCY_ID=:CUR_AGENCY_ID; hints: the three texts under the list.
    TfmChoiceDuplicate(QWidget* owner, DataClass dataClass, const QString& select, const QString& where,
                       std::vector<TFixedListData::TColumn> columns, const QString& header,
                       const QStringList& hints);

    fb::DataSet& DataQuery() const { return *m_dataQuery; }
    // The value of a column of the focused row (hidden columns too); 0 without one.
    qint64 FocusedNumber(const char* field);
    // Whether the user may take the focused record over for editing.
    virtual bool MayOpenFocused() = 0;
    virtual QString DeniedText() const = 0;

    void showEvent(QShowEvent* event) override;

private:
    void updateActions();

    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TFixedListData> m_viewData;
    qint64 m_result = -1;
    bool m_loaded = false;
};
