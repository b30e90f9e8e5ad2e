#pragma once

#include "core/ui/DVForm.h"

#include <QColor>

#include <memory>

class QColorDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditData;
class TEditDataSet;
class TSpinEdit;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// How one list column looks for the current user: its caption, width and colours. It works in
// its caller's transaction and leaves the commit to it.
class TfmEditFieldSetting : public TParentedForm {
    Q_OBJECT
public:
    TfmEditFieldSetting(QWidget* owner, fb::Transaction& transaction, int dataClass, int fieldId);
    ~TfmEditFieldSetting() override;

    QColorDialog* ColorDialog;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool LoadColors();
    bool StoreColors();
    void PaintSwatch(QLabel* image, const QColor& color);
    void ChooseColor(QLabel* image);
    void OkClick();

    QLabel* laField;
    QLineEdit* edCaption;
    TSpinEdit* edWidth;
    QLabel* imBGColor;
    QLabel* imFGColor;
    QLabel* laExample;
    QPushButton* btOK;
    QPushButton* btCancel;
    QLabel* Label2;

    std::unique_ptr<fb::DataSet> DataQuery;
    std::unique_ptr<TEditDataSet> m_record;
    std::unique_ptr<TEditData> m_editData;
    bool m_shown = false;
};

// True when the dialog was closed with OK; the caller then refreshes its view of the column.
bool EditColumnSetting(QWidget* owner, fb::Transaction& transaction, int dataClass, int fieldId);
