#pragma once

#include "core/base/DataClasses.h"
#include "core/base/GeoPoint.h"
#include "core/base/ScopedServices.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTreeView;
class QWidget;
namespace fb {
class Transaction;
}

// The match counts of an estate edit window's record (made by auto-matching).
class TMatchCountGrid {
public:
    virtual ~TMatchCountGrid() = default;
    // Reads the counts; false when that failed (it is logged), and then there is nothing to show.
    virtual bool Load() = 0;
    virtual bool Show() = 0;
    // A new record gets its id when it is saved.
    virtual void SetObjectId(qint64 id) = 0;
};

// A place on the map as numbers: a point (mode 1) or one to five rectangles (mode 2).
struct TMapPlace {
    std::optional<TGeoPoint> Point;
    QList<TGeoRect> Rects;
};

// What record editing asks of the subsystems above it (maps, photos, cards, synchronisation).
// The program's start-up plugs the real ones in; each editor that needs one adds its member
// here, and an empty member answers as "nothing done".
struct TEditingServices {
    // The modal photo viewer of the cards over a record's OBJECT_PHOTO rows, starting at a photo:
    // (owner, data class, transaction, photo id, record id).
    std::function<void(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                       qint64 objectId)>
        ShowObjectPhotoGallery;
    // The match-count grid on the window's tree, reading in its update transaction.
    std::function<std::unique_ptr<TMatchCountGrid>(QTreeView* tree, qint64 objectId, DataClass dataClass,
                                                   fb::Transaction& tr)>
        CreateMatchCountGrid;
    // The reference books of one city or region (its key) from the server, with a progress
    // window; its success. Unplugged, the download fails.
    std::function<bool(QWidget* owner, int cityKey)> LoadCityReferences;
    // The map window of the location frames: choose the point (mode 1) or rectangles (mode 2)
    // around the address texts; true when the user saved, and then the place is the chosen one.
    std::function<bool(QWidget* owner, const QString& caption, const QString& location,
                       const QString& initialLocation, int mode, int zoom, TMapPlace& place)>
        SelectOnMap;
    // The same place shown read-only.
    std::function<void(QWidget* owner, const QString& caption, const QString& location,
                       const QString& initialLocation, int mode, int zoom, const TMapPlace& place)>
        ShowOnMap;
};

void SetEditingServices(TEditingServices services);
const TEditingServices& EditingServices();
using TScopedEditingServices = TScopedServices<TEditingServices, &EditingServices, &SetEditingServices>;
