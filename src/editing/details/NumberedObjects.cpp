/*
 * Provides a numbered list of linked objects and a small dialog that picks an object by its code.
 * TNumberedObjectModel keeps id and text pairs in a vector and shows two columns: the 1-based
 * position and the text, so removing a row renumbers every row below it. SetUpNumberedObjects
 * attaches a new model to a tree view and opens the object's edit form on a double click.
 * TfmChoiceByCode builds its toolbar, code field and buttons in code. Its FindByCode runs a
 * caller-supplied query with the typed code and the current user's ids.
 */
#include "editing/details/NumberedObjects.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

// The model -----------------------------------------------------------------------------------

int TNumberedObjectModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TNumberedObjectModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TNumberedObjectModel::data(const QModelIndex& index, int role) const {
    const TNumberedObjectInfo* row = index.isValid() ? Row(index.row()) : nullptr;
    if (!row || role != Qt::DisplayRole)
        return {};
    // Only display text is served. Column 0 is the row's position, so the third row shows 3
    // whatever its id is.
    return index.column() == 0 ? QVariant(QString::number(index.row() + 1)) : QVariant(row->Text);
}

const TNumberedObjectInfo* TNumberedObjectModel::Row(int row) const {
    // Returns null for any out-of-range row, including the -1 row of an invalid index.
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

int TNumberedObjectModel::IndexOf(qint64 id) const {
    // A linear search: the first row with the id wins when ids repeat, and -1 is returned when
    // there is none.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == id)
            return int(i);
    return -1;
}

void TNumberedObjectModel::Append(qint64 id, const QString& text) {
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    // Rows are always appended at the end, with no check for a duplicate id.
    m_rows.push_back({id, text});
    endInsertRows();
}

void TNumberedObjectModel::RemoveRow(int row) {
    if (!Row(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The numbers of the rows below changed.
    if (row < int(m_rows.size()))
        emit dataChanged(index(row, 0), index(int(m_rows.size()) - 1, 0));
}

void TNumberedObjectModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

TNumberedObjectModel* SetUpNumberedObjects(QTreeView* tree, DataClass dataClass) {
    // The model is parented to the tree, which owns and deletes it.
    auto* model = new TNumberedObjectModel(tree);
    tree->setModel(model);
    tree->setRootIsDecorated(false);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A member's text is never cut: a long one makes the list scroll sideways.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Column 0 is made wide enough for four digits.
    tree->setColumnWidth(0, tree->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    QObject::connect(tree, &QAbstractItemView::doubleClicked, tree, [tree, model, dataClass] {
        // The row is looked up again through Row(), so an invalid current index opens nothing.
        const TNumberedObjectInfo* row = model->Row(tree->currentIndex().row());
        // Without a form manager, the double click does nothing.
        if (row && TFormManager::instance())
            TFormManager::instance()->OpenEditForm(GetTopParent(tree), dataClass, row->Id, false);
    });
    return model;
}

// The dialog ----------------------------------------------------------------------------------

TfmChoiceByCode::TfmChoiceByCode(QWidget* owner) : TParentedForm(owner) {
    setWindowTitle(QStringLiteral("Прикрепить объект"));
    auto* layout = new QVBoxLayout(this);
    tbTop = new QToolBar(this);
    tbTop->setObjectName(QStringLiteral("tbTop"));
    tbTop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* add = tbTop->addAction(QStringLiteral("Создать новый"), this, [this] { acAddExecute(); });
    add->setObjectName(QStringLiteral("acAdd"));
    layout->addWidget(tbTop);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Код объекта:"), this);
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    label->setBuddy(edCode);
    row->addWidget(label);
    row->addWidget(edCode, 1);
    layout->addLayout(row);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btChoice = new QPushButton(QStringLiteral("Прикрепить"), this);
    btChoice->setObjectName(QStringLiteral("btChoice"));
    // As the default button, it is the one pressed by Enter in the code field, which runs
    // acChoiceExecute.
    btChoice->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btChoice);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(btChoice, &QPushButton::clicked, this, [this] { acChoiceExecute(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(ScaleValue(281), ScaleValue(137));
    setMinimumSize(ScaleValue(281), ScaleValue(137));
    edCode->setFocus();
}

bool TfmChoiceByCode::FindByCode(const QString& sql, qint64& id, QString& text, fb::Transaction* tr) {
    // The outputs are cleared first, so every return path leaves id 0 and empty text unless a row
    // was found.
    id = 0;
    text.clear();
    try {
        TDM* dm = TDM::instance();
        // The caller's transaction is used when given, otherwise the data module's; with neither,
        // the lookup returns false.
        if (!tr && !dm)
            return false;
        // The sql must accept the DBUSER_ID, CODE and AGENCY_ID parameters. The code is passed
        // exactly as typed.
        fb::Query q(tr ? *tr : dm->DBTransaction, sql);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("CODE"), edCode->text());
        q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
        q.open();
        // Only the first row is read, and a found row whose ID is 0 still counts as not found.
        if (q.next()) {
            id = q.field(QStringLiteral("ID")).asInt64();
            text = q.field(QStringLiteral("NOTE_STR")).asString();
        }
        return id != 0;
    } catch (const std::exception& e) {
        // Errors are logged and shown to the user, then reported as not found.
        WriteErrorLog(e);
        ShowErrorMessage(this);
        id = 0;
        return false;
    }
}

TEditFormBase* TfmChoiceByCode::OpenNewEditor(DataClass dataClass) {
    TFormManager* manager = TFormManager::instance();
    // Id 0 opens the edit form for a new object. Null is returned when there is no form manager.
    return manager ? manager->OpenEditForm(this, dataClass, 0, false) : nullptr;
}
