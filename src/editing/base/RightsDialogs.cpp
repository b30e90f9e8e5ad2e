/*
 * Two modal dialogs used when rights on records are handed to another user. The first lists the
 * unblocked users of the current user's agency except one, reloads them on each show, and returns
 * the chosen user's id or 0. The second lists the clients, taken from an id text separated by '|'
 * or ',', on which the current user may change rights. Each row can be marked for transfer or for
 * opening, and on result 6 the marks come back as a TChangeRights list. Both dialogs use a
 * read-only, row-selecting tree view over a small list model that is reset as a whole on load.
 */
#include "editing/base/RightsDialogs.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A flat, read-only grid with whole-row selection, shared by both dialogs.
QTreeView* makeGrid(QWidget* parent) {
    auto* grid = new QTreeView(parent);
    grid->setObjectName(QStringLiteral("DataGrid"));
    grid->setRootIsDecorated(false);
    grid->setUniformRowHeights(true);
    grid->setAllColumnsShowFocus(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// Adds a button of the given role to the box and gives it an object name; the role decides where
// the box places it.
QPushButton* addButton(QDialogButtonBox* box, const QString& name, const QString& text,
                       QDialogButtonBox::ButtonRole role) {
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(name);
    return button;
}

} // namespace

// TDBUserListModel -----------------------------------------------------------------------------

void TDBUserListModel::Load(fb::Transaction& tr, int agencyId, int excludedId) {
    // Rows are read into a local list first and swapped in during one reset, so the view never
    // sees a half-filled model and a failing query leaves the old rows in place.
    QList<TRow> rows;
    {
        fb::Query q(tr, QStringLiteral("SELECT ID, NAME_AS FROM DBUSER WHERE BLOCKED=0 and ID<>:EXCLUDED_ID and "
                                       "AGENCY_ID=:AGENCY_ID ORDER BY NAME_AS"));
        q.setParam(QStringLiteral("EXCLUDED_ID"), excludedId);
        q.setParam(QStringLiteral("AGENCY_ID"), agencyId);
        q.open();
        while (q.next())
            rows.append({q.field(QStringLiteral("ID")).asInt(), q.field(QStringLiteral("NAME_AS")).asString()});
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TDBUserListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDBUserListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TDBUserListModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and indexes of another model yield an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[index.row()].Name;
    // UserRole carries the user id, while the display role carries the name.
    if (role == Qt::UserRole)
        return m_rows[index.row()].Id;
    return {};
}

QVariant TDBUserListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Имя пользователя");
    return {};
}

// TfmChoiceDBUser ------------------------------------------------------------------------------

TfmChoiceDBUser::TfmChoiceDBUser(QWidget* owner, int excludedAgentId, DataClass dataClass)
    : TParentedForm(owner), m_excludedId(excludedAgentId) {
    setObjectName(QStringLiteral("fmChoiceDBUser"));
    setWindowTitle(QStringLiteral("Передача прав пользователю"));
    auto* layout = new QVBoxLayout(this);
    QString caption = QStringLiteral("Выберите пользователя для передачи прав.");
    // Data class 0 gets only the first sentence; otherwise a second sentence is built from the
    // class's gender (2 selects the first demonstrative, any other value the second) and its
    // dative name.
    if (dataClass != 0)
        caption += QStringLiteral("\nПосле передачи прав вы потеряете возможность редактировать информацию по ") +
                   (DataClassGender(dataClass) == 2 ? QStringLiteral("этой") : QStringLiteral("этому")) +
                   u' ' + DataClassNameDative(dataClass) + u'.';
    laCaption = new QLabel(caption, this);
    laCaption->setObjectName(QStringLiteral("laCaption"));
    laCaption->setWordWrap(true);
    layout->addWidget(laCaption);
    DataGrid = makeGrid(this);
    Model = new TDBUserListModel(this);
    DataGrid->setModel(Model);
    // The first column is sized through ScaleValue, and the stretched last section fills the rest
    // of the width.
    DataGrid->header()->resizeSection(0, ScaleValue(150));
    DataGrid->header()->setStretchLastSection(true);
    layout->addWidget(DataGrid, 1);
    auto* buttons = new QDialogButtonBox(this);
    btOK = addButton(buttons, QStringLiteral("btOK"), QStringLiteral("Передать"), QDialogButtonBox::AcceptRole);
    btOK->setDefault(true);
    btCancel = addButton(buttons, QStringLiteral("btCancel"), QStringLiteral("Отмена"),
                         QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // OK and a double-click both take the focused row; Cancel only rejects.
    connect(btOK, &QPushButton::clicked, this, &TfmChoiceDBUser::chooseFocused);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataGrid, &QTreeView::doubleClicked, this, &TfmChoiceDBUser::chooseFocused);
    resize(ScaleValue(360), ScaleValue(320));
}

void TfmChoiceDBUser::RefreshList() {
    TDM* dm = TDM::instance();
    try {
        // A missing data module is thrown into the same handler, so it is logged and shown like a
        // query failure.
        if (!dm)
            throw EInvalidOperation(QStringLiteral("No database"));
        Model->Load(dm->DBTransaction, CurrentUser().AgencyId, m_excludedId);
        // Focuses the first user so that OK works without a click; an empty list leaves no current
        // row.
        if (Model->rowCount() > 0)
            DataGrid->setCurrentIndex(Model->index(0, 0));
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmChoiceDBUser::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Reloads on every show, after the base show handling.
    RefreshList();
}

void TfmChoiceDBUser::chooseFocused() {
    const int id = Model->IdAt(DataGrid->currentIndex().row());
    // An id of 0 from IdAt chooses nothing and leaves the dialog open.
    if (id == 0)
        return;
    m_chosenId = id;
    accept();
}

int ChooseRightsRecipient(QWidget* owner, int excludedAgentId, DataClass dataClass) {
    TfmChoiceDBUser dialog(owner, excludedAgentId, dataClass);
    // Any result other than Accepted gives 0.
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenId() : 0;
}

// TRightsContactsModel -------------------------------------------------------------------------

void TRightsContactsModel::Load(fb::Transaction& tr, const QString& clientIds, int userId) {
    // The ids reach the SQL only as parsed numbers.
    TIdList ids;
    // '|' separators become commas before parsing, so "5|7,9" gives ids 5, 7 and 9.
    ids.SetCommaText(QString(clientIds).replace(u'|', u','));
    QList<TRow> rows;
    // An empty id list runs no query and ends with an empty model.
    if (!ids.isEmpty()) {
        // Lists only contacts whose right row has allow_change_right=1 for the user; each row
        // starts unmarked.
        fb::Query q(tr, QStringLiteral("SELECT c.id, n.note_str FROM CONTACT c LEFT JOIN GET_OBJECT_RIGHT(11, c.id, "
                                       ":DBUSER_ID) r on 1=1 LEFT JOIN GET_CONTACT_NOTE(c.id, :DBUSER_ID, 0) n ON "
                                       "1=1 WHERE (") +
                            IdListToInCondition(QStringLiteral("c.ID"), ids) +
                            QStringLiteral(") and r.allow_change_right=1"));
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        while (q.next())
            rows.append({q.field(QStringLiteral("ID")).asInt64(), q.field(QStringLiteral("NOTE_STR")).asString(),
                         mkNone});
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Emitted after every load, so the OK button follows the new, unmarked rows.
    emit MarksChanged();
}

void TRightsContactsModel::ToggleMark(int row, int column) {
    // Rows out of range and the note column are ignored.
    if (row < 0 || row >= m_rows.size() || column < 0 || column > 1)
        return;
    const TMark mark = column == 0 ? mkTransfer : mkOpen;
    TRow& r = m_rows[row];
    // Column 0 means transfer and column 1 means opening; the two exclude each other, and toggling
    // the mark already set clears it. For example, mkNone, then column 0 gives mkTransfer, then
    // column 1 gives mkOpen, then column 1 again gives mkNone.
    r.Mark = r.Mark == mark ? mkNone : mark;
    // Both mark cells are signalled, because setting one mark clears the other.
    emit dataChanged(index(row, 0), index(row, 1), {Qt::CheckStateRole});
    emit MarksChanged();
}

bool TRightsContactsModel::AnyMarked() const {
    for (const TRow& r : m_rows)
        if (r.Mark != mkNone)
            return true;
    return false;
}

TChangeRights TRightsContactsModel::MarkedRights() const {
    TChangeRights rights;
    for (const TRow& r : m_rows)
        if (r.Mark != mkNone)
            AddChangeRight(rights, DC_CONTACT, r.Mark == mkTransfer ? 1 : 2, r.Id);
    return rights;
}

int TRightsContactsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TRightsContactsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TRightsContactsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TRow& r = m_rows[index.row()];
    if (index.column() == 2)
        return role == Qt::DisplayRole ? QVariant(r.Note) : QVariant();
    // A mark column shows as checked only when the row's mark belongs to that column.
    if (role == Qt::CheckStateRole)
        return (r.Mark == (index.column() == 0 ? mkTransfer : mkOpen)) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool TRightsContactsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only check-state writes to the two mark columns are accepted.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::CheckStateRole || index.column() > 1)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    const TMark mark = index.column() == 0 ? mkTransfer : mkOpen;
    // Toggles only when the stored state differs from the requested one, so writing the current
    // state changes nothing, and checking column 1 on a transfer row switches it to open.
    if ((m_rows[index.row()].Mark == mark) != checked)
        ToggleMark(index.row(), index.column());
    return true;
}

Qt::ItemFlags TRightsContactsModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    // The marks are drawn from the check state but flipped only by the grid's click, which covers
    // the whole cell: a user-checkable item would be flipped a second time by a click on its box.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TRightsContactsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Передать права");
    case 1:
        return QStringLiteral("Открыть информацию");
    case 2:
        return QStringLiteral("Клиент");
    default:
        return {};
    }
}

// TfmChangeRightObjectContacts ------------------------------------------------------------------

TfmChangeRightObjectContacts::TfmChangeRightObjectContacts(QWidget* owner, fb::Transaction& tr, DataClass dataClass,
                                                           int receiverId, const QString& clientIds, qint64 objectId)
    : TParentedForm(owner), m_tr(tr), m_clientIds(clientIds) {
    setObjectName(QStringLiteral("fmChangeRightObjectContacts"));
    setWindowTitle(QStringLiteral("Передача прав на контакты"));
    auto* layout = new QVBoxLayout(this);
    const TDM* dm = TDM::instance();
    const TReferenceList* refs = TReferenceList::instance();
    // Without the data module the raw id stands in for the object number; without the references
    // the user name is empty.
    laCaption = new QLabel(QStringLiteral("Передача прав на клиентов, прикрепленных к ") +
                               DataClassNameDative(dataClass) + u' ' +
                               (dm ? dm->GetObjectNumberText(objectId) : QString::number(objectId)) +
                               QStringLiteral(", пользователю ") +
                               (refs ? refs->GetValueText(0, RefKind::Users, receiverId, rfNAME) : QString()),
                           this);
    laCaption->setObjectName(QStringLiteral("laCaption"));
    laCaption->setWordWrap(true);
    layout->addWidget(laCaption);
    DataGrid = makeGrid(this);
    Model = new TRightsContactsModel(this);
    DataGrid->setModel(Model);
    DataGrid->header()->setStretchLastSection(true);
    DataGrid->header()->resizeSection(0, ScaleValue(60));
    DataGrid->header()->resizeSection(1, ScaleValue(60));
    layout->addWidget(DataGrid, 1);
    auto* buttons = new QDialogButtonBox(this);
    btOK = addButton(buttons, QStringLiteral("btOK"), QStringLiteral("Передать"), QDialogButtonBox::AcceptRole);
    // Disabled until some row is marked; MarksChanged keeps it in step.
    btOK->setEnabled(false);
    btCancel = addButton(buttons, QStringLiteral("btCancel"), QStringLiteral("Отмена"),
                         QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(Model, &TRightsContactsModel::MarksChanged, this, [this] { btOK->setEnabled(Model->AnyMarked()); });
    // A click on a mark column of the focused row flips that mark.
    connect(DataGrid, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() < 2 && index.row() == DataGrid->currentIndex().row())
            Model->ToggleMark(index.row(), index.column());
    });
    // OK ends the dialog with result 6 and Cancel with 2; ShowChangeRightObjectContacts takes only
    // 6 as acceptance.
    connect(btOK, &QPushButton::clicked, this, [this] { done(6); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
    resize(ScaleValue(520), ScaleValue(300));
}

void TfmChangeRightObjectContacts::LoadRightsContacts() {
    try {
        // A failed load is only logged: the grid keeps its rows and OK its state.
        Model->Load(m_tr, m_clientIds, CurrentUser().Id);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

void TfmChangeRightObjectContacts::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Loads only on the first show, unlike the user chooser, so the marks survive the dialog being
    // hidden and shown again.
    if (!m_loaded) {
        m_loaded = true;
        LoadRightsContacts();
    }
}

int ShowChangeRightObjectContacts(QWidget* owner, fb::Transaction& tr, DataClass dataClass, TChangeRights& rights,
                                  int receiverId, const QString& clientIds, qint64 objectId) {
    // Cleared first, so any result other than 6 returns an empty list.
    rights.clear();
    TfmChangeRightObjectContacts dialog(owner, tr, dataClass, receiverId, clientIds, objectId);
    const int result = dialog.exec();
    if (result == 6)
        rights = dialog.Rights();
    // The raw dialog result is returned for the caller to test.
    return result;
}
