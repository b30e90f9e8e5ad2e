/*
 * Lists the messages attached to one record or, when the object id is 0, every unviewed message in
 * the current agency that is addressed to the current user, with each record's note in a fourth
 * column. On its first show the form loads rows through loadRows into TObjectCommentModel. Those
 * rows drive the enabled buttons, which row gets focus after a reload and, for a single record,
 * the marking of messages as viewed. Adding, striking out and marking viewed each run one
 * statement on the data module's update transaction and commit it; on failure they roll back
 * quietly and log. Reply picks the recipient and a name prefix that the next added message
 * carries.
 */
#include "editing/base/ViewObjectComment.h"

#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ToolbarItems.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Typed or pasted text is cut to this many characters, and the length label shows it as the
// maximum.
constexpr int kMaxLength = 3000;
// Upper bound in pixels for a row's height, however many lines its cells wrap to.
constexpr int kMaxRowHeight = 80;
// Padding on each side of a cell, counted twice in every width and height the delegate computes.
constexpr int kMargin = 2;
// Values written to LOCAL_CHANGE_TYPE: 1 on an insert, 2 on an update.
constexpr int kLocalInserted = 1;
constexpr int kLocalChanged = 2;

// The user's name from the reference list, or an empty string when no list instance exists.
QString userName(int id) {
    const TReferenceList* refs = TReferenceList::instance();
    return refs ? refs->GetValueText(0, RefKind::Users, id, rfNAME) : QString();
}

} // namespace

// A message is meant for a user it was not written by, when it is addressed to that user, or when
// it is unaddressed (0) and the record's agent is that user. Example: AgentId 5, ToAgentId 0,
// ObjectAgentId 7 is meant for 7 only, not for 5 or 9.
bool TObjectComment::MeantFor(int userId) const {
    return AgentId != userId && ((ToAgentId == 0 && ObjectAgentId == userId) || ToAgentId == userId);
}

// TObjectCommentModel ----------------------------------------------------------------------------

TObjectCommentModel::TObjectCommentModel(bool withObject, QObject* parent)
    : QAbstractTableModel(parent), m_withObject(withObject) {}

// A full reset, so views drop their indexes into the old rows and pointers from FocusedMessage go
// stale.
void TObjectCommentModel::SetRows(QList<TObjectComment> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Linear search that returns -1 when no row has the id.
int TObjectCommentModel::IndexOfId(qint64 id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == id)
            return i;
    return -1;
}

int TObjectCommentModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TObjectCommentModel::columnCount(const QModelIndex& parent) const {
    // The fourth column, the record's note, exists only in all-records mode.
    return parent.isValid() ? 0 : (m_withObject ? 4 : 3);
}

QVariant TObjectCommentModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TObjectComment& m = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // Short date and long time from the system format settings; a null date shows as empty.
        case 0: {
            const TFormatSettings& f = SystemFormatSettings();
            return m.RegDt.isValid() ? m.RegDt.toString(f.shortDateFormat + u' ' + f.longTimeFormat) : QString();
        }
        case 1:
            return m.Comment;
        case 2:
            return userName(m.AgentId);
        case 3:
            return m.Note;
        }
        return {};
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: {
        QColor text, background;
        QFont font = QApplication::font();
        // One call gives text colour, background and font from the viewed and processed flags and
        // who wrote and addressed the message; each of the three roles returns its own part.
        GetMessageRowColors(false, m.Viewed, m.Processed, CurrentUser().Id, m.AgentId, m.ToAgentId, text,
                            background, font);
        if (role == Qt::ForegroundRole)
            return text;
        if (role == Qt::BackgroundRole)
            return background;
        return font;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignTop);
    }
    return {};
}

QVariant TObjectCommentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Captions indexed by column; the fourth is reached only when columnCount is 4.
    static const char* const kCaptions[] = {"Дата создания", "Текст", "Агент", "Объект"};
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(kCaptions[section]);
}

// TMultiLineRowDelegate --------------------------------------------------------------------------

QSize TMultiLineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The height is at least one text line: font height plus margins plus 2. For example, a font
    // height of 16 gives 16 + 4 + 2 = 22.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The delegate is parented to the grid at construction; without a tree only the one-line
    // height is used.
    const QTreeView* tree = qobject_cast<const QTreeView*>(parent());
    const int lineHeight = option.fontMetrics.height() + 2 * kMargin + 2;
    int height = lineHeight;
    if (tree) {
        // The tallest wrapped cell of the row.
        for (int c = 0; c < index.model()->columnCount(index.parent()); ++c) {
            const QModelIndex cell = index.siblingAtColumn(c);
            // Usable text width of the column; qMax keeps a narrow or hidden column from producing
            // a non-positive rectangle.
            const int width = qMax(1, tree->header()->sectionSize(c) - 2 * kMargin - 4);
            // The 10000-pixel-tall box lets the text wrap freely, so the height it returns is the
            // real wrapped height.
            const QRect r = option.fontMetrics.boundingRect(QRect(0, 0, width, 10000),
                                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                            cell.data().toString());
            height = qMax(height, r.height() + 2 * kMargin + 2);
        }
    }
    // Clamped between one line and 80 pixels. For example, five wrapped lines of 16 give 86, which
    // becomes 80.
    size.setHeight(qBound(lineHeight, height, kMaxRowHeight));
    return size;
}

// TfmViewObjectComment ---------------------------------------------------------------------------

TfmViewObjectComment::TfmViewObjectComment(QWidget* owner, DataClass dataClass, qint64 objectId)
    : TParentedForm(owner), m_dataClass(dataClass), m_objectId(objectId) {
    setObjectName(QStringLiteral("fmViewObjectComment"));
    setWindowTitle(QStringLiteral("Сообщения"));
    // Object id 0 selects all-records mode: an extra object column, no add panel or reply button,
    // a wider window and another help context.
    const bool all = objectId == 0;
    auto* layout = new QVBoxLayout(this);

    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    acCopy = AddToolbarItem(tbMain, -1, QStringLiteral("Скопировать в буфер"), 30, [this] { CopyFocused(); });
    acCopy->setObjectName(QStringLiteral("acCopy"));
    layout->addWidget(tbMain);

    DataGrid = new QTreeView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setRootIsDecorated(false);
    // Rows must be allowed different heights, or the delegate's per-row sizeHint would be ignored.
    DataGrid->setUniformRowHeights(false);
    DataGrid->setWordWrap(true);
    DataGrid->setAllColumnsShowFocus(true);
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the grid because sizeHint reads the grid's column widths through parent().
    DataGrid->setItemDelegate(new TMultiLineRowDelegate(DataGrid));
    Model = new TObjectCommentModel(all, this);
    DataGrid->setModel(Model);
    // The date and time on one line whatever the font.
    const int dateWidth = DataGrid->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 12;
    DataGrid->header()->resizeSection(0, qMax(ScaleValue(109), dateWidth));
    DataGrid->header()->resizeSection(1, ScaleValue(250));
    DataGrid->header()->resizeSection(2, ScaleValue(100));
    if (all)
        DataGrid->header()->resizeSection(3, ScaleValue(400));
    DataGrid->header()->setStretchLastSection(true);
    layout->addWidget(DataGrid, 1);

    auto* actions = new QHBoxLayout;
    btStrikeOut = new QPushButton(QStringLiteral("Зачеркнуть"), this);
    btStrikeOut->setObjectName(QStringLiteral("btStrikeOut"));
    btReply = new QPushButton(QStringLiteral("Ответить"), this);
    btReply->setObjectName(QStringLiteral("btReply"));
    actions->addWidget(btStrikeOut);
    actions->addWidget(btReply);
    actions->addStretch(1);
    layout->addLayout(actions);

    pnAdd = new QWidget(this);
    pnAdd->setObjectName(QStringLiteral("pnAdd"));
    auto* add = new QGridLayout(pnAdd);
    add->setContentsMargins(0, 0, 0, 0);
    laText = new QLabel(QStringLiteral("Текст сообщения:"), pnAdd);
    laText->setObjectName(QStringLiteral("laText"));
    meText = new QPlainTextEdit(pnAdd);
    meText->setObjectName(QStringLiteral("meText"));
    meText->setMinimumHeight(ScaleValue(60));
    meText->setMaximumHeight(ScaleValue(120));
    DropUnfitCharsAsTyped(meText);
    laLength = new QLabel(pnAdd);
    laLength->setObjectName(QStringLiteral("laLength"));
    btAdd = new QPushButton(QStringLiteral("Добавить"), pnAdd);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    add->addWidget(laText, 0, 0);
    add->addWidget(laLength, 0, 1, Qt::AlignRight);
    add->addWidget(meText, 1, 0, 1, 2);
    add->addWidget(btAdd, 2, 1, Qt::AlignRight);
    layout->addWidget(pnAdd);

    if (all) {
        pnAdd->hide();
        btReply->hide();
    }
    setProperty("helpContext", all ? 401 : 402);

    connect(btStrikeOut, &QPushButton::clicked, this, &TfmViewObjectComment::StrikeOutFocused);
    connect(btReply, &QPushButton::clicked, this, &TfmViewObjectComment::ReplyToFocused);
    connect(btAdd, &QPushButton::clicked, this, &TfmViewObjectComment::AddMessage);
    connect(meText, &QPlainTextEdit::textChanged, this, &TfmViewObjectComment::updateLengthLabel);
    // Buttons follow both the focused row and every reload, so they always reflect the message
    // under focus.
    connect(DataGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmViewObjectComment::updateActions);
    connect(Model, &QAbstractItemModel::modelReset, this, &TfmViewObjectComment::updateActions);
    connect(DataGrid, &QTreeView::doubleClicked, this, &TfmViewObjectComment::openFocusedRecord);

    // Sets the label and disables the buttons before any rows exist.
    updateLengthLabel();
    updateActions();
    resize(ScaleValue(all ? 1000 : 600), ScaleValue(450));
}

void TfmViewObjectComment::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Rows load only on the first show; later shows keep what is listed.
    if (!m_loaded) {
        m_loaded = true;
        RefreshList();
    }
}

QList<TObjectComment> TfmViewObjectComment::loadRows() {
    TDM* dm = TDM::instance();
    // RefreshList catches this like any query failure.
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No database"));
    const bool all = m_objectId == 0;
    // All-records mode selects unviewed messages of the agency not written by the user and
    // addressed to the user, or unaddressed on records the user is agent of, ordered by date, with
    // the note from GET_OBJECT_NOTE. Single-record mode selects all of the record's messages by
    // date and then id, with an empty note.
    fb::Query q(dm->DBUpdateTransaction,
                all ? QStringLiteral("SELECT m.reg_dt, m.id, m.agency_id, m.agent_id, m.edit_agent_id, m.to_agent_id, "
                                     "m.data_class, m.object_id, m.COMMENT, m.viewed, m.processed, m.edit_dt, "
                                     "oa.agent_id object_agent_id, n.note_str FROM OBJECT_COMMENT m "
                                     "JOIN OBJECT oa ON oa.data_class=m.data_class and oa.object_id=m.object_id "
                                     "LEFT JOIN GET_OBJECT_NOTE(m.data_class, m.object_id, :DBUSER_ID) n ON 1=1 "
                                     "WHERE m.viewed=0 and m.AGENCY_ID=:CUR_AGENCY_ID and m.agent_id<>:DBUSER_ID and "
                                     "((oa.agent_id=:DBUSER_ID and m.to_agent_id=0) or (m.to_agent_id=:DBUSER_ID)) "
                                     "ORDER BY 1")
                    : QStringLiteral("SELECT m.*, oa.agent_id object_agent_id, '' note_str FROM OBJECT_COMMENT m "
                                     "JOIN OBJECT oa ON oa.data_class=m.data_class and oa.object_id=m.object_id "
                                     "WHERE m.data_class=:DATA_CLASS AND m.object_id=:OBJECT_ID and "
                                     "m.AGENCY_ID=:CUR_AGENCY_ID ORDER BY m.reg_dt, m.id"));
    q.setParam(QStringLiteral("CUR_AGENCY_ID"), CurrentUser().AgencyId);
    if (all) {
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
    } else {
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
    }
    q.open();
    QList<TObjectComment> rows;
    while (q.next()) {
        TObjectComment m;
        m.Id = q.field(QStringLiteral("ID")).asInt64();
        m.DataClass = q.field(QStringLiteral("DATA_CLASS")).asInt();
        m.ObjectId = q.field(QStringLiteral("OBJECT_ID")).asInt64();
        m.AgentId = q.field(QStringLiteral("AGENT_ID")).asInt();
        m.ToAgentId = q.field(QStringLiteral("TO_AGENT_ID")).asInt();
        m.ObjectAgentId = q.field(QStringLiteral("OBJECT_AGENT_ID")).asInt();
        m.Comment = q.field(QStringLiteral("COMMENT")).asString();
        // Flags are stored as integers; any nonzero value counts as set.
        m.Viewed = q.field(QStringLiteral("VIEWED")).asInt() != 0;
        m.Processed = q.field(QStringLiteral("PROCESSED")).asInt() != 0;
        m.RegDt = q.field(QStringLiteral("REG_DT")).asDateTime();
        m.Note = q.field(QStringLiteral("NOTE_STR")).asString();
        rows.append(m);
    }
    return rows;
}

// loadRows throws before SetRows, so a failed load shows the error box and leaves the old rows in
// place.
void TfmViewObjectComment::RefreshList(qint64 focusId) {
    try {
        Model->SetRows(loadRows());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    // Focus goes to the row with focusId; when focusId is 0 or the id is not listed, it goes to
    // the first row.
    const int row = focusId != 0 ? Model->IndexOfId(focusId) : -1;
    if (row >= 0)
        DataGrid->setCurrentIndex(Model->index(row, 0));
    else if (Model->rowCount() > 0)
        DataGrid->setCurrentIndex(Model->index(0, 0));
    updateActions();
    // Only the single-record view marks messages as viewed, and it does so after the new rows are
    // in the model.
    if (m_objectId != 0)
        setMessagesViewed();
}

// Gathers the unviewed messages meant for the current user; when there are none, no statement
// runs.
void TfmViewObjectComment::setMessagesViewed() {
    const int user = CurrentUser().Id;
    TIdList ids;
    for (const TObjectComment& m : Model->Rows())
        if (!m.Viewed && m.MeantFor(user))
            ids.Add(m.Id);
    TDM* dm = TDM::instance();
    if (ids.isEmpty() || !dm)
        return;
    fb::Transaction& tr = dm->DBUpdateTransaction;
    try {
        {
            // Only parsed ids reach the statement.
            fb::Query q(tr, QStringLiteral("UPDATE OBJECT_COMMENT SET VIEWED=1, EDIT_AGENT_ID=:EDIT_AGENT_ID, "
                                           "EDIT_DT=:EDIT_DT, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ") +
                                IdListToInCondition(QStringLiteral("ID"), ids));
            q.setParam(QStringLiteral("EDIT_AGENT_ID"), user);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
            q.execute();
        }
        // The inner block destroys the query before the commit or the rollback.
        tr.commit();
    } catch (const std::exception& e) {
        TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
        return;
    }
    // The form manager refreshes its comments action once the viewed flags are stored.
    if (TFormManager* manager = TFormManager::instance())
        manager->UpdateCommentsAction();
}

// Returns a pointer into the model's list, valid only until the next SetRows.
const TObjectComment* TfmViewObjectComment::FocusedMessage() const {
    const int row = DataGrid->currentIndex().row();
    return row >= 0 && row < Model->Rows().size() ? &Model->Rows()[row] : nullptr;
}

// Strike out needs an unprocessed message meant for the user; reply needs a message by someone
// else; copy needs any focused message.
void TfmViewObjectComment::updateActions() {
    const TObjectComment* m = FocusedMessage();
    const int user = CurrentUser().Id;
    btStrikeOut->setEnabled(m && !m->Processed && m->MeantFor(user));
    btReply->setEnabled(m && m->AgentId != user);
    acCopy->setEnabled(m != nullptr);
}

// Signals are blocked so setPlainText does not re-enter this slot. Example: pasting 3005
// characters leaves 3000 and the label "символов: 3000 (максимум 3000)".
void TfmViewObjectComment::updateLengthLabel() {
    QString text = meText->toPlainText();
    if (text.size() > kMaxLength) {
        QSignalBlocker block(meText);
        text.truncate(kMaxLength);
        meText->setPlainText(text);
        meText->moveCursor(QTextCursor::End);
    }
    laLength->setText(QStringLiteral("символов: %1 (максимум %2)").arg(text.size()).arg(kMaxLength));
}

// Empty text only shows a warning and returns focus to the editor; nothing is inserted.
void TfmViewObjectComment::AddMessage() {
    const QString text = meText->toPlainText();
    if (text.isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("Необходимо ввести текст сообщения"), QStringLiteral("Внимание"),
                             MsgIcon::Warning, QMessageBox::Ok);
        meText->setFocus();
        return;
    }
    TDM* dm = TDM::instance();
    // An id of 0, whether from a missing data module or the generator, stops the insert with the
    // error box.
    const qint64 id = dm ? dm->GenObjectSubDataId() : 0;
    if (id == 0) {
        ShowErrorMessage(this);
        return;
    }
    fb::Transaction& tr = dm->DBUpdateTransaction;
    try {
        {
            // The new message is unviewed and unprocessed, addressed to m_replyTo (0 unless a
            // reply was chosen), with both dates set to the same moment.
            fb::Query q(tr, QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, "
                                           "EDIT_AGENT_ID, COMMENT, TO_AGENT_ID, VIEWED, PROCESSED, EDIT_DT, REG_DT, "
                                           "LOCAL_CHANGE_TYPE) VALUES (:ID, :DATA_CLASS, :OBJECT_ID, :AGENCY_ID, "
                                           ":AGENT_ID, :EDIT_AGENT_ID, :COMMENT,  :TO_AGENT_ID, 0, 0, :EDIT_DT, "
                                           ":REG_DT, :LOCAL_CHANGE_TYPE)"));
            const QDateTime now = QDateTime::currentDateTime();
            q.setParam(QStringLiteral("ID"), id);
            q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
            q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
            q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
            q.setParam(QStringLiteral("AGENT_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("COMMENT"), text);
            q.setParam(QStringLiteral("TO_AGENT_ID"), m_replyTo);
            q.setParam(QStringLiteral("EDIT_DT"), now);
            q.setParam(QStringLiteral("REG_DT"), now);
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalInserted);
            q.execute();
        }
        tr.commit();
        // The text is cleared only after a successful commit. The list reloads either way,
        // focusing the new id if it was stored.
        meText->clear();
    } catch (const std::exception& e) {
        TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
    }
    RefreshList(id);
}

// Ignores the user's own messages and a repeated reply to the same author. A previous prefix at
// the start of the text is replaced, so "A, hello" becomes "B, hello".
void TfmViewObjectComment::ReplyToFocused() {
    const TObjectComment* m = FocusedMessage();
    if (!m || m->AgentId == CurrentUser().Id || m->AgentId == m_replyTo)
        return;
    QString text = meText->toPlainText();
    if (!m_replyPrefix.isEmpty() && text.startsWith(m_replyPrefix))
        text.remove(0, m_replyPrefix.size());
    m_replyTo = m->AgentId;
    m_replyPrefix = userName(m->AgentId) + QStringLiteral(", ");
    meText->setPlainText(m_replyPrefix + text);
    meText->setFocus();
    meText->moveCursor(QTextCursor::End);
}

// Uses the same guards as the button's enabling, so a stale focus or a lost data module does
// nothing.
void TfmViewObjectComment::StrikeOutFocused() {
    const TObjectComment* m = FocusedMessage();
    TDM* dm = TDM::instance();
    if (!m || !dm || m->Processed || !m->MeantFor(CurrentUser().Id))
        return;
    const qint64 id = m->Id;
    fb::Transaction& tr = dm->DBUpdateTransaction;
    try {
        {
            // Striking out also marks the message as viewed.
            fb::Query q(tr, QStringLiteral("UPDATE OBJECT_COMMENT SET VIEWED=1, PROCESSED=1, EDIT_AGENT_ID=:EDIT_AGENT_ID, "
                                           "EDIT_DT=:EDIT_DT, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ID=:ID"));
            q.setParam(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
        }
        tr.commit();
    } catch (const std::exception& e) {
        TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
    }
    // Reloads even after a failure and keeps focus on the same message.
    RefreshList(id);
    if (TFormManager* manager = TFormManager::instance())
        manager->UpdateCommentsAction();
}

void TfmViewObjectComment::CopyFocused() {
    if (const TObjectComment* m = FocusedMessage())
        CopyToClipboardUnicode(m->Comment);
}

// Only in all-records mode: opens the edit form of the record the focused message belongs to.
void TfmViewObjectComment::openFocusedRecord() {
    const TObjectComment* m = FocusedMessage();
    if (m_objectId != 0 || !m)
        return;
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(this, DataClass(m->DataClass), m->ObjectId, false);
}

// A modal dialog on the stack, freed when exec returns.
void ShowObjectComments(QWidget* owner, int dataClass, qint64 objectId) {
    TfmViewObjectComment form(owner, DataClass(dataClass), objectId);
    form.exec();
}
