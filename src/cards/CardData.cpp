/*
 * Holds a card as a list of TCardItem lines and shows it in a QTreeView. OnBuildItems adds lines
 * through the Add* methods, and FillItems reads each line's value from the first row of the data
 * set. BuildTree then groups the remaining non-empty lines under their headings in the tree model,
 * while MeasureItem, DrawText and the click handlers serve the view. FillItems needs the set that
 * Open left open, since AddItem resolves columns only on an open set and Fill reads row 0;
 * FillItems closes the set when done. Documents go through replaceable Word and PDF makers and a
 * replaceable PDF file dialog.
 */
#include "cards/CardData.h"

#include "cards/CardTree.h"
#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "firebird/DataSet.h"
#include "framework/itemlist/WebLink.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// Empty until SetCardDocumentMakers fills it; BuildDocument reports a missing maker as an error.
TCardDocumentMakers& documentMakers() {
    static TCardDocumentMakers makers;
    return makers;
}

// Returns the chosen path, or empty text on cancel. The proposed name is preselected, and Qt adds
// the pdf suffix when the typed name has none.
QString askPdfFileByDialog(QWidget* owner, const QString& title, const QString& filter, const QString& proposed) {
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilter(filter);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The file question BuildDocument asks. SetPdfFileDialog can replace it, and passing an empty
// function restores the Qt dialog.
TPdfFileDialog& pdfFileDialog() {
    static TPdfFileDialog dialog = askPdfFileByDialog;
    return dialog;
}

bool isFloatKind(fb::FieldKind kind) {
    return kind == fb::FieldKind::Float || kind == fb::FieldKind::Double || kind == fb::FieldKind::Numeric;
}

// The row text of a node: both columns, trimmed of control characters and blanks.
QString rowText(const TCardItem& item) {
    return TrimBlanks(item.ColumnText(0) + u'\t' + item.ColumnText(1));
}

// Depth-first: each row comes before its children and ends with CRLF, without indentation, so a
// heading's caption is followed directly by its lines.
void appendRows(const std::vector<std::unique_ptr<TCardTreeModel::Node>>& nodes, QString& text) {
    for (const auto& node : nodes) {
        text += rowText(*node->Item) + QStringLiteral("\r\n");
        appendRows(node->Children, text);
    }
}

// DrawText greys a non-link value equal to this text.
const QString kNoInformation = QStringLiteral("Нет информации");

} // namespace

// --- TCardItemObject -----------------------------------------------------------------

void TCardItemObject::Click(QTreeView*, const QPoint&, const QRect&) {}
void TCardItemObject::DblClick(QTreeView*, const QPoint&, const QRect&) {}
// The base item object does nothing on clicks and yields no document text, Word output or HTML;
// subclasses override what they use.
QString TCardItemObject::GetDocumentText() {
    return {};
}
void TCardItemObject::WriteWord(TCardWordWriter&) {}
QString TCardItemObject::WriteHtml(const QString&) {
    return {};
}

// --- TCardItem -----------------------------------------------------------------------

bool TCardItem::Fill(fb::DataSet& dataSet) {
    // Returns false when reading the column throws or the item object fails to load; FillItems
    // then deletes the line.
    bool ok = true;
    // Without a column index or a row, Value keeps what it had, such as the text AddItem took from
    // OnGetFieldText.
    if (Field >= 0 && dataSet.rowCount() > 0) {
        try {
            const fb::FieldValue v = dataSet.field(0, Field);
            const fb::FieldInfo& info = v.info();
            // Flags are small integers in the database: a line added as a boolean reads them so.
            const bool boolean = info.kind == fb::FieldKind::Boolean ||
                                 (info.isInteger() && (!TrueText.isEmpty() || !FalseText.isEmpty()));
            // Reference lines: a text column holds several values for GetValuesText, an integer
            // column holds one id, and a null, zero or negative id clears the line.
            if (ReferenceKind != 0) {
                if (info.isText())
                    Value = References().GetValuesText(dataSet.tag(), ReferenceKind, v.asString(), ReferenceAttribute);
                else if (!v.isNull() && v.asInt64() > 0)
                    Value = References().GetValueText(dataSet.tag(), ReferenceKind, v.asInt64(), ReferenceAttribute);
                else
                    Value.clear();
            } else if (boolean) {
                Value = v.asBool() ? TrueText : FalseText;
            } else if (info.isNumeric() && (v.isNull() || v.asDouble() == 0)) {
                Value.clear();
            } else if (isFloatKind(info.kind)) {
                Value = FloatToTextTrimmed(v.asDouble(), 2);
            } else {
                Value = TDataSetFieldRow(dataSet, 0).Text(Name);
            }
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ok = false;
        }
    }
    // Prefix and suffix attach only to a non-empty value, each with one space: Suffix m on 50
    // gives "50 m". An empty value stays empty so the line can still collapse.
    if (!Value.isEmpty()) {
        if (!Prefix.isEmpty())
            Value = Prefix + u' ' + Value;
        if (!Suffix.isEmpty())
            Value += u' ' + Suffix;
    }
    // The object gets the value and caption before Load, so its loading can use them. An
    // exception, or a LoadError the object set itself, marks the line as failed.
    if (ItemObject) {
        ItemObject->Text = Value;
        ItemObject->Caption = Caption;
        try {
            ItemObject->Load();
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ItemObject->LoadError = true;
        }
        if (ItemObject->LoadError)
            ok = false;
    }
    return ok;
}

// Inline mode 1 folds the caption into the value; otherwise an item object's caption takes
// precedence over the line's own.
QString TCardItem::CaptionText() const {
    if (Inline == 1)
        return {};
    return ItemObject ? ItemObject->Caption : Caption;
}

// With Inline 1, caption "Agent:" and value "X" give "Agent: X"; an empty value stays empty,
// without the caption.
QString TCardItem::ValueText() const {
    QString value = ItemObject ? ItemObject->DisplayText() : Value;
    if (!value.isEmpty() && Inline == 1)
        value = Caption + u' ' + value;
    return value;
}

// A line with a caption puts the caption in column 0 and the value in column 1; without one, the
// value moves to column 0 and column 1 is empty.
QString TCardItem::ColumnText(int column) const {
    const QString caption = CaptionText();
    if (column == 0)
        return caption.isEmpty() ? ValueText() : caption;
    return caption.isEmpty() ? QString() : ValueText();
}

bool TCardItem::IsEmptyLine() const {
    // The no-break space of a spacer row is a value: the row must not collapse.
    return TrimBlanks(Value).isEmpty() && (!ItemObject || ItemObject->IsEmpty);
}

// FontStyle is a bit set (1 bold, 2 italic, 4 underline, 8 strike-out), so 5 gives bold underlined
// text. A FontSize of 0 takes the default size, and a resulting size of 0 or less keeps the base
// font's size.
QFont TCardItem::LineFont(const QFont& base, int defaultSize) const {
    QFont font = base;
    const int size = FontSize != 0 ? FontSize : defaultSize;
    if (size > 0)
        font.setPointSize(size);
    font.setBold(FontStyle & 1);
    font.setItalic(FontStyle & 2);
    font.setUnderline(FontStyle & 4);
    font.setStrikeOut(FontStyle & 8);
    return font;
}

// --- TCardItemList -------------------------------------------------------------------

int TCardItemList::IndexOf(const QString& name) const {
    // A linear search that returns the first item with that name, or -1.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name == name)
            return int(i);
    return -1;
}

TCardItem* TCardItemList::Find(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
}

int TCardItemList::Add(std::unique_ptr<TCardItem> item) {
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

// Destroys the item; every later index moves down by one, which the FillItems loop relies on.
void TCardItemList::Delete(int index) {
    m_items.erase(m_items.begin() + index);
}

// --- documents -----------------------------------------------------------------------

void SetCardDocumentMakers(TCardDocumentMakers makers) {
    documentMakers() = std::move(makers);
}

const TCardDocumentMakers& CardDocumentMakers() {
    return documentMakers();
}

void SetPdfFileDialog(TPdfFileDialog dialog) {
    // An empty function restores the Qt dialog rather than leaving none.
    pdfFileDialog() = dialog ? std::move(dialog) : TPdfFileDialog(askPdfFileByDialog);
}

// --- TCardData -----------------------------------------------------------------------

TCardData::TCardData(QWidget* owner, bool forPdf, qint64 objectId, ::DataClass dataClass, QTreeView* tree,
                     fb::DataSet* dataSet)
    : Tree(tree), DataClass(dataClass), DataKind(GetDataClassKind(dataClass)), Owner(owner), ForPdf(forPdf),
      DataSet(dataSet), ObjectId(objectId), m_model(std::make_unique<TCardTreeModel>(*this)) {
    // The default font size comes from the tree, or from the application when there is no tree;
    // without a tree, no model, delegate or signal is attached.
    DefaultFontSize = (tree ? tree->font() : QApplication::font()).pointSize();
    if (!tree)
        return;
    m_delegate = std::make_unique<TCardItemDelegate>(*this, nullptr);
    tree->setModel(m_model.get());
    tree->setItemDelegate(m_delegate.get());
    // The model is the context of each connection, so the connections end with it; they are also
    // kept so the destructor can disconnect them.
    m_connections.push_back(QObject::connect(tree, &QTreeView::clicked, m_model.get(), [this] { Click(); }));
    m_connections.push_back(
        QObject::connect(tree, &QTreeView::doubleClicked, m_model.get(), [this] { DblClick(); }));
    // Wrapped lines change their height with the width of their column.
    m_connections.push_back(QObject::connect(tree->header(), &QHeaderView::sectionResized, m_model.get(),
                                             [tree] { tree->doItemsLayout(); }));
}

TCardData::~TCardData() {
    // Disconnecting first stops clicks and resizes from reaching this object while it is torn
    // down.
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    if (Tree) {
        // Detaches only what the tree still uses from this card, leaving any model or delegate set
        // later in place.
        if (Tree->model() == m_model.get())
            Tree->setModel(nullptr);
        if (Tree->itemDelegate() == m_delegate.get())
            Tree->setItemDelegate(nullptr);
    }
}

bool TCardData::IsFieldVisible(const QString&) const {
    return true;
}

void TCardData::Load() {
    MakeTitle();
}

int TCardData::AddItem(const QString& name, const QString& objectName, std::function<void(QTreeView*)> onClick,
                       const QString& falseText, const QString& trueText, const QString& suffix,
                       const QString& prefix, int referenceAttribute, int referenceKind, bool isGroup, bool isLink,
                       std::unique_ptr<TCardItemObject> object, const QString& caption) {
    // Headings are always kept. A line is dropped with -1 only when neither its name nor its
    // object's name is visible. With only the name visible the object is discarded; with only the
    // object visible no column is looked up.
    const bool nameVisible = isGroup || IsFieldVisible(name);
    const bool objectVisible = object && IsFieldVisible(objectName);
    if (!nameVisible && !objectVisible)
        return -1;
    auto item = std::make_unique<TCardItem>();
    item->Name = name;
    if (nameVisible && !isGroup && DataSet && DataSet->isOpen())
        item->Field = DataSet->fieldIndex(name);
    item->Caption = caption;
    if (objectVisible)
        item->ItemObject = std::move(object);
    item->IsLink = isLink;
    item->IsGroup = isGroup;
    item->ReferenceKind = referenceKind;
    item->ReferenceAttribute = referenceAttribute;
    item->Prefix = prefix;
    item->Suffix = suffix;
    item->TrueText = trueText;
    item->FalseText = falseText;
    item->OnClick = std::move(onClick);
    TCardItem* added = item.get();
    const int index = Items.Add(std::move(item));
    // A non-group line whose name got no column index (Field below zero) takes its text at once
    // from OnGetFieldText, e.g. a calculated NOTE_STR. Fill later keeps that text, because it
    // reads only lines that have a column.
    if (!isGroup && added->Field < 0 && OnGetFieldText && DataSet) {
        QString text;
        OnGetFieldText(*DataSet, name, text);
        added->Value = text;
    }
    return index;
}

int TCardData::AddGroup(const QString& caption) {
    return AddItem(QString(), QString(), {}, {}, {}, {}, {}, 0, 0, true, false, nullptr, caption);
}

int TCardData::AddField(const QString& name, const QString& caption, std::function<void(QTreeView*)> onClick,
                        const QString& suffix, const QString& prefix, bool isLink) {
    return AddItem(name, QString(), std::move(onClick), {}, {}, suffix, prefix, 0, 0, false, isLink, nullptr,
                   caption);
}

int TCardData::AddBoolean(const QString& name, const QString& caption, const QString& falseText,
                          const QString& trueText, bool isLink) {
    return AddItem(name, QString(), {}, falseText, trueText, {}, {}, 0, 0, false, isLink, nullptr, caption);
}

int TCardData::AddReference(const QString& name, const QString& caption, const QString& suffix,
                            const QString& prefix, int referenceAttribute, int referenceKind, bool isLink) {
    return AddItem(name, QString(), {}, {}, {}, suffix, prefix, referenceAttribute, referenceKind, false, isLink,
                   nullptr, caption);
}

// The object's name decides its visibility. The line name may be empty, which leaves the object
// without field text of its own.
int TCardData::AddObject(const QString& name, const QString& objectName, std::unique_ptr<TCardItemObject> object,
                         const QString& caption) {
    return AddItem(name, objectName, {}, {}, {}, {}, {}, 0, 0, false, false, std::move(object), caption);
}

// Out-of-range indexes are ignored, so the -1 returned for a hidden line can be passed straight
// in.
void TCardData::SetItemStyle(int index, quint8 inlineMode, int fontSize, int fontStyle) {
    if (index < 0 || index >= Items.Count())
        return;
    TCardItem* item = Items.Items(index);
    item->Inline = inlineMode;
    item->FontSize = fontSize;
    item->FontStyle = fontStyle;
}

// Each parameter is set only if the select has it, so one Open serves selects with any subset of
// ID, DBUSER_ID and DATA_CLASS. Any exception from the query, Load or OnAfterOpen is logged and
// leaves Failed set.
void TCardData::Open() {
    Failed = false;
    try {
        DataSet->close();
        if (DataSet->hasParam(QStringLiteral("ID")))
            DataSet->setParam(QStringLiteral("ID"), ObjectId);
        if (DataSet->hasParam(QStringLiteral("DBUSER_ID")))
            DataSet->setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        if (DataSet->hasParam(QStringLiteral("DATA_CLASS")))
            DataSet->setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        DataSet->open();
        Load();
        if (OnAfterOpen)
            OnAfterOpen();
    } catch (const std::exception& e) {
        Failed = true;
        WriteErrorLog(e);
    }
}

void TCardData::FillItems() {
    Failed = false;
    // The model drops its nodes before Items is cleared, because the nodes point at the items.
    m_model->Clear();
    Items.Clear();
    try {
        if (OnBuildItems)
            OnBuildItems();
    } catch (const std::exception& e) {
        Failed = true;
        WriteErrorLog(e);
    }
    // A line that cannot be read is left out; the rest of the card still shows.
    if (!Failed && DataSet) {
        // The index advances only past a kept line, because Delete shifts the next line into
        // place.
        for (int i = 0; i < Items.Count();) {
            if (Items.Items(i)->Fill(*DataSet))
                ++i;
            else
                Items.Delete(i);
        }
    }
    // The set is closed even when building failed; the lines already hold their text.
    if (DataSet)
        DataSet->close();
}

// Lines before the first heading become roots, and later lines become children of the last
// heading. While a heading is open it is always the last root, since its lines go into it, so
// closeGroup can pop it when it has no children. Example: heading A, an empty line, heading B,
// line x gives one root, B, with child x.
void TCardData::BuildTree() {
    Failed = false;
    using Node = TCardTreeModel::Node;
    try {
        std::vector<std::unique_ptr<Node>> roots;
        Node* group = nullptr;
        // A group without lines is dropped when the next one starts and at the end.
        auto closeGroup = [&] {
            if (group && group->Children.empty())
                roots.pop_back();
            group = nullptr;
        };
        for (int i = 0; i < Items.Count(); ++i) {
            TCardItem* item = Items.Items(i);
            if (item->IsGroup) {
                closeGroup();
                auto node = std::make_unique<Node>();
                node->Item = item;
                node->Row = int(roots.size());
                group = node.get();
                roots.push_back(std::move(node));
            } else if (!item->IsEmptyLine()) {
                auto node = std::make_unique<Node>();
                node->Item = item;
                if (group) {
                    node->Parent = group;
                    node->Row = int(group->Children.size());
                    group->Children.push_back(std::move(node));
                } else {
                    node->Row = int(roots.size());
                    roots.push_back(std::move(node));
                }
            }
        }
        closeGroup();
        m_model->SetNodes(std::move(roots));
        if (Tree) {
            Tree->expandAll();
            spanRows(QModelIndex());
        }
    } catch (const std::exception& e) {
        Failed = true;
        WriteErrorLog(e);
    }
}

bool TCardData::SpansRow(const TCardItem& item) {
    // A rich line without caption draws itself across the row, once.
    if (item.ItemObject)
        return item.ItemObject->Caption.isEmpty();
    // A value without caption has no second column either.
    return item.IsGroup || item.Inline == 1 || item.Caption.isEmpty();
}

void TCardData::spanRows(const QModelIndex& parent) {
    // A heading, an Inline line and a rich line without caption have nothing in the second
    // column: they take the row.
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        Tree->setFirstColumnSpanned(row, parent, SpansRow(*m_model->ItemAt(index)));
        spanRows(index);
    }
}

TCardItem* TCardData::GetFocusedItem() const {
    return Tree ? m_model->ItemAt(Tree->currentIndex()) : nullptr;
}

QString TCardData::GetAllText() const {
    QString text;
    appendRows(m_model->Nodes(), text);
    return text;
}

QString TCardData::GetFocusedValue() const {
    const TCardItem* item = GetFocusedItem();
    return item ? item->ValueText() : QString();
}

// One text line of the tree font plus 4 pixels of padding.
int TCardData::defaultNodeHeight() const {
    const QFont font = Tree ? Tree->font() : QApplication::font();
    return QFontMetrics(font).height() + 4;
}

// Rows with item objects are measured by the object, using the tree font at the default size. A
// text row takes the larger of the default height and the wrapped height of each non-empty column
// plus 2, and a spanning row wraps across the whole viewport. A 350-pixel column wraps at 346
// minus twice kCardTextMargin, never below 1.
int TCardData::MeasureItem(const QStyleOptionViewItem& option, const QModelIndex& index) {
    TCardItem* item = m_model->ItemAt(index);
    if (!item)
        return defaultNodeHeight();
    if (item->ItemObject) {
        QStyleOptionViewItem plain = option;
        plain.font = Tree ? Tree->font() : QApplication::font();
        if (DefaultFontSize > 0)
            plain.font.setPointSize(DefaultFontSize);
        return item->ItemObject->MeasureHeight(Tree, plain, index);
    }
    const QFontMetrics metrics(item->LineFont(option.font, DefaultFontSize));
    int height = defaultNodeHeight();
    for (int column = 0; column < 2; ++column) {
        const QString text = item->ColumnText(column);
        if (text.isEmpty())
            continue;
        int width = Tree ? Tree->columnWidth(column) : 200;
        if (Tree && SpansRow(*item))
            width = Tree->viewport()->width();
        width = std::max(1, width - 2 * kCardTextMargin - 4);
        const int needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
        height = std::max(height, needed + 2);
    }
    return height;
}

// Rows that are neither headings nor object rows are only restyled through option and return true,
// as does a captioned object's caption cell. Headings and the other object cells are painted here
// and return false.
bool TCardData::DrawText(QPainter* painter, QStyleOptionViewItem& option, const QModelIndex& index) {
    TCardItem* item = m_model->ItemAt(index);
    if (!item)
        return true;
    const bool plain = !item->IsGroup && !item->ItemObject;
    // Only the row and the parent are compared, so both cells of the current row count as focused.
    const bool focused = Tree && Tree->currentIndex().row() == index.row() &&
                         Tree->currentIndex().parent() == index.parent();
    // A value equal to kNoInformation is grey unless the line is a link. A link is blue except on
    // the focused row, where it keeps the normal text colour.
    if (!item->IsLink && item->ValueText() == kNoInformation)
        option.palette.setColor(QPalette::Text, QColor(192, 192, 192));
    else if (item->IsLink && !focused)
        option.palette.setColor(QPalette::Text, QColor(0, 0, 255));
    option.font = item->LineFont(option.font, DefaultFontSize);
    if (plain)
        return true;
    // The background and the selection, as every row has them.
    QStyleOptionViewItem background = option;
    // The background is drawn with no text, so the text painted afterwards is the only text.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
    if (item->IsGroup) {
        drawGroupHeader(painter, option, *item);
        return false;
    }
    TCardItemObject* object = item->ItemObject.get();
    // The caption cell of a captioned object is filled with the window colour and deselected so it
    // reads as a label; its text is then drawn as plain text.
    if (index.column() == 0 && !object->Caption.isEmpty()) {
        painter->save();
        painter->fillRect(option.rect.adjusted(-kCardTextMargin, 0, kCardTextMargin, 0),
                          option.palette.color(QPalette::Window));
        painter->restore();
        option.palette.setColor(QPalette::Text, option.palette.color(QPalette::WindowText));
        option.state &= ~QStyle::State_Selected;
        return true;
    }
    painter->save();
    object->Paint(Tree, painter, option.rect, index.column(), index);
    painter->restore();
    return false;
}

// Draws a rule across the cell at two thirds of the default row height. In column 0 the rule
// starts after the bold caption and in column 1 at the cell's left edge, so it runs on across the
// row; the caption sits at the bottom of the cell.
void TCardData::drawGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const TCardItem& item) {
    painter->save();
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor color = selected ? option.palette.color(QPalette::HighlightedText)
                                  : option.palette.color(QPalette::Link);
    painter->setPen(color);
    const QFontMetrics metrics(font);
    const QString text = option.index.column() == 0 ? item.Caption : QString();
    const QRect cell = option.rect;
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const int y = cell.top() + defaultNodeHeight() * 2 / 3;
    const int left = text.isEmpty() ? cell.left() : cell.left() + textWidth + 2 * kCardTextMargin + 4;
    painter->drawLine(left, y, cell.right() - kCardTextMargin, y);
    if (!text.isEmpty()) {
        const int top = cell.bottom() - metrics.height() - 1;
        painter->drawText(QPoint(cell.left() + kCardTextMargin + 2, top + metrics.ascent()), text);
    }
    painter->restore();
}

// Only rows with an item object have a click place. The point is the cursor in viewport
// coordinates. The cell covers both columns when the object has no caption and only the value
// column otherwise, narrowed by one pixel on each side.
bool TCardData::clickPlace(TCardItem*& item, QPoint& point, QRect& cell) const {
    if (!Tree)
        return false;
    const QModelIndex current = Tree->currentIndex();
    item = m_model->ItemAt(current);
    if (!item || !item->ItemObject)
        return false;
    point = Tree->viewport()->mapFromGlobal(QCursor::pos());
    const QModelIndex first = current.siblingAtColumn(0);
    const QModelIndex second = current.siblingAtColumn(1);
    cell = item->ItemObject->Caption.isEmpty() ? Tree->visualRect(first).united(Tree->visualRect(second))
                                               : Tree->visualRect(second);
    cell.adjust(1, 0, -1, 0);
    return true;
}

void TCardData::Click() {
    TCardItem* item = nullptr;
    QPoint point;
    QRect cell;
    if (clickPlace(item, point, cell))
        item->ItemObject->Click(Tree, point, cell);
}

// An item object gets the double-click first; otherwise only link lines react, through their
// OnClick or by opening their value.
void TCardData::DblClick() {
    TCardItem* item = nullptr;
    QPoint point;
    QRect cell;
    if (clickPlace(item, point, cell)) {
        item->ItemObject->DblClick(Tree, point, cell);
        return;
    }
    item = GetFocusedItem();
    if (!item || !item->IsLink)
        return;
    if (item->OnClick)
        item->OnClick(Tree);
    else
        openValue(*item);
}

void TCardData::openValue(const TCardItem& item) {
    const QString text = item.ValueText().trimmed();
    if (text.contains(u'@')) {
        // An address, not a command: the text is the path of a mailto URL, never its scheme.
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(text);
        QDesktopServices::openUrl(url);
        return;
    }
    OpenWebLink(Owner ? Owner : (Tree ? Tree->window() : nullptr), text);
}

// A Word document needs only its maker. A PDF first asks for the file, and a cancel returns
// quietly with Failed false, before any check for a missing maker. Unknown formats throw and end
// in the general handler below.
void TCardData::BuildDocument(TCardDocumentFormat format) {
    Failed = false;
    try {
        std::unique_ptr<TCardDocument> document;
        const TCardDocumentMakers& makers = documentMakers();
        if (format == cdfWord) {
            if (!makers.Word)
                throw EInvalidOperation(QStringLiteral("Word documents of cards are not built here"));
            document = makers.Word(*this, Owner);
        } else if (format == cdfPdf) {
            TDM* dm = TDM::instance();
            // Without the data module the id is the plain number. Any slash in the id text becomes
            // an underscore, so "12/3" proposes "Презентация <class> 12_3.pdf".
            QString idText = dm ? dm->GetObjectIdText(DataClass, ObjectId) : QString::number(ObjectId);
            // The proposal is a file name in the dialog's folder, not a path.
            idText.replace(u'/', u'_');
            const QString proposed = QStringLiteral("Презентация %1 %2.pdf").arg(DataClassCaption(DataClass), idText);
            const QString file = pdfFileDialog()(Owner, QStringLiteral("Выберите файл для сохранения презентации."),
                                                 QStringLiteral("PDF файл (*.pdf)"), proposed);
            if (file.isEmpty())
                return;
            if (!makers.Pdf)
                throw EInvalidOperation(QStringLiteral("PDF documents of cards are not built here"));
            document = makers.Pdf(*this, file, Owner);
        } else {
            throw EInvalidArgument(QStringLiteral("Неизвестный формат документа: %1").arg(int(format)));
        }
        // A maker may return no document; then nothing is built and no failure is recorded.
        if (document) {
            document->TitleInDocument = GetTitleInDocument();
            document->Build();
        }
    } catch (const ECardDocumentException& e) {
        // Document errors show their own message. The log gets the wrapped inner exception when
        // there is one, and the outer exception if the inner one is not a std::exception.
        Failed = true;
        ShowSystemMessageBox(Owner, e.message(), QStringLiteral("Ошибка"), MsgIcon::Error);
        if (e.Inner) {
            try {
                std::rethrow_exception(e.Inner);
            } catch (const std::exception& inner) {
                WriteErrorLog(inner);
            } catch (...) {
                WriteErrorLog(e);
            }
        } else {
            WriteErrorLog(e);
        }
    } catch (const std::exception& e) {
        Failed = true;
        WriteErrorLog(e);
        ShowErrorMessage(Owner);
    }
}
