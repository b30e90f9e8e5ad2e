#pragma once

#include "cards/CardData.h"
#include "core/ui/FormManager.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QTreeView;

namespace fb {
class DataSet;
}

// Makes the card model of a card window (the card data class of the factory's table).
using TCardDataMaker = std::function<std::unique_ptr<TCardData>(QWidget* owner, bool forPdf, qint64 id,
                                                                DataClass dataClass, QTreeView* tree,
                                                                fb::DataSet* dataSet)>;

// The base of every card window: one record shown read-only through its card model, with
// the documents of the record ("Презентация") and the clipboard. Made with an owner window
// it is in document mode: never shown, it writes one document and is freed.
class TCardForm : public TCardFormBase {
    Q_OBJECT
public:
    TCardForm(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
              const TCardDataMaker& makeData);
    ~TCardForm() override;

    qint64 GetObjectId() const override { return m_objectId; }
    TCardData* CardData() const { return m_cardData.get(); }
    // "DataQuery": the record's select over the data module's read transaction; each card sets its text.
    fb::DataSet* DataSet() const { return m_dataQuery.get(); }
    QToolBar* Toolbar() const { return m_toolbar; }
    QTreeView* Tree() const { return m_tree; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    QAction* SavePhotosItem() const { return m_savePhotosItem; }
    bool DocumentMode() const { return m_documentMode; }

    // The caption is the card's title; cards add to it.
    virtual void SetCaption();
    // The lines of the card, added through the card model's adders.
    virtual void BuildItems() {}
    // The value of a line that has no column of its own.
    virtual void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text);

    bool FillAndBuild();
    // Document mode: opens and fills the card and writes the document; false on failure
    // (already shown to the user).
    bool BuildDocument(TCardDocumentFormat format);

    void ExportToWord();
    void ExportToPdf();
    void CopyAllToClipboard();
    void CopyValueToClipboard();
    void SavePhotosToFolder();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void popupRequested(const QPoint& pos);
    // The fill of a window on its first showing.
    void showCard();

    qint64 m_objectId;
    bool m_documentMode;
    bool m_shown = false;
    std::unique_ptr<fb::DataSet> m_dataQuery;
    QToolBar* m_toolbar = nullptr;
    QTreeView* m_tree = nullptr;
    QMenu* m_popupMenu = nullptr;
    QAction* m_savePhotosItem = nullptr;
    std::unique_ptr<TCardData> m_cardData;
};
