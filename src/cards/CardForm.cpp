/*
 * Builds the read-only card window of one record and drives its card model. The constructor lays
 * out a toolbar and a tree and gets the model from the factory function. It then routes the
 * model's field-text and item-building callbacks to this form's virtual methods, which cards
 * override. A visible window opens and fills the model on its first showing. A form made with an
 * owner window is in document mode: its model gets no tree, and the form only writes a document
 * through BuildDocument.
 */
#include "cards/CardForm.h"

#include "cards/CardPhoto.h"
#include "core/data/Data.h"
#include "firebird/DataSet.h"
#include "framework/list/ToolbarItems.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Called from the constructor's initializer list, so without a data module the construction fails
// before any widget is made.
fb::Transaction& readTransaction() {
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("A card needs the data module"));
    return dm->DBTransaction;
}

} // namespace

TCardForm::TCardForm(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                     const TCardDataMaker& makeData)
    : TCardFormBase(manager, dataClass, owner), m_objectId(objectId), m_documentMode(owner != nullptr),
      m_dataQuery(std::make_unique<fb::DataSet>(readTransaction())) {
    // A card has its own taskbar entry and stays beside, not above, the window it came from.
    setWindowFlag(Qt::Window, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbTop"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    layout->addWidget(m_toolbar);

    // The tree shows the caption and value columns as plain read-only rows: no header, expanders
    // or indentation, and rows grow with wrapped text.
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("DataGrid"));
    m_tree->setFont(QFont(QStringLiteral("Arial"), 10));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(0);
    m_tree->setUniformRowHeights(false);
    m_tree->setWordWrap(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setItemsExpandable(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_tree, 1);

    m_popupMenu = new QMenu(this);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TCardForm::popupRequested);

    // The tree of a document is never drawn: the documents walk the lines, not the nodes.
    m_cardData = makeData(owner, forPdf, objectId, dataClass, m_documentMode ? nullptr : m_tree, m_dataQuery.get());
    // A maker without a model for this data class gives null, and the form cannot work without a
    // model.
    if (!m_cardData)
        throw EInvalidOperation(QStringLiteral("No card data for DataClass=%1").arg(int(dataClass)));
    // Both callbacks go to this form's virtual methods, so a card's overrides of GetFieldText and
    // BuildItems are the ones the model calls.
    m_cardData->OnGetFieldText = [this](fb::DataSet& ds, const QString& name, QString& text) {
        GetFieldText(ds, name, text);
    };
    m_cardData->OnBuildItems = [this] { BuildItems(); };
    // The columns are set once the model is in.
    m_tree->setColumnWidth(0, int(std::lround(190 * ScaleFactor())));
    m_tree->setColumnWidth(1, int(std::lround(274 * ScaleFactor())));

    QAction* presentation = AddToolbarSubmenu(m_toolbar, -1, QStringLiteral("Презентация"), 55, {});
    AddToolbarItem(presentation->menu(), -1, QStringLiteral("в Word"), 2, [this] { ExportToWord(); });
    AddToolbarItem(presentation->menu(), -1, QStringLiteral("в Pdf"), 54, [this] { ExportToPdf(); });
    // The button takes the width its caption needs, at least the height of the others.
    AddToolbarItem(m_toolbar, -1, QStringLiteral("Скопировать в буфер"), 30, [this] { CopyAllToClipboard(); },
                   65);
    AddToolbarItem(m_popupMenu, -1, QStringLiteral("Скопировать значение в буфер"), 30,
                   [this] { CopyValueToClipboard(); });
    m_savePhotosItem =
        AddToolbarItem(m_popupMenu, -1, QStringLiteral("Сохранить в папку"), 21, [this] { SavePhotosToFolder(); });

    // 500 by 600 at scale 1, scaled like the columns; showCard later calls LoadWindowSize.
    resize(int(std::lround(500 * ScaleFactor())), int(std::lround(600 * ScaleFactor())));
}

TCardForm::~TCardForm() {
    // The model lets go of the tree before the tree goes.
    m_cardData.reset();
}

void TCardForm::SetCaption() {
    setWindowTitle(m_cardData->Title);
}

void TCardForm::GetFieldText(fb::DataSet&, const QString&, QString& text) {
    // By default a line without a column of its own has an empty value.
    text.clear();
}

bool TCardForm::FillAndBuild() {
    // The tree is built only when filling succeeded, and the result tells the caller whether to
    // report an error.
    m_cardData->FillItems();
    if (!m_cardData->Failed)
        m_cardData->BuildTree();
    return !m_cardData->Failed;
}

bool TCardForm::BuildDocument(TCardDocumentFormat format) {
    m_cardData->Open();
    SetCaption();
    // The visible card's "в Word" and "в Pdf" say so when the record cannot be read.
    if (m_cardData->Failed) {
        // Messages go to the parent window, because a form in document mode is never shown itself.
        ShowErrorMessage(parentWidget());
        return false;
    }
    m_cardData->FillItems();
    if (m_cardData->Failed) {
        ShowErrorMessage(parentWidget());
        return false;
    }
    // A failure while writing the document shows nothing here; only the result reports it.
    m_cardData->BuildDocument(format);
    return !m_cardData->Failed;
}

void TCardForm::showCard() {
    m_cardData->Open();
    // When opening fails, the window keeps no caption, no lines and no restored size.
    if (m_cardData->Failed) {
        ShowErrorMessage(this);
        return;
    }
    SetCaption();
    // A filling failure is reported, but the window still gets its saved size.
    if (!FillAndBuild())
        ShowErrorMessage(this);
    LoadWindowSize();
}

void TCardForm::showEvent(QShowEvent* event) {
    // Filling happens on the first showing only, and never in document mode. Toolbar items scale
    // by the scale factor times the font ratio, and stay at 1 on an unscaled screen.
    if (!m_shown && !m_documentMode) {
        m_shown = true;
        showCard();
        const double scale = ScaleFactor();
        ScaleToolbarItems(m_toolbar, scale != 1.0 ? scale * FontRatio() : 1.0);
    }
    TCardFormBase::showEvent(event);
}

void TCardForm::moveEvent(QMoveEvent* event) {
    TCardFormBase::moveEvent(event);
    // Saved on every move and resize, so the last position and size are kept.
    SaveWindowSize();
}

void TCardForm::resizeEvent(QResizeEvent* event) {
    TCardFormBase::resizeEvent(event);
    SaveWindowSize();
}

void TCardForm::ExportToWord() {
    // The form manager makes the document from this card as owner, with its id and data class;
    // without a manager nothing happens.
    if (TFormManager* manager = TFormManager::instance())
        manager->CreateCardDocument(this, cdfWord, m_objectId, GetDataClass());
}

void TCardForm::ExportToPdf() {
    if (TFormManager* manager = TFormManager::instance())
        manager->CreateCardDocument(this, cdfPdf, m_objectId, GetDataClass());
}

void TCardForm::CopyAllToClipboard() {
    CopyToClipboardUnicode(m_cardData->GetAllText());
}

void TCardForm::CopyValueToClipboard() {
    CopyToClipboardUnicode(m_cardData->GetFocusedValue());
}

void TCardForm::SavePhotosToFolder() {
    TCardItem* item = m_cardData->GetFocusedItem();
    // Only a photo line has photos to save; any other line, or no data module, does nothing.
    auto* photos = item ? dynamic_cast<TCardPhotoObject*>(item->ItemObject.get()) : nullptr;
    TDM* dm = TDM::instance();
    if (!photos || !dm)
        return;
    // The photos are read through this card's own transaction, with their type passed as text.
    if (!dm->SavePhotosToFolder(this, m_dataQuery->transaction(), GetDataClass(), m_objectId,
                                QString::number(photos->PhotoType)))
        ShowErrorMessage(this);
}

void TCardForm::popupRequested(const QPoint& pos) {
    // The line under the pointer becomes the focused one, as a right click selects it.
    const QModelIndex index = m_tree->indexAt(pos);
    if (index.isValid())
        m_tree->setCurrentIndex(index);
    // With no focused line, the save item keeps the visibility it had at the last popup.
    if (TCardItem* item = m_cardData->GetFocusedItem())
        m_savePhotosItem->setVisible(dynamic_cast<TCardPhotoObject*>(item->ItemObject.get()) != nullptr);
    m_popupMenu->popup(m_tree->viewport()->mapToGlobal(pos));
}
