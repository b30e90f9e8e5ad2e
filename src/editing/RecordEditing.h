#pragma once

#include "core/base/DataClasses.h"

#include <functional>

class TEditFormBase;
class TFormManager;

// Makes the editor of one data class: sourceByte and cloneSourceId name the record a new one is
// copied from (0, 0: an empty one), id 0 a new record. What raises leaves no window; the window
// manager's editor maker shows the editor's own refusals (a failed take-over) in a box and gives
// none, anything else reaches the window manager's caller.
using TEditFormMaker = std::function<TEditFormBase*(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                                    qint64 cloneSourceId, qint64 id)>;

// An editor of the data class in place of the program's own (an empty maker gives the program's
// back); the window manager asks it through TFormFactories::CreateEditForm once
// RegisterRecordEditing has run.
void SetEditFormMaker(DataClass dataClass, TEditFormMaker maker);

// Hands the window manager the editors of the program's kinds (the table kKindEditors of
// RecordEditing.cpp, one line per data class) before the makers registered so far, which get
// every class the table does not name.
void RegisterRecordEditing();
