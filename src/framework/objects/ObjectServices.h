#pragma once

#include "core/base/DataClasses.h"
#include "core/base/ScopedServices.h"
#include "framework/list/ViewFormToolbar.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TIdList;

namespace fb {
class Transaction;
}

// A user's rights on one record.
struct TObjectRight {
    quint8 DataClass = 0;
    qint64 ObjectId = 0;
    bool AllowFullView = false;
    bool AllowChangeRight = false;
    bool AllowEdit = false;
};
using TObjectRights = QList<TObjectRight>;

// One record of a transfer of rights: mode 1 passes its rights to the receiver, mode 2 only
// opens its information to him.
struct TChangeRight {
    quint8 DataClass = 0;
    qint64 ObjectId = 0;
    quint8 Mode = 1;
};
using TChangeRights = QList<TChangeRight>;

// Appends one entry; its index.
int AddChangeRight(TChangeRights& changes, DataClass dataClass, quint8 mode, qint64 id);
// The form CHANGE_RIGHT_OBJECTS reads: "<data class>=<id>=<mode>" per entry, joined by "|";
// empty for no entry.
QString ChangeRightsText(const TChangeRights& changes);

// The rights of the user on the records, in the ids' order; false after logging the failure.
bool GetObjectsRights(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const TIdList& ids,
                      int userId);
// The records related to the "|"-joined ids (relation flag 0 or 1), each with the user's rights on
// it and its own DataClass; false after logging the failure.
bool GetRelatedObjectsRights(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const QString& ids,
                             int userId, int relationFlag);
// Records the transfer from the current user to the receiver; with commit the transaction is
// committed, and rolled back on a failure. False after logging the failure.
bool ChangeObjectsRights(fb::Transaction& tr, int userId, int receiverId, const TChangeRights& changes, bool commit);
// The ALLOW_EDIT and ALLOW_CHANGE_RIGHT answers of one record; false when the query fails.
bool ObjectAllowEdit(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id);
bool ObjectAllowChangeRight(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id);
// How a user may edit a record: not at all (its card opens instead), as he stands, or only after
// taking its rights over.
enum class TEditAccess { None, Direct, TakeOver };
// How the user may edit the record, the one rule of the window manager and the edit windows: its
// agent, and a colleague it is shared with, edit it as they stand; a boss who may pass its rights
// on edits another agent's record by taking it over; nobody while a transfer of it waits. None
// when a query fails (logged).
TEditAccess ObjectEditAccess(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id);
// Whether the user edits the record as he stands (ObjectEditAccess is Direct): the window
// manager's edit right, so that it opens the card wherever the editor would ask for a take-over.
bool ObjectAllowDirectEdit(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id);

// What the framework (the object and advert lists, their filter dialogs) calls of the
// subsystems above it and of its own parts that stand higher. The program's start-up plugs the
// real ones in; the rights calls start as the database's procedures, the others as nothing: no
// receiver is chosen, a server step fails, no map is shown or chosen, no mark is sent, and the
// estate lists have neither filter dialog nor in-view filter.
struct TObjectListServices {
    std::function<bool(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const TIdList& ids,
                       int userId)>
        GetObjectsRights = ::GetObjectsRights;
    std::function<bool(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const QString& ids,
                       int userId, int relationFlag)>
        GetRelatedObjectsRights = ::GetRelatedObjectsRights;
    std::function<bool(fb::Transaction& tr, int userId, int receiverId, const TChangeRights& changes, bool commit)>
        ChangeObjectsRights = ::ChangeObjectsRights;

    // The user who receives the rights of records of the data class; 0 when the user cancelled.
    std::function<int(QWidget* owner, DataClass dataClass)> ChooseRightsRecipient;

    // Synchronisation after a transfer, each with its progress window; true on success.
    std::function<bool(QWidget* owner)> RunUploadChanges;
    std::function<bool(QWidget* owner)> RunTransferRights;
    std::function<bool(QWidget* owner)> RunDownloadChanges;
    // The view pictures of the "|"-listed photos of a table from the server; foreign: the
    // records belong to another agency.
    std::function<bool(QWidget* owner, const QString& table, const QString& ids, bool foreign)> RunLoadObjectPhotos;

    // The modal, read-only map of the objects: a JSON array with per object its "coordinates"
    // or its "address", centred on the address text at the zoom level.
    std::function<void(QWidget* owner, const QString& caption, const QString& centreAddress, int zoom,
                       const QString& objectsJson)>
        ShowOnMap;
    // The map dialog in selection mode: mode 1 one point, mode 2 up to five rectangles. geo is
    // the value shown and, when the user saves, the result; true then.
    std::function<bool(QWidget* owner, const QString& caption, const QString& address,
                       const QString& initialLocation, int zoom, int mode, QString& geo, bool defaultPoint)>
        SelectOnMap;

    // The report of a mark on an advert (1 the object is sold, 2 the phone is an agency's) with
    // the agency's name or nothing. True when the server took it; the service shows its own
    // messages when it has a window.
    std::function<bool(QWidget* owner, DataClass dataClass, int markType, qint64 advertId, const QString& text)>
        RunSendOwnAdvertMark;

    // The filter dialog of an estate data class (the filter dialogs); none: the list has no
    // "Фильтр".
    std::function<TFilterFormClass(DataClass dataClass)> EstateFilterDialog;
    // The in-view filter of the estate lists (the quick filters).
    std::function<std::unique_ptr<TInViewFilterBase>()> CreateEstateInViewFilter;
};

void SetObjectListServices(TObjectListServices services);
const TObjectListServices& ObjectListServices();
using TScopedObjectListServices =
    TScopedServices<TObjectListServices, &ObjectListServices, &SetObjectListServices>;
