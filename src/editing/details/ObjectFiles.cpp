/*
 * Keeps the files attached to one record: the OBJECT_FILE rows of one file type, listed in a
 * one-column tree, and their copies in a folder built from the files folder, the data class and
 * the record's number. TObjectFileModel owns every node but shows only those not marked deleted.
 * TObjectFileList reads the rows, adds files (copy first, then insert in the editor's
 * transaction), deletes rows while keeping their copies until save, and opens a file through the
 * desktop; AfterSave and AfterCancel then bring the disk copies and node flags in line with the
 * commit or rollback. TObjectFileDVC binds the list and its two buttons to the editor's detail
 * interface. SetBaseDetailInfo must supply agency and agent before any add or delete, or those
 * throw EInvalidData.
 */
#include "editing/details/ObjectFiles.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/ControlUtils.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/choice/DefaultStringEdit.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// A function-local static, so the chooser exists on first use whatever the order of static
// initialisation; it stays empty until SetObjectFileChooser sets one.
TObjectFileChooser& chooser() {
    static TObjectFileChooser c;
    return c;
}

// A set chooser answers in place of the dialog; otherwise Qt's multi-file dialog opens with no
// start folder. Both give an empty list on cancel, which AddFiles treats as nothing to do.
QStringList chooseFiles(QWidget* owner, const QString& title, const QString& filter) {
    if (chooser())
        return chooser()(owner, title, filter);
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

const QString kBaseInfoMissing = QStringLiteral(": не заполнены AgentId и AgencyId");

} // namespace

void SetObjectFileChooser(TObjectFileChooser c) {
    chooser() = std::move(c);
}

// Any ".." anywhere is rejected, so "a..b.txt" fails as well as "../x". Control characters such as
// tab or newline fail through their Unicode category Other_Control.
bool IsValidAttachedFileName(const QString& fileName) {
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName.contains(u'/') ||
        fileName.contains(u'\\') || fileName.contains(QLatin1String("..")))
        return false;
    return std::none_of(fileName.cbegin(), fileName.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The model ------------------------------------------------------------------------------

int TObjectFileModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows, and it counts shown nodes, not all nodes.
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant TObjectFileModel::data(const QModelIndex& index, int role) const {
    // Rows map through m_visible, so a row number counts only shown nodes: with nodes A, B
    // (deleted), C, row 0 is A and row 1 is C.
    const TObjectFileInfo* node = index.isValid() ? NodeAt(index.row()) : nullptr;
    if (!node || index.column() != 0 || role != Qt::DisplayRole)
        return {};
    return node->FileName;
}

QVariant TObjectFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Имя файла");
    return {};
}

// Null outside 0 to size-1, which includes the -1 row of an invalid current index.
TObjectFileInfo* TObjectFileModel::NodeAt(int row) const {
    return row >= 0 && row < int(m_visible.size()) ? m_visible[size_t(row)] : nullptr;
}

// Searches every node, hidden ones included, so AddFiles can reuse the deleted node of a name it
// adds again.
TObjectFileInfo* TObjectFileModel::FindByName(const QString& fileName) const {
    for (const auto& node : m_nodes)
        if (node->FileName == fileName)
            return node.get();
    return nullptr;
}

void TObjectFileModel::Clear() {
    beginResetModel();
    m_nodes.clear();
    m_visible.clear();
    endResetModel();
}

// The returned pointer stays valid after later appends because the vector moves unique_ptrs, not
// the nodes they own. Each append resets the whole model.
TObjectFileInfo* TObjectFileModel::Append(std::unique_ptr<TObjectFileInfo> node) {
    TObjectFileInfo* added = node.get();
    m_nodes.push_back(std::move(node));
    Update();
    return added;
}

// A full reset rather than row signals, since a changed Deleted flag can shift every later shown
// row.
void TObjectFileModel::Update() {
    beginResetModel();
    rebuildVisible();
    endResetModel();
}

// The erase sits inside the reset because m_visible points into m_nodes; it is rebuilt before
// endResetModel so no view sees a pointer to a dropped node.
void TObjectFileModel::RemoveIf(const std::function<bool(const TObjectFileInfo&)>& drop) {
    beginResetModel();
    m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), [&](const auto& n) { return drop(*n); }),
                  m_nodes.end());
    rebuildVisible();
    endResetModel();
}

void TObjectFileModel::rebuildVisible() {
    m_visible.clear();
    for (const auto& node : m_nodes)
        if (!node->Deleted)
            m_visible.push_back(node.get());
}

// The list ---------------------------------------------------------------------------------

TObjectFileList::TObjectFileList(fb::Transaction& tr, qint64 recordId, DataClass dataClass, int fileType,
                                 QTreeView* tree)
    : m_tr(tr), m_recordId(recordId), m_dataClass(dataClass), m_fileType(fileType), m_tree(tree),
      m_model(new TObjectFileModel(this)) {
    // The model belongs to this list (it is its QObject parent), not to the tree.
    tree->setModel(m_model);
    tree->setRootIsDecorated(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tree, &QAbstractItemView::doubleClicked, this, &TObjectFileList::OpenSelectedFile);
}

// If the tree still exists and still shows this model, it is detached here so the view does not
// keep the model that is deleted along with this object.
TObjectFileList::~TObjectFileList() {
    if (m_tree && m_tree->model() == m_model)
        m_tree->setModel(nullptr);
}

QWidget* TObjectFileList::owner() const {
    return m_tree ? GetTopParent(m_tree) : nullptr;
}

// Both ids must be non-zero; AddFiles and DeleteSelectedFile call this before anything else.
void TObjectFileList::checkBaseInfo() const {
    if (m_agencyId == 0 || m_agentId == 0)
        throw EInvalidData(QStringLiteral("TObjectFileList") + kBaseInfoMissing);
}

void TObjectFileList::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    m_agencyId = agencyId;
    m_agentId = agentId;
    m_recordId = recordId;
}

// Without the data module the raw id stands for the number. Backslashes of the class folder become
// "/" before joining; for example FilesFolder "/data", folder name "Flats\Sale" and number "12"
// give "/data/Flats/Sale/12".
QString TObjectFileList::RecordFolder() const {
    const TDM* dm = TDM::instance();
    const QString number = dm ? dm->GetObjectNumberText(m_recordId) : QString::number(m_recordId);
    QString kind = DataClassFolderName(m_dataClass);
    kind.replace(u'\\', u'/');
    return QDir::cleanPath(ProgramSettings().FilesFolder + u'/' + kind + u'/' + number);
}

// Two checks: the name rule, and then the parent folder of the cleaned path must be the record's
// folder itself, else the result is empty.
QString TObjectFileList::FilePath(const QString& fileName) const {
    if (!IsValidAttachedFileName(fileName))
        return {};
    const QString folder = RecordFolder();
    const QString path = QDir::cleanPath(folder + u'/' + fileName);
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return {};
    return path;
}

// A failed query is logged and sets Error without any message box; rows read before the failure
// stay in the model. Every loaded node is marked Existing, which AfterCancel later keeps.
void TObjectFileList::Load() {
    Error = false;
    m_model->Clear();
    try {
        fb::Query q(m_tr, QStringLiteral("SELECT ID, FILENAME FROM OBJECT_FILE WHERE (OBJECT_ID = :OBJECT_ID) AND "
                                         "(FILE_TYPE = :FILE_TYPE) AND (DATA_CLASS = :DATA_CLASS)"));
        q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
        q.setParam(QStringLiteral("FILE_TYPE"), m_fileType);
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.open();
        while (q.next()) {
            auto node = std::make_unique<TObjectFileInfo>();
            node->Id = q.field(QStringLiteral("ID")).asInt64();
            node->FileName = q.field(QStringLiteral("FILENAME")).asString();
            node->Existing = true;
            m_model->Append(std::move(node));
        }
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
}

// A name is taken when a file of that name already lies in the folder or the database reports a
// row for it. Without the data module every name counts as taken, so freeName can only go on
// asking.
bool TObjectFileList::nameTaken(const QString& fileName, const QString& folder) {
    if (QFileInfo::exists(folder + u'/' + fileName))
        return true;
    TDM* dm = TDM::instance();
    return !dm || dm->ObjectFileExists(m_tr, int(m_dataClass), m_recordId, fileName);
}

// Each round either returns a valid free name or asks the user for another one, the header saying
// whether the name is taken or invalid. The dialog's check refuses an invalid name before it
// closes; Cancel gives an empty name, which stops AddFiles.
QString TObjectFileList::freeName(const QString& chosenName, const QString& folder) {
    QString name = chosenName;
    for (;;) {
        const bool valid = IsValidAttachedFileName(name);
        if (valid && !nameTaken(name, folder))
            return name;
        const QString header =
            valid ? QStringLiteral("Файл с именем '") + name +
                        QStringLiteral("' уже существует для текущего документа!\r\nПереименовать файл?")
                  : QStringLiteral("Недопустимое имя файла.\r\nПереименовать файл?");
        QStringList values{name};
        const auto validate = [](TfmDefaultStringEdit* dialog, TDefaultFieldList& fields) {
            if (IsValidAttachedFileName(fields.GetItem(0)->GetValue()))
                return true;
            ShowSystemMessageBox(dialog, QStringLiteral("Недопустимое имя файла."), QStringLiteral("Ошибка"),
                                 MsgIcon::Error);
            return false;
        };
        if (!AskFieldValues(owner(), QStringLiteral("Переименовать файл?"), header, validate, {}, {}, {dfkEdit},
                            values, {QStringLiteral("Имя файла")}))
            return {};
        name = values.value(0);
    }
}

// Per file: a free name, a new id, the copy, then the row. The copy comes first so the row never
// names a file that is not there; if the insert throws, the copy is removed and the exception ends
// the loop. Any failure skips the remaining files but keeps the ones already added.
void TObjectFileList::AddFiles() {
    checkBaseInfo();
    Error = false;
    const QStringList files =
        chooseFiles(owner(), QStringLiteral("Загрузить файлы ..."), QStringLiteral("Все файлы (*)"));
    if (files.isEmpty())
        return;
    try {
        const QString folder = RecordFolder();
        // The result of mkpath is not used; the isDir check that follows decides.
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir())
            Error = true;
        for (int i = 0; !Error && i < files.size(); ++i) {
            const QString& source = files[i];
            const QString name = freeName(QFileInfo(source).fileName(), folder);
            if (name.isEmpty())
                break;
            TDM* dm = TDM::instance();
            // An id of 0 stands for none and counts as a failure.
            const qint64 id = dm ? dm->GenObjectSubDataId() : 0;
            const QString target = FilePath(name);
            if (id == 0 || target.isEmpty() || !QFile::copy(source, target)) {
                Error = true;
                break;
            }
            try {
                fb::Query q(m_tr, QStringLiteral("INSERT INTO OBJECT_FILE (ID, OBJECT_ID, DATA_CLASS, FILE_TYPE, "
                                                 "FILENAME, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:ID, :OBJECT_ID, "
                                                 ":DATA_CLASS, :FILE_TYPE, :FILENAME, :EDIT_DT, :LOCAL_CHANGE_TYPE)"));
                q.setParam(QStringLiteral("ID"), id);
                q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
                q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
                q.setParam(QStringLiteral("FILE_TYPE"), m_fileType);
                q.setParam(QStringLiteral("FILENAME"), name);
                q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
                q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
                q.execute();
            } catch (...) {
                // No row names the copy.
                QFile::remove(target);
                throw;
            }
            // Reusing the hidden node keeps one node per name in the model.
            if (TObjectFileInfo* node = m_model->FindByName(name)) {
                // A row of this name deleted in this edit whose copy was missing: the node is the
                // new row's now.
                node->Id = id;
                node->Deleted = false;
                node->Copied = true;
            } else {
                auto added = std::make_unique<TObjectFileInfo>();
                added->Id = id;
                added->FileName = name;
                added->Copied = true;
                m_model->Append(std::move(added));
            }
            Modified = true;
        }
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
    // Refreshes the rows once more, so they show even after a break out of the loop.
    m_model->Update();
    if (Error)
        ShowErrorMessage(owner());
}

// The row is deleted at once in the editor's transaction and recorded through AddDeleteData; the
// node is only hidden and its copy stays on disk until AfterSave.
void TObjectFileList::DeleteSelectedFile() {
    checkBaseInfo();
    Error = false;
    TObjectFileInfo* node = m_tree ? m_model->NodeAt(m_tree->currentIndex().row()) : nullptr;
    if (!node)
        return;
    if (ShowSystemMessageBox(owner(), QStringLiteral("Удалить файл?"), QStringLiteral("Удалить?"), MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        fb::Query q(m_tr, QStringLiteral("DELETE FROM OBJECT_FILE WHERE ID=:ID"));
        q.setParam(QStringLiteral("ID"), node->Id);
        q.execute();
        AddDeleteData(m_tr, QStringLiteral("OBJECT_FILE"), QString::number(node->Id), m_agencyId, m_agentId, false);
        node->Deleted = true;
        m_model->Update();
        Modified = true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        ShowErrorMessage(owner());
    }
}

// Shows a message when the name maps to no path or the file is gone, and refuses links,
// non-regular files, executables and ".desktop" files; only then does the desktop open it.
void TObjectFileList::OpenSelectedFile() {
    const TObjectFileInfo* node = m_tree ? m_model->NodeAt(m_tree->currentIndex().row()) : nullptr;
    if (!node)
        return;
    const QString path = FilePath(node->FileName);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        ShowSystemMessageBox(owner(), QStringLiteral("Файл не найден!"), QStringLiteral("Ошибка!"), MsgIcon::Error);
        return;
    }
    // The desktop would start a program or a launcher instead of showing a document.
    if (info.isSymLink() || !info.isFile() || info.isExecutable() ||
        info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        ShowSystemMessageBox(owner(), QStringLiteral("Файл нельзя открыть из программы."),
                             QStringLiteral("Внимание!"), MsgIcon::Warning);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void TObjectFileList::removeFile(const TObjectFileInfo& node) const {
    const QString path = FilePath(node.FileName);
    if (!path.isEmpty())
        QFile::remove(path);
}

// For example, afterCancel alone removes only copies this edit made for names that had no row
// before the edit, so files of rows that existed before stay.
void TObjectFileList::RemoveDiskFiles(bool afterSave, bool afterCancel, bool all) {
    for (const auto& node : m_model->Nodes())
        if (all || (afterSave && node->Deleted) || (afterCancel && node->Copied && !node->Existing))
            removeFile(*node);
    // rmdir removes only an empty folder, so any remaining file keeps it.
    if (all)
        QDir().rmdir(RecordFolder());
}

// Copies of rows deleted in this edit go first; then the deleted nodes are dropped and the rest
// count as existing with no copy of their own.
void TObjectFileList::AfterSave() {
    RemoveDiskFiles(true, false, false);
    // What is saved is where a later cancel goes back to.
    m_model->RemoveIf([](const TObjectFileInfo& n) { return n.Deleted; });
    for (const auto& node : m_model->Nodes()) {
        node->Existing = true;
        node->Copied = false;
    }
}

// For a new record every copy and the folder go, as the rolled-back record has no rows; otherwise
// only this edit's new copies. Nodes without an earlier row are dropped and deleted ones shown
// again.
void TObjectFileList::AfterCancel(bool newRecord) {
    RemoveDiskFiles(false, !newRecord, newRecord);
    m_model->RemoveIf([](const TObjectFileInfo& n) { return !n.Existing; });
    for (const auto& node : m_model->Nodes()) {
        node->Deleted = false;
        node->Copied = false;
    }
    m_model->Update();
}

// The binding ------------------------------------------------------------------------------

TObjectFileDVC::TObjectFileDVC(fb::Transaction& tr, QAbstractButton* btDelete, QAbstractButton* btAdd, int fileType,
                               qint64 recordId, DataClass dataClass, QTreeView* tree)
    : TDVDetail(nullptr, QString()),
      m_list(std::make_unique<TObjectFileList>(tr, recordId, dataClass, fileType, tree)), m_btDelete(btDelete),
      m_btAdd(btAdd) {
    // The buttons' failures end in the error box, as every command of the window does.
    const auto guarded = [this](void (TObjectFileList::*command)()) {
        // The connection's context is the list, so it ends when the list is destroyed.
        return [this, command] {
            try {
                (m_list.get()->*command)();
            } catch (const std::exception& e) {
                WriteErrorLog(e);
                ShowErrorMessage(m_list->Tree() ? GetTopParent(m_list->Tree()) : nullptr);
            }
        };
    };
    if (btDelete)
        m_deleteClick =
            QObject::connect(btDelete, &QAbstractButton::clicked, m_list.get(), guarded(&TObjectFileList::DeleteSelectedFile));
    if (btAdd)
        m_addClick = QObject::connect(btAdd, &QAbstractButton::clicked, m_list.get(), guarded(&TObjectFileList::AddFiles));
}

// The buttons can outlive this binding, so their connections are broken before the list goes.
TObjectFileDVC::~TObjectFileDVC() {
    QObject::disconnect(m_deleteClick);
    QObject::disconnect(m_addClick);
}

QObject* TObjectFileDVC::GetControl() const {
    return m_list->Tree();
}

bool TObjectFileDVC::GetEnabled() const {
    return m_list->Tree() && m_list->Tree()->isEnabled();
}

void TObjectFileDVC::SetEnabled(bool enabled) {
    if (m_list->Tree())
        m_list->Tree()->setEnabled(enabled);
    // The QPointers read as null once a button is destroyed, and those are skipped.
    for (QAbstractButton* b : {m_btDelete.data(), m_btAdd.data()})
        if (b)
            b->setEnabled(enabled);
}

bool TObjectFileDVC::GetVisible() const {
    return m_list->Tree() && m_list->Tree()->isVisible();
}

void TObjectFileDVC::SetVisible(bool visible) {
    if (m_list->Tree())
        m_list->Tree()->setVisible(visible);
    for (QAbstractButton* b : {m_btDelete.data(), m_btAdd.data()})
        if (b)
            b->setVisible(visible);
}

// Load never throws; it reports a failure only through the returned value.
bool TObjectFileDVC::Load() {
    m_list->Load();
    return !m_list->Error;
}

void TObjectFileDVC::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    m_list->SetBaseDetailInfo(agencyId, agentId, recordId);
}
