/*
 * Edit data for the records of the object kinds. It follows the record's city, which sets the
 * resort flag and the lookups. It fills the user and class parameters and reads the agency and the
 * agent after opening. The estate part asks about missing fields when multi-listing is checked,
 * copies records through the table's clone procedure, and collapses field groups.
 * GenObjectSubDataId draws a sub-record id and commits it.
 */
#include "editing/base/EditDataObject.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "platform/MessageBox.h"

#include <QWidget>

namespace {

int intColumn(const TEditDataSet& ds, const char* name) {
    const int index = ds.FieldIndex(QString::fromLatin1(name));
    // Gives 0 when the column is missing or the data set is empty. The value is cut to int.
    return index >= 0 && !ds.IsEmpty() ? int(ds.AsInt64(index)) : 0;
}

void setParamIfAny(TEditDataSet& ds, const char* name, const QVariant& value) {
    const QString param = QString::fromLatin1(name);
    // Data sets differ in their queries, so a parameter is set only where the query declares it.
    if (ds.HasParam(param))
        ds.SetParam(param, value);
}

// The line of a heading: it holds the heading's marker alone (named "SG_...").
bool isHeadingLine(const TSubGroup& line) {
    // An empty line is not a heading. A null control, or any control without the SG_ prefix, makes
    // the line an ordinary one.
    if (line.Count() == 0)
        return false;
    for (const QObject* control : line.Controls)
        if (!control || !control->objectName().startsWith(u"SG_"))
            return false;
    return true;
}

bool lineShows(const TSubGroup& line) {
    return !line.IsHidden() && line.Panel && !line.Panel->isHidden();
}

// A collapsed group keeps the heading of every part that still shows a line, so that lines with
// the same caption ("За весь объект:" of the price and of the rent) are told apart.
void showHeadingsOfShownLines(TGroup& group) {
    // Walks the lines in order, each heading opening a part. When the next heading or the end is
    // reached, the previous heading is shown again if any line of its part shows: with heading A
    // over hidden lines and heading B over one shown line, only B comes back.
    TSubGroup* heading = nullptr;
    bool partShows = false;
    auto close = [&] {
        if (heading && partShows && !lineShows(*heading))
            heading->SetHidden(false, true);
    };
    for (const auto& line : group.SubGroups) {
        if (isHeadingLine(*line)) {
            close();
            heading = line.get();
            partShows = false;
        } else {
            partShows |= lineShows(*line);
        }
    }
    close();
}

} // namespace

TEditDataObject::TEditDataObject(QWidget* form, quint8 sourceByte, qint64 recordId, qint64 cloneSourceId,
                                 quint8 mode, ::DataClass dataClass, TEditDataSet& dataSet)
    : TEditData(form, dataSet, dataClass, mode, recordId, cloneSourceId, sourceByte) {
    OwnTransaction = true;
}

void TEditDataObject::SetCity(int cityKey) {
    // The same city reloads nothing.
    if (cityKey == CityKey)
        return;
    CityKey = cityKey;
    UpdateResortMode();
    LoadLookups();
}

void TEditDataObject::UpdateResortMode() {
    ResortMode = false;
    if (TReferenceList* refs = TReferenceList::instance())
        ResortMode = (refs->GetValueInt(0, RefKind::Cities, CityKey, rfVAL) & 1) != 0;
    // The form's "tag" property carries the flag as 1 or 0.
    if (Form)
        Form->setProperty("tag", ResortMode ? 1 : 0);
}

void TEditDataObject::SetParams() {
    TEditData::SetParams();
    setParamIfAny(*DataSet, "DBUSER_ID", CurrentUser().Id);
    setParamIfAny(*DataSet, "DATA_CLASS", int(DataClass));
}

void TEditDataObject::AfterOpen() {
    TEditData::AfterOpen();
    if (const TDM* dm = TDM::instance())
        CityKey = dm->SetDataSetCityTag(DataSet->DataSet());
    UpdateResortMode();
    RecordAgencyId = intColumn(*DataSet, "AGENCY_ID");
    RecordAgentId = intColumn(*DataSet, "AGENT_ID");
    // Hands the agency, agent and record id to the field list after each open.
    FieldList->SetBaseDetailInfo(RecordAgencyId, RecordAgentId, RecordId);
}

bool TEditDataObject::AfterPost() {
    const bool result = TEditData::AfterPost();
    // Runs only for a copy. A failure there is reported through Fail and makes the post count as
    // failed.
    if (result && CloneSourceId != 0) {
        try {
            FieldList->AfterClonePost();
        } catch (const std::exception& e) {
            Fail(e);
            return false;
        }
    }
    return result;
}

void TEditDataObject::LoadLookups() {
    RefillLookups(CityKey, LookupMode);
    if (OnAfterLookups)
        OnAfterLookups();
}

void TEditDataObject::NewId() {
    TDM* dm = TDM::instance();
    // Yields id 0 without a data module, and 0 marks the creation as failed; OnNewId then does not
    // run.
    RecordId = dm ? dm->GenObjectId(DataClass) : 0;
    Failed = RecordId == 0;
    if (!Failed && OnNewId)
        OnNewId();
}

// TEditDataEstate -------------------------------------------------------------------------

int TEditDataEstate::ConfirmRequired(const QString& missingFields) {
    // Only an offer whose PUBLISH_MLS field holds "1" gets this question; every other record takes
    // the base check.
    TDVControl* mls = IsOfferDataClass(DataClass) ? FindByField(QStringLiteral("PUBLISH_MLS")) : nullptr;
    if (!mls || mls->GetValue() != QLatin1String("1"))
        return TEditData::ConfirmRequired(missingFields);
    const auto answer = ShowSystemMessageBox(
        Form,
        QStringLiteral("Объект отмечен для публикации в Мультилистинг.\r\nНе заполнены поля: %1\r\n"
                       "При незаполненных полях объект не будет размещен в Мультилистинг.\r\nЗаполнить поля?")
            .arg(missingFields),
        QStringLiteral("Заполнить поля?"), MsgIcon::Question, QMessageBox::Yes | QMessageBox::No);
    // Yes returns 1 and keeps the mark, so the user goes back to fill the fields.
    if (answer == QMessageBox::Yes)
        return 1;
    // Without multi-listing the frames require fewer fields: the check runs again.
    mls->SetValue(QStringLiteral("0"));
    return 2;
}

void TEditDataEstate::Clone(quint8 sourceByte, qint64 sourceId) {
    // The update transaction is committed on success and rolled back quietly on any exception,
    // which then goes to Fail.
    fb::Transaction& tr = DataSet->UpdateTransaction();
    try {
        const QString table = DataClassToTableName(DataClass);
        if (table.isEmpty())
            throw EInvalidArgument(QStringLiteral("No table to copy a record of class %1 into").arg(DataClass));
        qint64 id = 0;
        {
            // The procedure's name comes from the program's own table list.
            fb::Query q(tr, sourceByte != 0
                                ? QStringLiteral("EXECUTE PROCEDURE CLONE_OWN_%1(:SOURCE, :ID, :DBUSER_ID)").arg(table)
                                : QStringLiteral("EXECUTE PROCEDURE CLONE_%1(:ID, :DBUSER_ID)").arg(table));
            // A non-zero source selects CLONE_OWN_ with the source class. Zero copies within the
            // class through CLONE_.
            if (sourceByte != 0)
                q.setParam(QStringLiteral("SOURCE"), int(sourceByte));
            q.setParam(QStringLiteral("ID"), sourceId);
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.execute();
            // The new id comes from the procedure's output. Id 0 marks failure, yet the
            // transaction is still committed.
            id = q.field(QStringLiteral("ID")).asInt64();
        }
        RecordId = id;
        Failed = id == 0;
        tr.commit();
        if (!Failed && OnNewId)
            OnNewId();
    } catch (const std::exception& e) {
        TDM::rollbackQuietly(tr);
        Fail(e);
    }
}

// Finds the group by its box, searching the manager's groups in order. It gives null without a
// manager or a match, and null makes the callers do nothing.
TGroup* TEditDataEstate::groupOfBox(QWidget* groupBox) const {
    if (TControlGroupManager* manager = GroupManager())
        for (const auto& group : manager->Groups)
            if (group->Box == groupBox)
                return group.get();
    return nullptr;
}

void TEditDataEstate::SetGroupCollapsed(TGroup* group, bool collapsed) {
    if (!group)
        return;
    // Order: the collapse state, then the lines' visibility, then the headings shown again, and
    // the layout last so it measures the final state.
    group->SetCollapsed(collapsed);
    FieldList->UpdateGroupVisibility(group, false, false);
    if (collapsed)
        showHeadingsOfShownLines(*group);
    group->Layout();
}

void TEditDataEstate::ExpandGroup(QWidget* groupBox, bool collapsed) {
    SetGroupCollapsed(groupOfBox(groupBox), collapsed);
}

void TEditDataEstate::ToggleGroup(QWidget* groupBox) {
    if (TGroup* group = groupOfBox(groupBox))
        SetGroupCollapsed(group, !group->Collapsed);
}

void TEditDataEstate::UpdateGroup(QWidget* groupBox) {
    // Applies the group's current state again, for instance after a field's visibility changed.
    if (TGroup* group = groupOfBox(groupBox))
        SetGroupCollapsed(group, group->Collapsed);
}

void TEditDataEstate::ExpandAllGroups(bool collapsed) {
    if (TControlGroupManager* manager = GroupManager())
        for (const auto& group : manager->Groups)
            SetGroupCollapsed(group.get(), collapsed);
}

void TEditDataEstate::SetControlVisible(QWidget* control, bool hide) {
    // Controls that belong to no field are ignored.
    if (TDVControl* item = FindByControl(control))
        item->ApplySubGroupVisibility(hide, false);
}

qint64 GenObjectSubDataId(fb::Transaction& tr, int userId) {
    qint64 id = 0;
    {
        fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_SUB_DATA_ID(:ADBUSER_ID)"));
        q.setParam(QStringLiteral("ADBUSER_ID"), userId);
        q.execute();
        id = q.field(QStringLiteral("ID")).asInt64();
    }
    // Commits the caller's transaction, so any work still pending in it is committed too.
    tr.commit();
    return id;
}
