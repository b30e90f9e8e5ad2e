#pragma once

#include "core/ui/DVForm.h"
#include "editing/contacts/FixedListData.h"
#include "framework/list/ViewDelegate.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class QTreeView;
class TSearchWords;

namespace fb {
class DataSet;
class Query;
class Transaction;
} // namespace fb

// What the list of persons and organisations linked to extremist or terrorist activity
// (TERRORIST) is searched for.
enum TTerroristSearchKind : quint8 {
    tsPersonName = 0,     // a person by the words of his name
    tsPersonPassport = 1, // a person by the words of his passport's series and number
    tsCompanyName = 2,    // an organisation by the words of its name
};

// The delimiters that split the typed texts into words; the database function gets the same
// text as :DELIMETERS.
const QString& TerroristDelimiters();

// The PERSON_TYPE list of a kind ("2,4" persons, "1,3" organisations) and the column searched;
// EInvalidArgument for another kind.
QString TerroristPersonTypes(quint8 kind);
QString TerroristSearchField(quint8 kind);

// The select of the entries (not deleted, of the kind's types) whose searched column holds every
// word as a whole word: the n-th word is :WORD_n. Without words it finds nothing.
QString BuildTerroristSql(quint8 kind, const QStringList& words, bool oneRow);
// The select with its parameters (:DELIMETERS and the words) set.
void PrepareTerroristQuery(fb::Query& query, quint8 kind, const TSearchWords& words, bool oneRow);
void PrepareTerroristDataSet(fb::DataSet& dataSet, quint8 kind, const QStringList& texts);

// Whether an entry matches the words of the texts, asked in the given transaction; false without
// words, and then nothing runs. A failure of the database is raised.
bool TerroristListHasMatch(fb::Transaction& tr, quint8 kind, const QStringList& texts);

// The rows of the list: of a fixed height, their text wrapped into as many lines as it fills.
class TMultiLineFixedRowDelegate : public TViewDelegate {
    Q_OBJECT
public:
    TMultiLineFixedRowDelegate(int rowHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_height;
};

// "Важное сообщение!": the entries of the list that the typed texts match.
class TfmShowTerroristWarning : public TParentedForm {
    Q_OBJECT
public:
    TfmShowTerroristWarning(QWidget* owner, quint8 kind, const QStringList& texts);
    ~TfmShowTerroristWarning() override;

    // Prepares the select and loads the list; a failure is logged and shown with the error box.
    void Load();
    TViewData* ViewData() const { return m_viewData.get(); }

    QLabel* laAttention;
    QLabel* laText;
    QTreeView* DataGrid;
    QPushButton* btClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    quint8 m_kind;
    QStringList m_texts;
    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TFixedListData> m_viewData;
    QString m_where;
    bool m_loaded = false;
};

void ShowTerroristWarning(QWidget* owner, quint8 kind, const QStringList& texts);

// What an editor runs when a name or passport was typed: the quick check in the editor's
// transaction and, on a match, the warning. Errors of either step are logged and shown with the
// error box; the check only informs and never stops the editing. True when the warning showed.
bool CheckTerroristList(QWidget* owner, fb::Transaction& tr, quint8 kind, const QStringList& texts);
