#pragma once

// The sheet and block trees of the template editor: models whose cells are read from the
// collections' items when the view asks, and the block tree's delegate, which draws each block
// in its caption font and colours, as tall as its caption needs.

#include "exchange/template/ExcelTemplate.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class QTreeView;

// One column, "Название группы": the sheets' names.
class TExcelSectionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TExcelSectionModel(TExcelSections& sections, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The collection is changed between the two (a load, a move, a delete).
    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }

private:
    TExcelSections& m_sections;
};

// "№" (centred) and "Заголовок блока".
class TExcelBlockModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TExcelBlockModel(TExcelBlocks& blocks, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    TExcelBlock* Block(int row) const { return m_blocks.GetItem(row); }
    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }

private:
    TExcelBlocks& m_blocks;
};

// The font of a caption: the view's family in the record's size and style bits.
QFont ExcelFontOf(const QFont& base, const TExcelFont& font);

// Rows of several lines: the caption word-wrapped in its font, plus 2 pixels, and for an
// objects block one default row more, in which "информация по объектам..." is drawn.
class TExcelBlockDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The view shows a TExcelBlockModel.
    explicit TExcelBlockDelegate(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a one-line row of the view's font.
    int DefaultRowHeight() const;
    int RowHeight(const TExcelBlock& block) const;

private:
    QTreeView* m_view;
};
