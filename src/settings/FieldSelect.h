#pragma once

#include <QObject>
#include <QTreeWidget>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QTreeWidgetItem;

namespace fb {
class Transaction;
}

// One field an administrator can choose.
struct TFieldRec {
    int FieldId = 0; // REFERENCE_VIEW_FIELD.ID
    QString Caption;
    bool Chosen = false;
};

// The selectable fields of one DataClass in load order, each chosen or not. A choice is
// stored as the "|"-joined ids of the chosen fields in load order.
class TFieldSelectList {
public:
    int Count() const { return int(m_items.size()); }
    TFieldRec* Item(int index) const { return m_items.at(size_t(index)).get(); }
    void Add(int id, const QString& caption, bool chosen);
    void Clear() { m_items.clear(); }
    // -1 when no record has the id.
    int IndexOfId(int id) const;
    void ClearChoice();
    QString GetChosenText() const;
    // Chooses the listed ids only; ids that no record has are left out. EConvertError for
    // a piece that is no number.
    void SetChosenText(const QString& text);

private:
    std::vector<std::unique_ptr<TFieldRec>> m_items;
};

// What a field is chosen for: the flag column of REFERENCE_VIEW_FIELD it must have set.
enum TFieldReferenceType : int { frtView = 1, frtExcel = 2, frtPublic = 3, frtEdit = 4 };

// Reads the selectable fields of a DataClass for one use. Database errors reach the caller.
class TFieldReferenceLoader {
public:
    explicit TFieldReferenceLoader(fb::Transaction& tr) : m_tr(tr) {}
    // EInvalidArgument for a use outside TFieldReferenceType.
    void Load(TFieldSelectList& list, int dataClass, int use);

private:
    fb::Transaction& m_tr;
};

// Shows a field list in two grids: the available fields and the chosen ones, the chosen
// grid in the order of choosing.
class TFieldSelectDualListViewer : public QObject {
    Q_OBJECT
public:
    TFieldSelectDualListViewer(TFieldSelectList& list, QTreeWidget* available, QTreeWidget* chosen);

    // Rebuilds both grids from the list.
    void Show();
    // The focused field of the available grid becomes chosen (and last in the chosen grid).
    void Choose();
    // The focused field of the chosen grid goes back.
    void Unchoose();

private:
    void setChosen(QTreeWidgetItem* focused, bool chosen);

    TFieldSelectList& m_list;
    QPointer<QTreeWidget> m_available;
    QPointer<QTreeWidget> m_chosen;
};

// A grid of field captions, one column without a header.
QTreeWidget* NewFieldGrid(QWidget* parent, const QString& name);
// The available and the chosen grid side by side under their captions, the buttons that move a
// field between them stacked in the middle.
QGridLayout* NewFieldGridsLayout(QWidget* parent, const QString& chosenCaption, QTreeWidget* available,
                                 QWidget* add, QWidget* remove, QTreeWidget* chosen);

// The body of a field window's database work: a failure is logged and answers false.
bool RunLogged(const std::function<void()>& body);
