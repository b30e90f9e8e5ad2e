#pragma once

// The card model: what a card shows of one record, as an ordered list of lines under group
// headings. One model is drawn as the card tree, copied to the clipboard and written to
// Word and PDF.

#include "core/base/DataClasses.h"
#include "platform/Exceptions.h"

#include <QFont>
#include <QMetaObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QModelIndex;
class QPainter;
class QPoint;
class QRect;
class QStyleOptionViewItem;
class QTreeView;
class QWidget;
class TCardTreeModel;
class TCardItemDelegate;
class TCardWordWriter;

namespace fb {
class DataSet;
}

enum TCardDocumentFormat { cdfWord = 0, cdfPdf = 1 };

// The blank between a card cell's edge and its text, in pixels.
constexpr int kCardTextMargin = 1;

// A failure of a document writer that the user is told about in its own words; the failure
// behind it goes to the error log.
class ECardDocumentException : public Exception {
public:
    explicit ECardDocumentException(const QString& message, std::exception_ptr inner = nullptr)
        : Exception(message), Inner(std::move(inner)) {}
    QString className() const override { return QStringLiteral("ECardDocumentException"); }
    std::exception_ptr Inner;
};

// A rich line: loads, measures, draws and writes itself.
class TCardItemObject {
public:
    virtual ~TCardItemObject() = default;

    ::DataClass DataClass = 0;
    qint64 ObjectId = 0;
    bool IsEmpty = false;        // nothing to show: the line is left out
    bool TextInDocument = false; // documents take GetDocumentText as one text line
    QString Text;                // the line's value, copied before Load
    QString Caption;             // the line's caption, copied before Load
    bool LoadError = false;

    virtual void Load() = 0;
    // The height of the line's row; the painter's font is reset to the tree's own.
    virtual int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) = 0;
    virtual void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column,
                       const QModelIndex& index) = 0;
    // The point is in the tree's viewport coordinates, the rectangle the line's drawn part.
    virtual void Click(QTreeView* tree, const QPoint& point, const QRect& cell);
    virtual void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell);
    virtual QString GetDocumentText();
    virtual void WriteWord(TCardWordWriter& writer);
    // The HTML of the line's value cell; pictures go into the folder.
    virtual QString WriteHtml(const QString& folder);

    // Text, or one blank when it is empty.
    QString DisplayText() const { return Text.isEmpty() ? QStringLiteral(" ") : Text; }
};

class TCardData;

// One line of the card.
class TCardItem {
public:
    QString Name;
    int Field = -1; // the dataset column of that name, -1 for none
    QString Caption;
    QString Value;
    std::unique_ptr<TCardItemObject> ItemObject;
    bool IsLink = false;
    bool IsGroup = false;
    int ReferenceKind = 0;
    int ReferenceAttribute = 0;
    QString Prefix;
    QString Suffix;
    QString TrueText;
    QString FalseText;
    quint8 Inline = 0; // 1: caption and value together in the first column
    int FontStyle = 0; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    int FontSize = 0; // 0: the tree's size
    // Double click on a link line; none opens the value itself.
    std::function<void(QTreeView* tree)> OnClick;

    // Reads the value from the open dataset and loads the item object; false when either
    // failed (the failure is logged).
    bool Fill(fb::DataSet& dataSet);
    // The first column's caption (empty for an Inline line) and the value as shown.
    QString CaptionText() const;
    QString ValueText() const;
    // What the tree shows in a column.
    QString ColumnText(int column) const;
    bool IsEmptyLine() const;
    QFont LineFont(const QFont& base, int defaultSize) const;
};

// An owning list of lines.
class TCardItemList {
public:
    int Count() const { return int(m_items.size()); }
    TCardItem* Items(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const QString& name) const;
    TCardItem* Find(const QString& name) const;
    int Add(std::unique_ptr<TCardItem> item);
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TCardItem>> m_items;
};

// What writes a card document; the documents' subsystem plugs in its writers.
class TCardDocument {
public:
    virtual ~TCardDocument() = default;
    bool TitleInDocument = true;
    virtual void Build() = 0;
};
struct TCardDocumentMakers {
    std::function<std::unique_ptr<TCardDocument>(TCardData& data, QWidget* owner)> Word;
    std::function<std::unique_ptr<TCardDocument>(TCardData& data, const QString& fileName, QWidget* owner)> Pdf;
};
void SetCardDocumentMakers(TCardDocumentMakers makers);
const TCardDocumentMakers& CardDocumentMakers();

// The save dialog of a PDF document: the chosen file, empty when cancelled. Tests answer it.
using TPdfFileDialog =
    std::function<QString(QWidget* owner, const QString& title, const QString& filter, const QString& proposed)>;
void SetPdfFileDialog(TPdfFileDialog dialog);

class TCardData {
public:
    TCardData(QWidget* owner, bool forPdf, qint64 objectId, ::DataClass dataClass, QTreeView* tree,
              fb::DataSet* dataSet);
    virtual ~TCardData();
    TCardData(const TCardData&) = delete;
    TCardData& operator=(const TCardData&) = delete;

    QTreeView* Tree = nullptr;
    TCardItemList Items;
    ::DataClass DataClass = 0;
    int DataKind = 0;
    int DefaultFontSize = 0; // in points
    QWidget* Owner = nullptr;
    bool ForPdf = false;
    fb::DataSet* DataSet = nullptr;
    qint64 ObjectId = 0;
    QString Title;
    bool Failed = false;
    std::function<void()> OnBuildItems;
    std::function<void()> OnAfterOpen;
    std::function<void(fb::DataSet& dataSet, const QString& fieldName, QString& text)> OnGetFieldText;

    // The row height of a line, and its drawing: false when the cell is drawn here, true
    // when the tree's own drawing should write its text (with the option as changed).
    virtual int MeasureItem(const QStyleOptionViewItem& option, const QModelIndex& index);
    virtual bool DrawText(QPainter* painter, QStyleOptionViewItem& option, const QModelIndex& index);
    virtual void Load();
    virtual void MakeTitle() = 0;
    virtual bool GetTitleInDocument() const { return true; }
    virtual bool IsFieldVisible(const QString& fieldName) const;

    // Adders: the index of the new line, -1 when nothing was added.
    int AddGroup(const QString& caption);
    int AddField(const QString& name, const QString& caption, std::function<void(QTreeView*)> onClick = {},
                 const QString& suffix = {}, const QString& prefix = {}, bool isLink = false);
    int AddBoolean(const QString& name, const QString& caption, const QString& falseText, const QString& trueText,
                   bool isLink = false);
    int AddReference(const QString& name, const QString& caption, const QString& suffix, const QString& prefix,
                     int referenceAttribute, int referenceKind, bool isLink = false);
    int AddObject(const QString& name, const QString& objectName, std::unique_ptr<TCardItemObject> object,
                  const QString& caption);
    // fontStyle: the bits 1 bold, 2 italic, 4 underline, 8 strike-out.
    void SetItemStyle(int index, quint8 inlineMode, int fontSize, int fontStyle);

    void Open();
    void FillItems();
    void BuildTree();
    TCardItem* FindItem(const QString& name) const { return Items.Find(name); }
    TCardItem* GetItem(int index) const { return Items.Items(index); }
    int GetCount() const { return Items.Count(); }
    TCardItem* GetFocusedItem() const;
    // Every row of the tree in tree order as "caption\tvalue\r\n".
    QString GetAllText() const;
    QString GetFocusedValue() const;
    void BuildDocument(TCardDocumentFormat format);

    TCardTreeModel* Model() const { return m_model.get(); }
    // The tree's clicks on the focused line.
    void Click();
    void DblClick();

protected:
    int AddItem(const QString& name, const QString& objectName, std::function<void(QTreeView*)> onClick,
                const QString& falseText, const QString& trueText, const QString& suffix, const QString& prefix,
                int referenceAttribute, int referenceKind, bool isGroup, bool isLink,
                std::unique_ptr<TCardItemObject> object, const QString& caption);

    // A line whose first column takes the whole row.
    static bool SpansRow(const TCardItem& item);

private:
    void spanRows(const QModelIndex& parent);
    void drawGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const TCardItem& item);
    int defaultNodeHeight() const;
    // The point and the rectangle a rich line's clicks get.
    bool clickPlace(TCardItem*& item, QPoint& point, QRect& cell) const;
    void openValue(const TCardItem& item);

    std::unique_ptr<TCardTreeModel> m_model;
    std::unique_ptr<TCardItemDelegate> m_delegate;
    std::vector<QMetaObject::Connection> m_connections;
};
