#pragma once

#include "editing/base/EditFormObject.h"

#include <functional>

class QLineEdit;

class TEditData;
class TEditDataSet;

// n pixels at the window's resolution.
int scaled(const TDVForm* form, int n);

// The columns a new client or company gets from its window (OnNewRecord): with noId a new id of
// the data class first (false when none came); the id, its display number as CODE, the user's
// agent, agency and filial, and the registration time.
bool StampNewRecord(TEditData& data, TEditDataSet& ds, DataClass dataClass, bool noId);

// What the contact and company editors share over the record editor: the handling of a duplicate
// dialog's answer, the modal run for the choosers, and the save that tells the modal caller.
class TEditFormContactBase : public TEditFormObject {
    Q_OBJECT
public:
    using TEditFormObject::TEditFormObject;

    bool Save() override;
    // Whether a duplicate dialog closed the window: nothing else may run then.
    bool Closing() const { return m_closing; }

    // After a save that succeeded, with the record's id.
    std::function<void(qint64 id)> OnSaved;

    // The window shown modally until it closes; the id of the record once saved (an existing
    // record's id, also unsaved), 0 for a new record never saved.
    static qint64 RunModal(TEditFormContactBase* form, QWidget* owner);

protected:
    // Run first by a destructor: the focus leaves its field while the window is whole, and the
    // handlers of leaving a field do nothing more.
    void StopFieldHandlers();
    // The answer of a duplicate dialog: 0 goes on (false); an id opens that record's editor
    // through the window manager, and it or -1 closes this window without asking (true).
    bool HandleDuplicateAnswer(qint64 answer);
private:
    bool m_closing = false;
};
