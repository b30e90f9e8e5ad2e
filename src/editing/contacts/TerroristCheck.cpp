/*
 * Searches the terrorist table for texts typed into the editors and warns when an entry matches.
 * The texts are cut into distinct words at TerroristDelimiters, and BuildTerroristSql puts one
 * condition per word on the name or passport column, with the words as parameters.
 * CheckTerroristList runs a one-row query in the caller's transaction. On a match it shows a modal
 * window whose grid lists every matching entry through the data module's transaction, with rows of
 * fixed height. Errors are logged and shown, and count as no match.
 */
#include "editing/contacts/TerroristCheck.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "editing/contacts/FixedListData.h"
#include "editing/contacts/SearchWords.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// The unscaled height of the warning grid's rows; ScaleValue scales it where it is used.
constexpr int kRowHeight = 41;

void checkKind(quint8 kind) {
    // Any kind above tsCompanyName throws before any SQL is built.
    if (kind > tsCompanyName)
        throw EInvalidArgument(QStringLiteral("Неизвестный вид поиска в перечне: %1").arg(kind));
}

// A word with a character that the list's columns cannot hold is in no entry.
bool wordsFitTheList(const TSearchWords& words) {
    for (const QString& word : words.Words())
        if (!Win1251::fitsColumn(word))
            return false;
    return true;
}

// The names follow the SQL: WORD_0, WORD_1 and so on in word order, plus DELIMETERS spelled as in
// the SQL. With no words nothing is set, because the SQL then has no parameters.
void setWordParams(const TSearchWords& words,
                   const std::function<void(const QString&, const QString&)>& set) {
    if (words.IsEmpty())
        return;
    set(QStringLiteral("DELIMETERS"), TerroristDelimiters());
    for (int n = 0; n < words.Count(); ++n)
        set(QStringLiteral("WORD_") + QString::number(n), words[n]);
}

} // namespace

const QString& TerroristDelimiters() {
    static const QString delimiters = QStringLiteral(" ();,.:\"/*[]{}«»");
    return delimiters;
}

QString TerroristPersonTypes(quint8 kind) {
    checkKind(kind);
    // Company searches take person types 1 and 3; every other kind takes 2 and 4.
    return kind == tsCompanyName ? QStringLiteral("1,3") : QStringLiteral("2,4");
}

QString TerroristSearchField(quint8 kind) {
    checkKind(kind);
    // Only the passport kind searches the PASSPORT column; the others search NAME.
    return kind == tsPersonPassport ? QStringLiteral("PASSPORT") : QStringLiteral("NAME");
}

QString BuildTerroristSql(quint8 kind, const QStringList& words, bool oneRow) {
    const QString column = TerroristSearchField(kind);
    // Example with two words on NAME: "NAME CONTAINING :WORD_0 and NAME CONTAINING :WORD_1", then
    // udf_is_word_present on :WORD_0 and :WORD_1.
    QString sql =
        QStringLiteral("SELECT ID, NAME, BIRTH_DATE, PASSPORT FROM TERRORIST WHERE PERSON_TYPE IN (") +
        TerroristPersonTypes(kind) + QStringLiteral(") and DELETED = 0");
    // A whole word is also a substring: the engine's own CONTAINING of every word drops most
    // entries before the slower whole-word function runs on any of them, with the same result.
    for (int n = 0; n < words.size(); ++n)
        sql += QStringLiteral(" and %2 CONTAINING :WORD_%1").arg(n).arg(column);
    for (int n = 0; n < words.size(); ++n)
        sql += QStringLiteral(" and udf_is_word_present(:WORD_%1, %2, :DELIMETERS) = 1").arg(n).arg(column);
    // With no words every entry of the types would match, so an always-false condition makes the
    // result empty.
    if (words.isEmpty())
        sql += QStringLiteral(" and (1=0)");
    // One row is enough when only the existence of a match is asked.
    if (oneRow)
        sql += QStringLiteral(" ROWS 1 TO 1");
    return sql;
}

void PrepareTerroristQuery(fb::Query& query, quint8 kind, const TSearchWords& words, bool oneRow) {
    query.setSql(BuildTerroristSql(kind, words.Words(), oneRow));
    setWordParams(words, [&](const QString& name, const QString& value) { query.setParam(name, value); });
}

void PrepareTerroristDataSet(fb::DataSet& dataSet, quint8 kind, const QStringList& texts) {
    const TSearchWords words(texts, TerroristDelimiters());
    dataSet.setSql(BuildTerroristSql(kind, words.Words(), false));
    setWordParams(words, [&](const QString& name, const QString& value) { dataSet.setParam(name, value); });
}

// The kind is checked first, so a bad kind throws even for empty texts. No words, or a word the
// columns cannot hold, returns false without a query.
bool TerroristListHasMatch(fb::Transaction& tr, quint8 kind, const QStringList& texts) {
    checkKind(kind);
    const TSearchWords words(texts, TerroristDelimiters());
    if (words.IsEmpty() || !wordsFitTheList(words))
        return false;
    fb::Query q(tr);
    PrepareTerroristQuery(q, kind, words, true);
    q.open();
    return q.next();
}

// TMultiLineFixedRowDelegate ----------------------------------------------------------------

TMultiLineFixedRowDelegate::TMultiLineFixedRowDelegate(int rowHeight, QObject* parent)
    : TViewDelegate(parent), m_height(rowHeight) {}

// Every row gets the same height, whatever the wrapped text needs. The width stays the base
// hint's.
QSize TMultiLineFixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    QSize size = TViewDelegate::sizeHint(option, index);
    size.setHeight(m_height);
    return size;
}

// TfmShowTerroristWarning -------------------------------------------------------------------

TfmShowTerroristWarning::TfmShowTerroristWarning(QWidget* owner, quint8 kind, const QStringList& texts)
    : TParentedForm(owner), m_kind(kind), m_texts(texts) {
    setObjectName(QStringLiteral("fmShowTerroristWarning"));
    setWindowTitle(QStringLiteral("Важное сообщение!"));
    auto* layout = new QVBoxLayout(this);

    laAttention = new QLabel(QStringLiteral("Обратите внимание."), this);
    laAttention->setObjectName(QStringLiteral("laAttention"));
    QFont bold = laAttention->font();
    bold.setBold(true);
    laAttention->setFont(bold);
    layout->addWidget(laAttention);

    laText = new QLabel(
        QStringLiteral(
            "Вы ввели данные, совпадающие с информацией Росфинмониторинга о перечне лиц, причастных к "
            "экстремистской и террористической деятельности.\n"
            "Уточните ниже данные документов, удостоверяющих личность.\n"
            "В случае совпадения данных документов, вы обязаны уведомить Росфинмониторинг о лице и "
            "планируемой финансовой операции на основании федерального закона от 07.08.2001 № 115-ФЗ "
            "«О противодействии легализации (отмыванию) доходов, полученных преступным путем, и "
            "финансированию терроризма»."),
        this);
    laText->setObjectName(QStringLiteral("laText"));
    laText->setWordWrap(true);
    layout->addWidget(laText);

    DataGrid = new QTreeView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setRootIsDecorated(false);
    DataGrid->setWordWrap(true);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Set before the list data, which keeps a window's own delegate.
    DataGrid->setItemDelegate(new TMultiLineFixedRowDelegate(ScaleValue(kRowHeight), DataGrid));
    layout->addWidget(DataGrid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    // Without the data module the constructor throws, and no window is shown.
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No database"));
    m_dataQuery = std::make_unique<fb::DataSet>(dm->DBTransaction);
    std::vector<TFixedListData::TColumn> columns;
    // A company warning shows only the name. A person warning shows name, birth date and passport,
    // with widths scaled by the window's factor.
    if (kind == tsCompanyName)
        columns = {{"NAME", "Наименование", 570}};
    else
        columns = {{"NAME", "ФИО", 200}, {"BIRTH_DATE", "Дата рождения", 70}, {"PASSPORT", "Паспорт", 300}};
    m_viewData = std::make_unique<TFixedListData>(this, quint8(0), DataGrid, *m_dataQuery, std::move(columns),
                                                  ScaleFactor());
    DataGrid->header()->setStretchLastSection(true);
    resize(ScaleValue(640), ScaleValue(420));
}

TfmShowTerroristWarning::~TfmShowTerroristWarning() {
    // The list data closes the dataset it reads.
    m_viewData.reset();
}

void TfmShowTerroristWarning::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Loads on the first show only, so a window shown again does not query again.
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
}

void TfmShowTerroristWarning::Load() {
    try {
        // A failure while preparing, such as an unknown kind, is logged and shown, and the grid
        // stays empty.
        PrepareTerroristDataSet(*m_dataQuery, m_kind, m_texts);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    m_viewData->Refresh(0, true);
    // A failed refresh shows the error. Only a filled list widens the window to its columns.
    if (m_viewData->Failed())
        ShowErrorMessage(this);
    else
        m_viewData->FitWindowToColumns(this);
}

void ShowTerroristWarning(QWidget* owner, quint8 kind, const QStringList& texts) {
    TfmShowTerroristWarning form(owner, kind, texts);
    form.exec();
}

// True only when a match was found and the warning shown. An exception in the query or the window
// is logged and shown and gives false, as if nothing matched.
bool CheckTerroristList(QWidget* owner, fb::Transaction& tr, quint8 kind, const QStringList& texts) {
    try {
        if (!TerroristListHasMatch(tr, kind, texts))
            return false;
        ShowTerroristWarning(owner, kind, texts);
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(owner);
        return false;
    }
}
