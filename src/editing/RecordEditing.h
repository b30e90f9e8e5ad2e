#pragma once

#include "core/base/DataClasses.h"

#include <functional>

class TEditFormBase;
class TFormManager;

// Makes the editor of one data class: sourceByte and cloneSourceId name the record a new one is
// copied from (0, 0: an empty one), id 0 a new record. What raises reaches the window manager's
// caller with no window left.
using TEditFormMaker = std::function<TEditFormBase*(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                                    qint64 cloneSourceId, qint64 id)>;

// The editor of the data class (an empty maker removes it); the window manager asks it through
// TFormFactories::CreateEditForm once RegisterRecordEditing has run.
void SetEditFormMaker(DataClass dataClass, TEditFormMaker maker);

// Hands the window manager the editors of the program's kinds (each kind editor adds its maker
// here) before the makers registered so far.
void RegisterRecordEditing();
