#pragma once

#include "core/data/ReferenceStrings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSortFilterProxyModel;

struct TDualListRec {
    qint64 Id = 0;
    QString Caption;
};

// The items of a dual list, each a row of both lists: chosen items show on the right, the
// others on the left. Cells are computed from the items.
class TDualListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ChosenRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int Count() const { return int(m_items.size()); }
    const TDualListRec& Rec(int row) const { return m_items[size_t(row)].rec; }
    bool Chosen(int row) const { return m_items[size_t(row)].chosen; }
    // The first row with the id; -1 when none.
    int FindRow(qint64 id) const { return m_rows.value(id, -1); }

    void AddItem(const QString& caption, qint64 id);
    void SetChosen(int row, bool chosen);
    void Clear();

private:
    struct Item {
        TDualListRec rec;
        bool chosen = false;
    };
    std::vector<Item> m_items;
    QHash<qint64, int> m_rows;
};

// One side of a dual list: a view over the rows of the shared model that the side shows.
// Typing in the view finds the next row whose caption starts with the typed text.
class TGridObject {
public:
    TGridObject(QAbstractItemView* view, TDualListModel& model, std::function<bool(int row)> shows);
    ~TGridObject();

    QAbstractItemView* Tree() const { return m_view; }
    // The model row of the view's current item; -1 when none.
    int FocusedRow() const;
    bool Shows(int row) const;
    // Asks the side again which rows it shows.
    void Refilter();

    // The typed text and the caption agree over the shorter of the two, letter case aside.
    static bool IncrementalSearch(const QString& caption, const QString& text);

private:
    QPointer<QAbstractItemView> m_view;
    std::unique_ptr<QSortFilterProxyModel> m_proxy;
};

// The chooser of long reference lists: the left list holds what can be chosen, the right
// list what was chosen (in list order), two buttons move the current item across, and an
// optional search edit filters the left list. The value is the "|"-joined ids of the
// chosen items.
class TDualListParam : public QObject, public TFillTarget {
    Q_OBJECT
public:
    // search may be nullptr; the prompt shows in the empty search edit.
    TDualListParam(QAbstractItemView* available, QAbstractItemView* chosen, QAbstractButton* addButton,
                   QAbstractButton* removeButton, QLineEdit* search, const QString& prompt);
    ~TDualListParam() override;

    TDualListModel* Model() const { return m_model; }
    TGridObject& Available() const { return *m_available; }
    TGridObject& Chosen() const { return *m_chosen; }
    const QString& Prompt() const { return m_prompt; }

    void AddItem(const QString& caption, qint64 id);
    void Select(qint64 id);
    void Unselect(qint64 id);
    void SelectNotify(qint64 id);
    void UnselectNotify(qint64 id);
    void UnselectAll();
    void ClearSelected();
    QString GetSelectedIds() const;
    QString GetSelectedCaptions() const;
    // Without notification. EConvertError for a piece that is no number.
    void SetSelectedIds(const QString& text);
    // SetSelectedIds, then one OnChange.
    void SetValue(const QString& text);
    bool IsEmpty() const { return GetSelectedCount() == 0; }
    int GetAvailableCount() const { return m_model->Count(); }
    int GetSelectedCount() const;
    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    bool GetVisible() const;
    void SetVisible(bool visible);
    void FillFrom(int parentId, quint8 mode, const TReferenceStrings::TFillProc& fill);
    void FillFromFiltered(int parentId, quint8 mode, const TReferenceStrings::TFilterFillProc& fill,
                          const QString& text);

    // The left list's current item goes right; the right list's current item goes back.
    void AddFocused();
    void RemoveFocused();
    // Whether the caption passes the search edit's text.
    bool Matches(const QString& caption) const;

    // TFillTarget
    void Clear() override;
    void AddItem(const QString& text, qint64 id, bool child) override;

    bool Modified = false;
    std::function<void(TDualListParam*)> OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void refill(const std::function<void()>& fill);

    TDualListModel* m_model;
    std::unique_ptr<TGridObject> m_available;
    std::unique_ptr<TGridObject> m_chosen;
    QPointer<QAbstractButton> m_addButton;
    QPointer<QAbstractButton> m_removeButton;
    QPointer<QLineEdit> m_search;
    QString m_prompt;
};
