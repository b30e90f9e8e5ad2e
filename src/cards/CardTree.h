#pragma once

// The card tree: a model whose nodes point at the lines of a card model, and the delegate
// that measures and draws them through the card model.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class TCardData;
class TCardItem;

class TCardTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TCardTreeModel(TCardData& data) : m_data(data) {}
    ~TCardTreeModel() override;

    struct Node {
        TCardItem* Item = nullptr;
        Node* Parent = nullptr;
        int Row = 0;
        std::vector<std::unique_ptr<Node>> Children;
    };

    // Replaces the nodes (children of the one root node).
    void SetNodes(std::vector<std::unique_ptr<Node>> nodes);
    void Clear();
    const std::vector<std::unique_ptr<Node>>& Nodes() const { return m_nodes; }
    TCardItem* ItemAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TCardData& m_data;
    std::vector<std::unique_ptr<Node>> m_nodes;
};

class TCardItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TCardItemDelegate(TCardData& data, QObject* parent) : QStyledItemDelegate(parent), m_data(data) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TCardData& m_data;
};
