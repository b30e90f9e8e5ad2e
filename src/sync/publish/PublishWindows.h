#pragma once

// The publish manager (channels with their counts of marked adverts) and the mark editor of
// one channel, with the item models of their two grids.

#include "core/base/IdList.h"
#include "core/ui/DVForm.h"
#include "sync/publish/PublishMarks.h"
#include "sync/publish/PublishProviders.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>
#include <vector>

namespace fb {
class Transaction;
}

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeView;

// The channels as a tree: a row per display group, the group's channels below it.
class TPublisherViewer : public QAbstractItemModel {
    Q_OBJECT
public:
    TPublisherViewer(TPublisherList& publishers, QTreeView* tree);
    ~TPublisherViewer() override;

    void Fill();
    // The channel of the focused row; nullptr for a group row or no row.
    TPublisher* Focused() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Repaints the counts after a recount.
    void CountsChanged();

private:
    struct Group {
        std::unique_ptr<TPublisher> Header; // id 0, only the caption
        std::vector<TPublisher*> Channels;
    };
    TPublisher* publisherAt(const QModelIndex& index) const;

    TPublisherList& m_publishers;
    QPointer<QTreeView> m_tree;
    std::vector<Group> m_groups;
};

// One column of the mark editor's grid and when it shows.
struct TPublishMarkColumn {
    const char16_t* Caption;
    const char16_t* Hint; // nullptr: none
    int Width;            // 0: the grid's default
    Qt::Alignment Align;
    const char* DataClasses; // "" every class, else "|1|3|"
    int OperationType;       // 0 both, 1 sale, 2 rent
    int ChannelKind;         // 0 every kind
};

// The rows of one channel's marks shown by the filter, sortable and searchable by the start
// of a cell.
class TObjectPublishMarkViewer : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 18;
    static const TPublishMarkColumn Columns[ColumnCount];
    // Whether the column shows for the filter and the channel kind.
    static bool ColumnShown(int column, int dataClass, int operationType, int channelKind);

    TObjectPublishMarkViewer(TObjectPublishMarkList& marks, QTreeView* tree);

    // markedMode: 0 every row, 1 those marked when the editor opened, 2 those not marked then.
    void Fill(int dataClass, int operationType, int markedMode, int agentId);
    // 1 marks every shown row, 2 clears them; anything else does nothing.
    void SetAllMarks(int state);
    // 1 every shown row marked, 2 none marked or no rows, 3 mixed.
    int CheckState() const;
    void SetOnChange(TObjectPublishMarkList::ChangeHandler handler) {
        m_marks.SetOnChange(std::move(handler));
    }

    int MarkedTotal() const { return m_marks.MarkedTotal; }
    int UnmarkedTotal() const { return m_marks.Total - m_marks.MarkedTotal; }
    int VisibleMarked() const { return m_marks.VisibleMarked; }
    int VisibleUnmarked() const { return m_marks.VisibleCount - m_marks.VisibleMarked; }

    // Inverts the current mark of a row.
    void Toggle(int row);
    TObjectPublishMark* RowMark(int row) const { return m_rows.at(size_t(row)); }
    // The row's text in a column, as sorting and the search read it.
    QString CellText(int row, int column) const;
    // The incremental search: the typed text is added to what was typed within 2000 ms and
    // the first row whose text in the sort column starts with it becomes current.
    void TypeSearch(const QString& text);
    // The row the search found for a text, or -1.
    int FindRow(const QString& text) const;
    int SortColumn() const { return m_sortColumn; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortRows();
    void fitColumns();

    TObjectPublishMarkList& m_marks;
    QPointer<QTreeView> m_tree;
    std::vector<TObjectPublishMark*> m_rows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_searchText;
    QElapsedTimer m_searchTimer;
};

class TfmViewObjectPublishMarks : public TParentedForm {
    Q_OBJECT
public:
    // The channel and the rows stay the caller's.
    TfmViewObjectPublishMarks(QWidget* owner, const TPublisher& channel, TObjectPublishMarkList& marks);

    QComboBox* cbEstate = nullptr;
    QComboBox* cbActiveType = nullptr;
    QComboBox* cbAgent = nullptr;
    QToolButton* btAll = nullptr;
    QToolButton* btMarked = nullptr;
    QToolButton* btNotMarked = nullptr;
    QCheckBox* ckIsFilteredRowsMarked = nullptr;
    QTreeView* gdObjectPublishMarks = nullptr;
    QLabel* laMarked = nullptr;
    QLabel* laUnmarked = nullptr;
    QLabel* laAllMarked = nullptr;
    QLabel* laAllUnmarked = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    TObjectPublishMarkViewer* Viewer() const { return m_viewer; }

    // 1 accepted with changes, 7 nothing to apply, 2 closed without saving.
    enum : int { ResultChanged = 1, ResultDiscard = 2, ResultNone = 7 };

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refill();
    void updateCounters();
    void allClicked();
    bool askToClose();

    const TPublisher& m_channel;
    TObjectPublishMarkList& m_marks;
    TObjectPublishMarkViewer* m_viewer = nullptr;
    QButtonGroup* m_toggles = nullptr;
    TIdList m_estateIds;
    TIdList m_activeTypeIds;
    TIdList m_agentIds;
    bool m_askOnClose = true;
    bool m_shown = false;
};

class TfmViewPublishManager : public TParentedForm {
    Q_OBJECT
public:
    explicit TfmViewPublishManager(QWidget* owner);
    ~TfmViewPublishManager() override;

    QTreeView* gdPublishers = nullptr;
    QAction* acEditMarks = nullptr;
    std::unique_ptr<fb::Transaction> Transaction;

    TObjectPublishList& Objects() { return m_objects; }
    TPublisherList& Publishers() { return m_publishers; }
    TPublisherViewer* Viewer() const { return m_viewer; }

    // Loads the offers and the channels; errors reach the caller.
    void LoadData();

    // Runs the mark editor; tests replace it: (owner, channel, rows) -> modal result.
    std::function<int(QWidget*, const TPublisher&, TObjectPublishMarkList&)> RunMarkEditor;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void editMarks();
    void saveOnClose();

    TObjectPublishList m_objects;
    TPublisherList m_publishers;
    std::unique_ptr<TObjectPublishProvider> m_objectProvider;
    std::unique_ptr<TPublisherProvider> m_publisherProvider;
    TPublisherViewer* m_viewer = nullptr;
    bool m_loaded = false;
    bool m_closed = false;
};

// Creates the manager over the owner, shows it modally and frees it.
void ShowPublishManager(QWidget* owner);
