/*
 * Keeps the web links of one record in the OBJECT_WEBLINK table through the item-list framework,
 * and binds them to an edit window. TObjectWebLink supplies the fields, the SQL provider with its
 * parameter hooks, the dialog and the grid viewer. Each add, edit or delete goes through command,
 * which checks that the agency and agent are set, runs the framework operation, and turns an
 * exception into a logged error, the Error flag and a message box. TObjectWebLinkDVC owns the
 * controller, forwards loading and base info to it, and applies enabled and visible state to the
 * tree and its three buttons. SetBaseDetailInfo must run before any change, or CheckBaseInfo
 * refuses it.
 */
#include "editing/details/ObjectWebLinks.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "framework/itemlist/ItemEditor.h"
#include "framework/itemlist/ItemListProvider.h"
#include "framework/itemlist/ItemListTreeViewer.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDateTime>
#include <QTreeView>

TObjectWebLink::TObjectWebLink(QTreeView* tree, QAbstractButton* btDelete, QAbstractButton* btEdit,
                               QAbstractButton* btAdd, int linkType, qint64 recordId, DataClass dataClass,
                               fb::Transaction* tr)
    : m_btDelete(btDelete), m_btEdit(btEdit), m_btAdd(btAdd), m_linkType(linkType), m_recordId(recordId),
      m_dataClass(dataClass) {
    // The initializer list has already set the link type, record and class, so anything Create
    // reaches sees them; the agency and agent stay 0 until SetBaseDetailInfo.
    Create(tree, tr);
}

TObjectWebLink::~TObjectWebLink() = default;

std::unique_ptr<TekItemList> TObjectWebLink::CreateItemList() {
    return std::make_unique<TekItemList>();
}

std::unique_ptr<TekItemFieldList> TObjectWebLink::CreateFieldList() {
    auto fields = std::make_unique<TekItemFieldList>();
    // The id field's index is kept for afterDelete. It gets no caption and none of the column or
    // editor flags, so it stays hidden.
    m_idField = fields->Add(QStringLiteral("ID"), QString(), ekInteger);
    // NAME and LINK are both required, and each shows as a grid column and a dialog row (widths
    // 150 and 250).
    fields->Add(QStringLiteral("NAME"), QStringLiteral("Наименование"), ekString, ekEdit, ekRequired,
                ekColumn | ekEditorRow, ekAlignLeft, 150);
    fields->Add(QStringLiteral("LINK"), QStringLiteral("Ссылка"), ekString, ekEdit, ekRequired,
                ekColumn | ekEditorRow, ekAlignLeft, 250);
    return fields;
}

TekFIBItemListProvider* TObjectWebLink::provider() const {
    return static_cast<TekFIBItemListProvider*>(GetProvider());
}

std::unique_ptr<TekItemListProviderInt> TObjectWebLink::CreateProvider(fb::Transaction* tr) {
    // EDIT_DT is stored as the day count DateTimeToDays makes from the current local time.
    const auto now = [] { return DateTimeToDays(QDateTime::currentDateTime()); };
    const auto afterDelete = [this](TekItemInt& item) {
        // The deletion is also registered through AddDeleteData under the row's id, with the
        // record's agency and agent, so it needs them set.
        CheckBaseInfo();
        AddDeleteData(*provider()->GetTransaction(), QStringLiteral("OBJECT_WEBLINK"),
                      QString::number(item.GetValue(m_idField)->GetAsInt64()), m_agencyId, m_agentId, false);
    };
    const auto insertParams = [this, now](TekItemInt&) {
        TDM* dm = TDM::instance();
        // Without a TDM instance the id stays 0, and a zero id raises EGenerateIdError before any
        // row is inserted.
        const qint64 id = dm ? dm->GenObjectSubDataId() : 0;
        if (id == 0)
            throw EGenerateIdError(QStringLiteral("Ошибка генерации Id"));
        TekFIBItemListProvider* p = provider();
        p->SetParamInt64(QStringLiteral("ID"), id);
        p->SetParamInt64(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        p->SetParamInt64(QStringLiteral("OBJECT_ID"), m_recordId);
        p->SetParamInt64(QStringLiteral("LINK_TYPE"), m_linkType);
        p->SetParamDateTime(QStringLiteral("EDIT_DT"), now());
        // LOCAL_CHANGE_TYPE marks the kind of change: 1 for an insert here, 2 for an update below.
        p->SetParamInt64(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
    };
    const auto updateParams = [this, now](TekItemInt&) {
        provider()->SetParamDateTime(QStringLiteral("EDIT_DT"), now());
        provider()->SetParamInt64(QStringLiteral("LOCAL_CHANGE_TYPE"), 2);
    };
    // These three parameters are the key that the SELECT filters on, so the list shows only this
    // record's links of this type.
    const auto beforeLoad = [this] {
        TekFIBItemListProvider* p = provider();
        p->SetParamInt64(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        p->SetParamInt64(QStringLiteral("OBJECT_ID"), m_recordId);
        p->SetParamInt64(QStringLiteral("LINK_TYPE"), m_linkType);
    };
    const auto check = [this](TekItemInt&) { CheckBaseInfo(); };
    // The same CheckBaseInfo hook is handed to the provider twice. The statements run in the
    // editor's transaction, and the INSERT returns the new ID.
    return CreateFIBItemListProvider(
        tr, GetFieldList(), GetItemList(), afterDelete, check, check, {}, insertParams, updateParams, beforeLoad,
        false, QStringLiteral("DELETE FROM OBJECT_WEBLINK WHERE ID=:ID"),
        QStringLiteral("INSERT INTO OBJECT_WEBLINK (ID, DATA_CLASS, OBJECT_ID, LINK_TYPE, NAME, LINK, EDIT_DT, "
                       "LOCAL_CHANGE_TYPE) VALUES (:ID, :DATA_CLASS, :OBJECT_ID, :LINK_TYPE, :NAME, :LINK, :EDIT_DT, "
                       ":LOCAL_CHANGE_TYPE) RETURNING (ID)"),
        QStringLiteral("UPDATE OBJECT_WEBLINK SET NAME=:NAME, LINK=:LINK, EDIT_DT=:EDIT_DT, "
                       "LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ID=:ID"),
        QStringLiteral("SELECT ID, NAME, LINK FROM OBJECT_WEBLINK WHERE DATA_CLASS=:DATA_CLASS AND "
                       "OBJECT_ID=:OBJECT_ID AND LINK_TYPE=:LINK_TYPE"));
}

std::unique_ptr<TekItemEditorInt> TObjectWebLink::CreateEditor(QWidget* owner) {
    auto editor = std::make_unique<TDVItemEditor>(owner);
    editor->Caption = QStringLiteral("Ссылка");
    return editor;
}

std::unique_ptr<TekItemListViewerInt> TObjectWebLink::CreateViewer(QWidget* grid) {
    auto viewer = std::make_unique<TDVVSTItemListViewer>(grid, GetItemList(), GetFieldList(), GetEditor(), this);
    viewer->AutoColumns = true;
    viewer->OpenOnActivate = true;
    viewer->BindAddButton(m_btAdd);
    viewer->BindEditButton(m_btEdit);
    viewer->BindDeleteButton(m_btDelete);
    return viewer;
}

QString TObjectWebLink::GetOpenText(TekItemInt& item) {
    QString link = item.GetValue(GetFieldList()->Count() - 1)->GetAsString();
    if (!link.contains(QLatin1String("://")))
        link.prepend(QLatin1String("http://"));
    return link;
}

void TObjectWebLink::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    m_agencyId = agencyId;
    m_agentId = agentId;
    m_recordId = recordId;
}

void TObjectWebLink::CheckBaseInfo() const {
    // Zero is the unset value of both members, so a record whose agency or agent was never given
    // is refused.
    if (m_agencyId == 0 || m_agentId == 0)
        throw EInvalidData(QStringLiteral("TObjectWebLink: не заполнены AgentId и AgencyId"));
}

int TObjectWebLink::ItemCount() const {
    // With no item list yet, the count is 0 instead of a null dereference.
    return GetItemList() ? GetItemList()->Count() : 0;
}

bool TObjectWebLink::Load() {
    Error = false;
    try {
        TekCustomItemListController::Load();
        // A fresh load matches the database, so there is nothing unsaved.
        Modified = false;
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        return false;
    }
}

bool TObjectWebLink::Show() {
    try {
        // Show leaves Error as it was and only sets it on failure, unlike Load and command, which
        // clear it first.
        return TekCustomItemListController::Show();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        return false;
    }
}

bool TObjectWebLink::command(const std::function<bool()>& operation) {
    Error = false;
    try {
        // Checked before the statement, so that a refused change writes nothing.
        CheckBaseInfo();
        if (!operation())
            return false;
        // Modified is set only when the framework reports that the operation took place; a
        // cancelled dialog returns false and leaves it unchanged.
        Modified = true;
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        // The command path, unlike Load and Show, also tells the user.
        ShowErrorMessage(OwnerWindow());
        return false;
    }
}

bool TObjectWebLink::AddItem(TekItemInt* parent) {
    return command([this, parent] { return TekCustomItemListController::AddItem(parent); });
}

bool TObjectWebLink::EditItem() {
    const bool done = command([this] { return TekCustomItemListController::EditItem(); });
    if (Error) {
        // The dialog changed the item before the statement failed: the grid shows the rows again.
        try {
            // A failure during this recovery is only logged, because command has already shown the
            // error box.
            TekCustomItemListController::Load();
            TekCustomItemListController::Show();
        } catch (const std::exception& e) {
            WriteErrorLog(e);
        }
    }
    return done;
}

bool TObjectWebLink::DeleteItem() {
    return command([this] { return TekCustomItemListController::DeleteItem(); });
}

// The binding ------------------------------------------------------------------------------

TObjectWebLinkDVC::TObjectWebLinkDVC(QTreeView* tree, QAbstractButton* btDelete, QAbstractButton* btEdit,
                                     QAbstractButton* btAdd, int linkType, qint64 recordId, DataClass dataClass,
                                     fb::Transaction& tr)
    : TDVDetail(nullptr, QString()), m_tree(tree), m_btDelete(btDelete), m_btEdit(btEdit), m_btAdd(btAdd),
      m_controller(std::make_unique<TObjectWebLink>(tree, btDelete, btEdit, btAdd, linkType, recordId, dataClass,
                                                    &tr)) {}

TObjectWebLinkDVC::~TObjectWebLinkDVC() = default;

QObject* TObjectWebLinkDVC::GetControl() const {
    // The tree is held by QPointer, so this returns null once the tree is destroyed, and
    // GetEnabled and GetVisible then answer false.
    return m_tree;
}

bool TObjectWebLinkDVC::GetEnabled() const {
    return m_tree && m_tree->isEnabled();
}

void TObjectWebLinkDVC::SetEnabled(bool enabled) {
    if (m_tree)
        m_tree->setEnabled(enabled);
    // Each button that still exists follows the tree's enabled state.
    for (QAbstractButton* b : {m_btDelete.data(), m_btEdit.data(), m_btAdd.data()})
        if (b)
            b->setEnabled(enabled);
}

bool TObjectWebLinkDVC::GetVisible() const {
    return m_tree && m_tree->isVisible();
}

void TObjectWebLinkDVC::SetVisible(bool visible) {
    if (m_tree)
        m_tree->setVisible(visible);
    for (QAbstractButton* b : {m_btDelete.data(), m_btEdit.data(), m_btAdd.data()})
        if (b)
            b->setVisible(visible);
}

bool TObjectWebLinkDVC::Load() {
    if (!m_controller->Load())
        return false;
    // Show's result is not checked; a failure there is logged and sets Error inside the
    // controller.
    m_controller->Show();
    return true;
}

void TObjectWebLinkDVC::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    m_controller->SetBaseDetailInfo(agencyId, agentId, recordId);
}

void TObjectWebLinkDVC::AfterClonePost() {
    // CheckBaseInfo runs once per link, so a copy with no links is never checked, and one with
    // links raises on the first pass if the agency or agent is missing.
    for (int i = 0; i < m_controller->ItemCount(); ++i)
        m_controller->CheckBaseInfo();
}
