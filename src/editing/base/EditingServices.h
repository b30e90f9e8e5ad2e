#pragma once

#include "core/base/DataClasses.h"

#include <functional>

class QWidget;
namespace fb {
class Transaction;
}

// What record editing asks of the subsystems above it (maps, photos, cards, synchronisation).
// The program's start-up plugs the real ones in; each editor that needs one adds its member
// here, and an empty member answers as "nothing done".
struct TEditingServices {
    // The modal photo viewer of the cards over a record's OBJECT_PHOTO rows, starting at a photo:
    // (owner, data class, transaction, photo id, record id).
    std::function<void(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                       qint64 objectId)>
        ShowObjectPhotoGallery;
};

void SetEditingServices(TEditingServices services);
const TEditingServices& EditingServices();
