#pragma once

#include "core/ui/FormManager.h"

namespace dvtest {

// Stand-ins of an edit window and a card for tests of the windows that open them; the window
// manager keeps them as it keeps the real ones.
class StandInEdit : public TEditFormBase {
public:
    StandInEdit(TFormManager& m, DataClass dc, qint64 id) : TEditFormBase(&m, dc, nullptr), id(id) {}
    qint64 ObjectId() const override { return id; }
    qint64 id;
};

class StandInCard : public TCardFormBase {
public:
    StandInCard(TFormManager& m, DataClass dc, qint64 id) : TCardFormBase(&m, dc, nullptr), id(id) {}
    qint64 GetObjectId() const override { return id; }
    qint64 id;
};

} // namespace dvtest
