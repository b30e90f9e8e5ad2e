#pragma once

// What record editing asks of the subsystems above it (maps, photos, cards, synchronisation).
// The program's start-up plugs the real ones in; each editor that needs one adds its member
// here, and an empty member answers as "nothing done".

#include <QtGlobal>

#include <functional>

class QWidget;
namespace fb {
class Transaction;
}

struct TEditingServices {
    // The modal photo viewer over every photo of the record in OBJECT_PHOTO, started on the
    // photo: (owner, data class, transaction, photo id, record id).
    std::function<void(QWidget* owner, int dataClass, fb::Transaction& tr, qint64 photoId, qint64 objectId)>
        ShowObjectPhotoGallery;
};

void SetEditingServices(TEditingServices services);
const TEditingServices& EditingServices();
