#pragma once

// The two trees of the sheet columns window over the one column list of a sheet: the fields
// the sheet's kind offers, and the sheet's columns with the members of each composite column
// under it. Both models read the column objects as they paint; the commands change the
// objects in memory and the models with them.

#include "exchange/template/ExcelTemplate.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QTreeView>

#include <memory>
#include <vector>

// The fields, one row per field (its first column object) and the separator line: fields not
// used in the sheet first, then the line, then the used ones, each part by the catalogue's
// order.
class TExcelFieldsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void Reset(std::vector<TExcelColumn*> rows);
    // Sorts again by the used flag and the catalogue's order (stable).
    void Sort();
    // The row of the field shows another column object of it.
    void Replace(const TExcelColumn* column, TExcelColumn* by);
    TExcelColumn* Column(const QModelIndex& index) const;
    QModelIndex IndexOf(const TExcelColumn* column) const;
    // The field's row; nullptr when the field has none.
    TExcelColumn* FieldRow(int fieldId) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TExcelColumn*> m_rows;
};

// The sheet's columns: top-level columns, and under a composite column its members.
class TExcelSheetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void Clear();
    // Appended as the last node under the composite (nullptr: the top level); its index.
    QModelIndex Append(TExcelColumn* column, const TExcelColumn* composite = nullptr);
    // The node and the nodes under it.
    void Remove(const QModelIndex& index);
    // One place up (-1) or down (+1) among its siblings; the node's new index, or the same
    // index when it cannot move.
    QModelIndex Move(const QModelIndex& index, int delta);
    TExcelColumn* Column(const QModelIndex& index) const;
    QModelIndex IndexOf(const TExcelColumn* column) const;
    // A node of the field other than the given column object; nullptr when none.
    TExcelColumn* OtherColumnOfField(int fieldId, const TExcelColumn* besides) const;
    // Depth first: each top-level column followed by its members.
    std::vector<const TExcelColumn*> Order() const;
    // The texts of every node changed.
    void Repaint();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Node {
        TExcelColumn* column = nullptr;
        std::vector<TExcelColumn*> members;
    };
    // The internal pointer of a member's index is its composite column, which stays the same
    // when top-level nodes move; a top-level node has none.
    int topRow(const TExcelColumn* column) const;
    std::vector<Node> m_top;
};

// The tree of the available fields: typed text finds the next field whose caption starts with
// it; what is typed within two seconds of the last key goes on with the text typed before.
class TExcelFieldTree : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    void keyboardSearch(const QString& search) override;

private:
    QString m_searchText;
    QElapsedTimer m_searchTime;
};

// The commands of the columns window on the two trees: the focused node of each tree is the
// one they work on.
class TExcelColumnTrees : public QObject {
    Q_OBJECT
public:
    explicit TExcelColumnTrees(TExcelColumns& columns, QObject* parent = nullptr);

    // Binds the views to the models and fills them from the column list.
    void BindTrees(QTreeView* fields, QTreeView* sheet);
    TExcelFieldsModel* FieldsModel() const { return m_fields; }
    TExcelSheetModel* SheetModel() const { return m_sheet; }

    TExcelColumn* FocusedField() const;
    TExcelColumn* FocusedColumn() const;
    // The composite column of the focused node: the node itself or its parent.
    TExcelColumn* CurrentGroup() const;

    // "->": the focused field into the sheet, into the current composite column or at the top
    // level; a used field goes in once more as a fresh column. False when nothing was added.
    bool AddSelectedField();
    // "<-": the focused column and its members leave the sheet.
    void RemoveCurrent();
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    // A new composite column at the top level, a constant one into the current composite.
    void AddColumn(std::unique_ptr<TExcelColumn> column);
    // After a column was edited.
    void Repaint() { m_sheet->Repaint(); }

private:
    void Fill();
    void RemoveNode(const QModelIndex& index);
    void Move(int delta);
    void Focus(const QModelIndex& index);

    TExcelColumns& m_columns;
    TExcelFieldsModel* m_fields;
    TExcelSheetModel* m_sheet;
    QPointer<QTreeView> m_fieldsView;
    QPointer<QTreeView> m_sheetView;
};
