/*
 * Stores one record's pictures of one photo type in OBJECT_PHOTO and connects the photo grid's
 * buttons to them. TObjectPhotoList gives the base image list its SQL for listing, viewing,
 * inserting, updating, deleting and moving pictures, each keyed by ObjectId, PhotoType and
 * PhotoDataClass. While AgencyId or AgentId is 0, BeforeWrite, AfterInsert and LogDeletion raise
 * EInvalidData. TObjectPhotoDVC owns the list and connects each button it is given to one list
 * action. It passes enabled, visible and modified state through to the grid and buttons.
 * SetBaseDetailInfo must run before the first write, because it fills in the ids that the checks
 * and the SQL read.
 */
#include "editing/details/ObjectPhoto.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "editing/base/EditingServices.h"
#include "firebird/Query.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>

// --- TObjectPhotoList ---------------------------------------------------------------------

int TObjectPhotoList::MaxCountOf(int photoType) {
    // The array is indexed by photoType - 1, so type 3 reads maxima[2], which allows 5 pictures.
    // The range check below keeps the index within the four entries.
    static constexpr int maxima[] = {50, 10, 5, 50};
    if (photoType < 1 || photoType > 4)
        throw EInvalidArgument(QStringLiteral("Создание списка с неверным типом изображений"));
    return maxima[photoType - 1];
}

TObjectPhotoList::TObjectPhotoList(QWidget* owner, int photoType, qint64 objectId, ::DataClass dataClass,
                                   TDrawGrid* grid, fb::Transaction& tr)
    : TDBImageList(owner, MaxCountOf(photoType), grid, tr), ObjectId(objectId), PhotoType(photoType),
      PhotoDataClass(dataClass) {
    // Only parameters that have a name become renditions; an entry of GetPhotoParams with an empty
    // name is skipped.
    for (const TPhotoParam& p : GetPhotoParams(dataClass))
        if (!p.name.isEmpty())
            Fields.Add(p.name, p.width, p.height);
}

void TObjectPhotoList::BuildListSql(fb::Query& query) {
    // Record, type and class are formatted into the text as numbers rather than bound, and ORDER
    // BY NPP gives the grid the stored picture order.
    query.setSql(
        QStringLiteral("SELECT ID, NPP, PHOTO_THUMB IMAGE FROM OBJECT_PHOTO WHERE (OBJECT_ID=%1) AND "
                       "(PHOTO_TYPE=%2) AND (DATA_CLASS=%3) ORDER BY NPP")
            .arg(ObjectId)
            .arg(PhotoType)
            .arg(int(PhotoDataClass)));
}

void TObjectPhotoList::BuildViewSql(fb::Query& query) {
    query.setSql(QStringLiteral("SELECT PHOTO_VIEW IMAGE FROM OBJECT_PHOTO WHERE (ID = :ID)"));
}

void TObjectPhotoList::ShowImage(int index) {
    // When no gallery service is registered, the base list's own full-size view is used instead.
    const auto& gallery = EditingServices().ShowObjectPhotoGallery;
    if (!gallery) {
        TDBImageList::ShowImage(index);
        return;
    }
    // HasError is reset on each call so that it reports only this opening. A failure is logged and
    // shown but never rethrown.
    HasError = false;
    try {
        gallery(Owner(), PhotoDataClass, Transaction(), Items(index).Id, ObjectId);
    } catch (const std::exception& e) {
        HasError = true;
        WriteErrorLog(e);
        ShowErrorMessage(Owner());
    }
}

qint64 TObjectPhotoList::NewId() {
    TDM* dm = TDM::instance();
    // Returns 0 when there is no data module instance.
    return dm ? dm->GenObjectSubDataId() : 0;
}

void TObjectPhotoList::BuildInsertSql(fb::Query& query) {
    query.setSql(QStringLiteral(
                     "INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE, PHOTO_LIST, "
                     "PHOTO_THUMB, PHOTO_CARD, PHOTO_VIEW, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:ID, %1, %2, "
                     ":NPP, %3, :PHOTO_LIST, :PHOTO_THUMB, :PHOTO_CARD, :PHOTO_VIEW, :EDIT_DT, 1)")
                     .arg(int(PhotoDataClass))
                     .arg(ObjectId)
                     .arg(PhotoType));
}

void TObjectPhotoList::BuildUpdateSql(fb::Query& query) {
    // The row's id may change here: :OLD_ID finds the row and :NEW_ID replaces its id.
    query.setSql(QStringLiteral(
        "UPDATE OBJECT_PHOTO  SET ID=:NEW_ID, PHOTO_LIST=:PHOTO_LIST, PHOTO_THUMB=:PHOTO_THUMB, "
        "PHOTO_CARD=:PHOTO_CARD, PHOTO_VIEW=:PHOTO_VIEW, EDIT_DT=:EDIT_DT, "
        "LOCAL_CHANGE_TYPE=1 WHERE ID=:OLD_ID"));
}

void TObjectPhotoList::BuildDeleteSql(fb::Query& query) {
    query.setSql(QStringLiteral("EXECUTE PROCEDURE DELETE_OBJECT_PHOTO (:ID)"));
}

void TObjectPhotoList::BuildMoveSql(fb::Query& query) {
    // Only the source and destination positions are bound; record, type and class are fixed into
    // the text.
    query.setSql(QStringLiteral("EXECUTE PROCEDURE MOVE_OBJECT_PHOTO (%1, %2, %3, :S_NPP, :D_NPP)")
                     .arg(ObjectId)
                     .arg(PhotoType)
                     .arg(int(PhotoDataClass)));
}

void TObjectPhotoList::CheckIds() const {
    // A value of 0 means SetBaseDetailInfo has not yet provided the id.
    if (AgencyId == 0 || AgentId == 0)
        throw EInvalidData(QStringLiteral("TObjectPhotoList: не заполнены AgentId и AgencyId"));
}

// The new id is not used; only the agency and agent check runs.
void TObjectPhotoList::AfterInsert(qint64) {
    CheckIds();
}

void TObjectPhotoList::LogDeletion(qint64 id) {
    CheckIds();
    // The deletion is recorded through Transaction() with the agency and agent that CheckIds has
    // just confirmed.
    AddDeleteData(Transaction(), QStringLiteral("OBJECT_PHOTO"), QString::number(id), AgencyId, AgentId,
                  false);
}

void TObjectPhotoList::SavePhotosToFolder() {
    TDM* dm = TDM::instance();
    // HasError is true both when there is no data module and when its save reports failure. The
    // dialog is parented to the owner's window when there is an owner.
    HasError = !(dm && dm->SavePhotosToFolder(Owner() ? Owner()->window() : nullptr, Transaction(),
                                              int(PhotoDataClass), ObjectId, QString::number(PhotoType)));
}

void TObjectPhotoList::CheckAllImages() {
    // Every iteration runs the same check, which does not depend on the id. With no pictures
    // nothing is checked and nothing is thrown.
    for (int i = 0; i < Count(); ++i)
        AfterInsert(Items(i).Id);
}

// --- TObjectPhotoDVC ----------------------------------------------------------------------

TObjectPhotoDVC::TObjectPhotoDVC(QWidget* owner, QAbstractButton* saveToFolderButton,
                                 QAbstractButton* deleteButton, QAbstractButton* editButton,
                                 QAbstractButton* addButton, int photoType, qint64 objectId,
                                 ::DataClass dataClass, TDrawGrid* grid, fb::Transaction& tr)
    : TDVDetail(nullptr, QString()),
      m_list(std::make_unique<TObjectPhotoList>(owner, photoType, objectId, dataClass, grid, tr)),
      m_owner(owner), m_grid(grid) {
    // The lambdas capture the raw list that m_list owns, and the destructor disconnects them
    // before the list is freed.
    TObjectPhotoList* list = m_list.get();
    // Null buttons are skipped, so only the buttons that were given are connected, enabled and
    // shown.
    auto install = [this](QAbstractButton* button, std::function<void()> handler) {
        if (!button)
            return;
        m_buttons.emplace_back(button);
        m_connections.push_back(
            QObject::connect(button, &QAbstractButton::clicked, button, std::move(handler)));
    };
    install(addButton, [list] { list->AddImages(); });
    // Edit and delete act on the grid's current cell, which is read at click time.
    install(editButton, [list] { list->EditImage(list->Grid()->Row(), list->Grid()->Col()); });
    install(deleteButton, [list] { list->DeleteImage(list->Grid()->Row(), list->Grid()->Col()); });
    // SavePhotosToFolder only sets HasError, so the message is shown here.
    install(saveToFolderButton, [list] {
        list->SavePhotosToFolder();
        if (list->HasError)
            ShowErrorMessage(list->Owner());
    });
}

TObjectPhotoDVC::~TObjectPhotoDVC() {
    // These connections use the button as their context, so without these disconnects they would
    // outlive this object.
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
}

QObject* TObjectPhotoDVC::GetControl() const {
    return m_grid;
}
bool TObjectPhotoDVC::GetModified() const {
    return m_list->Modified;
}
void TObjectPhotoDVC::SetModified(bool modified) {
    m_list->Modified = modified;
}
bool TObjectPhotoDVC::GetEnabled() const {
    // m_grid is a QPointer, so a destroyed grid reads as disabled and hidden.
    return m_grid && m_grid->isEnabled();
}

void TObjectPhotoDVC::SetEnabled(bool enabled) {
    if (m_grid)
        m_grid->setEnabled(enabled);
    for (const auto& b : m_buttons)
        if (b)
            b->setEnabled(enabled);
}

bool TObjectPhotoDVC::GetVisible() const {
    return m_grid && m_grid->isVisible();
}

void TObjectPhotoDVC::SetVisible(bool visible) {
    if (m_grid)
        m_grid->setVisible(visible);
    for (const auto& b : m_buttons)
        if (b)
            b->setVisible(visible);
}

bool TObjectPhotoDVC::Load() {
    return m_list->Load();
}
bool TObjectPhotoDVC::IsEmpty() const {
    return m_list->Count() == 0;
}

void TObjectPhotoDVC::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    // Nothing is written here; later SQL and checks read the new ids from the list's fields.
    m_list->AgencyId = agencyId;
    m_list->AgentId = agentId;
    m_list->ObjectId = recordId;
}

void TObjectPhotoDVC::AfterClonePost() {
    // After a clone this raises EInvalidData if any picture exists while the agency or agent is
    // still unset.
    m_list->CheckAllImages();
}
