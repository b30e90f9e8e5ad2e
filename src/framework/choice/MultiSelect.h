#pragma once

#include "core/base/IdList.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/DVForm.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTreeView;

// One grouped check tree spread over up to five side-by-side check trees, so that a long
// grouped list fits without scrolling.
class TMultiTreeViewParam {
public:
    // EInvalidArgument for more than five part trees.
    TMultiTreeViewParam(QTreeView* fullTree, const QList<QTreeView*>& partTrees);
    ~TMultiTreeViewParam();

    void Fill(int parentId, quint8 fillParam, const TReferenceStrings::TFillProc& fill);
    void Fill2(int parentId, quint8 fillParam, const QString& text,
               const TReferenceStrings::TFilterFillProc& fill);
    // The ticked ids of the used part trees, in part order.
    QString GetValue() const;
    // Every used part tree ticks the ids it holds.
    void SetValue(const QString& text);

    TTreeViewParam& Full() const { return *m_full; }
    TTreeViewParam& Part(int index) const { return *m_parts.at(size_t(index)); }
    int PartCount() const { return int(m_parts.size()); }
    // How many part trees the last distribution filled.
    int Used() const { return m_used; }

private:
    void distribute();

    std::unique_ptr<TTreeViewParam> m_full;
    std::vector<std::unique_ptr<TTreeViewParam>> m_parts;
    int m_used = 0;
};

// The two-list chooser dialog.
class TfmDualListEdit : public TParentedForm {
    Q_OBJECT
public:
    explicit TfmDualListEdit(QWidget* owner);
    ~TfmDualListEdit() override;

    TDualListParam& Param() const { return *m_param; }

    QTreeView* gdSRC = nullptr;
    QTreeView* gdRES = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
    QLineEdit* edFilter = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TDualListParam> m_param;
};

// The grouped check list dialog of up to five columns.
class TfmMultiTreeViewEdit : public TParentedForm {
    Q_OBJECT
public:
    explicit TfmMultiTreeViewEdit(QWidget* owner);
    ~TfmMultiTreeViewEdit() override;

    TMultiTreeViewParam& Param() const { return *m_param; }
    // Fits the width to the columns in use.
    void FitWidth();

    QTreeView* tvFull = nullptr;
    QTreeView* tvPart1 = nullptr;
    QTreeView* tvPart2 = nullptr;
    QTreeView* tvPart3 = nullptr;
    QTreeView* tvPart4 = nullptr;
    QTreeView* tvPart5 = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TMultiTreeViewParam> m_param;
};

// Modal runs of the two dialogs; true when ended with OK, and only then is value replaced.
bool EditDualList(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                  const TReferenceStrings::TFillProc& fill);
bool EditDualList2(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                   const QString& fillText, const TReferenceStrings::TFilterFillProc& fill);
bool EditMultiTree(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                   const TReferenceStrings::TFillProc& fill);
bool EditMultiTree2(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                    const QString& fillText, const TReferenceStrings::TFilterFillProc& fill);

// A read-only edit that shows a choice of several values out of a long list: a click on it
// or on its button opens a choice dialog, and afterwards it shows the chosen names, or
// "Выбрано (n)" with the names as its hint.
class TDialogMultiSelectParam : public QObject {
    Q_OBJECT
public:
    enum Style { DualList = 0, MultiTree = 1 };

    TDialogMultiSelectParam(QLineEdit* edit, int style);
    ~TDialogMultiSelectParam() override;

    // Store the procedure and refill.
    void SetFillProc(int parentId, quint8 fillParam, const TReferenceStrings::TFillProc& fill);
    void SetFillProc2(int parentId, quint8 fillParam, const QString& fillText,
                      const TReferenceStrings::TFilterFillProc& fill);

    const QString& GetValue() const { return m_value; }
    // Keeps the ids of the text that are available, in the text's order; a text that is
    // malformed keeps the ids before the fault.
    void SetValue(const QString& text);
    bool IsEmpty() const { return m_value.isEmpty(); }
    void Clear() { SetValue(QString()); }
    int Count() const { return int(Names.size()); }
    int SelectedCount() const { return m_selectedCount; }
    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    // What a click on the edit or its button does.
    void Choose();

    QLineEdit* Edit() const { return m_edit; }
    int Style() const { return m_style; }

    TIdList Ids;
    QStringList Names;
    bool Modified = false;
    std::function<void(QLineEdit* sender)> OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill();

    QPointer<QLineEdit> m_edit;
    QAction* m_button = nullptr;
    int m_style;
    QString m_value;
    int m_selectedCount = 0;
    TReferenceStrings::TFillProc m_fill;
    TReferenceStrings::TFilterFillProc m_fill2;
    int m_parentId = 0;
    quint8 m_fillParam = 0;
    QString m_fillText;
};
