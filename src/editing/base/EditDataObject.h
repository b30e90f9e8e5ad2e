#pragma once

#include "framework/edit/EditData.h"

class QWidget;
class TGroup;
class TControlGroupManager;

namespace fb {
class Transaction;
}

// The edit data of a record (estate offers and demands, clients, companies): the record's
// parameters, its city with the resort mode, its agency and agent, ids from the database and
// the copy of the detail rows after cloning. It always commits its own update transaction.
class TEditDataObject : public TEditData {
public:
    // mode: 1 offer, 2 demand, 0 clients and companies; sourceByte: the class of the private
    // advert a copy starts from (0: a record of the same class).
    TEditDataObject(QWidget* form, quint8 sourceByte, qint64 recordId, qint64 cloneSourceId, quint8 mode,
                    ::DataClass dataClass, TEditDataSet& dataSet);

    // Another city: its resort mode and the lookups of its books.
    void SetCity(int cityKey);
    // Bit 0 of the city's SUB_TYPE_ID; the window's "tag" property follows it (1 or 0).
    void UpdateResortMode();

    int CityKey = 0;
    bool ResortMode = false;
    int RecordAgencyId = 0;
    int RecordAgentId = 0;

protected:
    void SetParams() override;
    void AfterOpen() override;
    bool AfterPost() override;
    void LoadLookups() override;
    void NewId() override;
};

// The edit data of estate offers and demands: the multi-listing question, copies made by the
// database, and the collapsible field groups of the estate editors.
class TEditDataEstate : public TEditDataObject {
public:
    using TEditDataObject::TEditDataObject;

    TControlGroupManager* GroupManager() const { return FieldList->GroupManager; }
    // The estate editor makes the manager before it binds fields, so that every new binding
    // joins the line of its panel.
    void SetGroupManager(TControlGroupManager* manager) { FieldList->GroupManager = manager; }

    // The header shows the state; the lines with something to show stay, then the group is laid
    // out again.
    void SetGroupCollapsed(TGroup* group, bool collapsed);
    // By the group box; nothing for a box of no group.
    void ExpandGroup(QWidget* groupBox, bool collapsed);
    void ToggleGroup(QWidget* groupBox);
    void UpdateGroup(QWidget* groupBox);
    void ExpandAllGroups(bool collapsed);
    // Hides (or shows again) the line of the control's binding.
    void SetControlVisible(QWidget* control, bool hide);

protected:
    int ConfirmRequired(const QString& missingFields) override;
    void Clone(quint8 sourceByte, qint64 sourceId) override;

private:
    TGroup* groupOfBox(QWidget* groupBox) const;
};

// A new id of a record's photo, file, link, law document, message or openness level, made on
// the transaction and committed; a failure reaches the caller.
qint64 GenObjectSubDataId(fb::Transaction& tr, int userId);
