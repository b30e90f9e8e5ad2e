#pragma once

#include "core/base/DataClasses.h"

#include <QWidget>

class TEditDataSet;
class TEditFormObject;
class TEstateEditor;

namespace fb {
class Transaction;
}

// One part of a record (location, price, law, photos ...) shown inside a panel of its editor.
// It binds its own controls to the editor's edit data and takes part in every step of loading,
// validating, saving and cancelling through these operations, which the kind editor calls from
// the edit data's events. The base answers "nothing to do" and "valid".
class TEditFrame : public QWidget {
    Q_OBJECT
public:
    // Fills the panel (through its layout, made when it has none) and stays hidden until the
    // editor loads it.
    TEditFrame(QWidget* panel, qint64 id);

    qint64 ObjectId() const { return m_objectId; }

    // A new record got its id (OnIdGenerated).
    virtual void SetObjectId(qint64 id) { m_objectId = id; }
    virtual bool IsModified() const { return false; }
    // After a save.
    virtual void ClearModified() {}
    // At the end of the editor's own field binding.
    virtual void BindFields() {}
    // While the editor fills its navigator, at the frame's place.
    virtual void AddNavigatorNodes() {}
    // After AfterLoad, for frames with details; false stops the editor's load.
    virtual bool LoadExtra() { return true; }
    virtual void UpdateControls() {}
    // Refills the lookups that depend on loaded ones.
    virtual void AfterLookups() {}
    // The frame is shown and the record loaded.
    virtual void AfterLoad(TEditDataSet& record) { Q_UNUSED(record); }
    // Sets the required (bit 0) and ask-if-empty (bit 1) marks of its wrappers; false stops the
    // save where the editor checks it.
    virtual bool Validate(bool publishToMultiListing, quint8 flags) {
        Q_UNUSED(publishToMultiListing);
        Q_UNUSED(flags);
        return true;
    }
    // Plausibility questions; false stops the save.
    virtual bool CheckValues() { return true; }
    // Writes derived values after the record was stamped; false stops the save.
    virtual bool BeforePost() { return true; }
    virtual void AfterSave() {}
    virtual void AfterCancel() {}

private:
    qint64 m_objectId;
};

// A frame of an estate editor: the editor's update transaction for its own queries, its data
// class, the editor and the group box that names the frame in the navigator.
class TEditFrameEstate : public TEditFrame {
    Q_OBJECT
public:
    // The panel already lies in its group box inside the editor.
    TEditFrameEstate(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    fb::Transaction& Transaction() const { return *m_transaction; }
    DataClass GetDataClass() const { return m_dataClass; }
    // The editor as its own class (the estate editor for the kind frames); none for another.
    template <class T = TEditFormObject> T* Editor() const { return qobject_cast<T*>(m_editor); }
    // The estate window that holds the frame; none in another window.
    TEstateEditor* EstateEditor() const;
    // The panel's parent.
    QWidget* GroupContainer() const { return m_groupContainer; }

private:
    fb::Transaction* m_transaction;
    DataClass m_dataClass;
    QWidget* m_editor;
    QWidget* m_groupContainer;
};
