#pragma once

#include "core/base/DataClasses.h"

namespace fb {
class Transaction;
}

// Who a record belongs to, from the table OBJECT.
struct TObjectOwner {
    bool Found = false;
    int AgencyId = 0;
    int FilialId = 0;
    int AgentId = 0;
    int PublishMls = 0;
};
TObjectOwner ReadObjectOwner(fb::Transaction& tr, DataClass dataClass, qint64 id);

// One row of OBJECT_VIEW for every showing of an offer's, a demand's or a private advert's
// card to somebody other than the record's agent, committed in the given transaction. The
// view interface is 2 from the auto-match window, 1 otherwise. Database errors reach the
// caller.
void RecordObjectView(fb::Transaction& tr, DataClass dataClass, int agencyId, qint64 id, int filialId, int userId,
                      int viewInterface);
