/*
 * Shared code for the contact and company editors: pixel scaling, the columns stamped on a new
 * record, and the save, close and modal paths of TEditFormContactBase. Save reports a successful
 * save through OnSaved, which RunModal uses to record the id while it waits in a local event loop
 * for the form to be destroyed. HandleDuplicateAnswer and StopFieldHandlers both set m_closing,
 * which Closing() exposes so field handlers can stop.
 */
#include "editing/contacts/EditContactBase.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditDataSet.h"

#include <QDateTime>

#include <QEventLoop>
#include <memory>
#include <QPointer>

// With a scale factor of 1.5, n = 10 gives 15; qRound rounds to the nearest integer.
int scaled(const TDVForm* form, int n) {
    return qRound(n * form->ScaleFactor());
}

bool StampNewRecord(TEditData& data, TEditDataSet& ds, DataClass dataClass, bool noId) {
    TDM* dm = TDM::instance();
    if (!dm)
        return false;
    if (noId) {
        data.RecordId = dm->GenObjectId(dataClass);
        // A zero id means none could be generated, so the function returns before any column is
        // written.
        if (data.RecordId == 0)
            return false;
    }
    const TCurrentUser& user = CurrentUser();
    ds.Set(QStringLiteral("ID"), data.RecordId);
    // CODE is derived from RecordId, so with noId the new id must already be assigned at this
    // point.
    ds.Set(QStringLiteral("CODE"), dm->GetObjectNumberText(data.RecordId));
    ds.Set(QStringLiteral("AGENT_ID"), user.Id);
    ds.Set(QStringLiteral("AGENCY_ID"), user.AgencyId);
    ds.Set(QStringLiteral("FILIAL_ID"), user.FilialId);
    ds.Set(QStringLiteral("REG_DT"), QDateTime::currentDateTime());
    return true;
}

bool TEditFormContactBase::Save() {
    const bool saved = TEditFormObject::Save();
    // OnSaved is optional and runs only after a save that succeeded.
    if (saved && OnSaved)
        OnSaved(ObjectId());
    return saved;
}

void TEditFormContactBase::StopFieldHandlers() {
    m_closing = true;
    if (QWidget* field = focusWidget())
        field->clearFocus();
}

bool TEditFormContactBase::HandleDuplicateAnswer(qint64 answer) {
    if (answer == 0)
        return false;
    m_closing = true;
    // Any negative answer only closes the window; a positive one first opens that record, through
    // the owner list or else the global manager.
    if (answer > 0)
        if (TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance())
            manager->OpenEditForm(parentWidget() ? parentWidget()->window() : nullptr, GetDataClass(), answer,
                                  false);
    CloseWithoutAskingLater();
    return true;
}

qint64 TEditFormContactBase::RunModal(TEditFormContactBase* form, QWidget* owner) {
    const bool isNew = form->ObjectId() == 0;
    if (owner)
        form->setParent(owner->window(), Qt::Window);
    form->setWindowModality(Qt::ApplicationModal);
    // The lambda stored in the form holds one copy of this pointer and this function holds
    // another, so the value can still be read after the form is destroyed.
    auto saved = std::make_shared<qint64>(isNew ? 0 : form->ObjectId());
    form->OnSaved = [saved](qint64 id) { *saved = id; };
    QEventLoop loop;
    QPointer<TEditFormContactBase> guard(form);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    // If showing already destroyed the form, the destroyed signal has fired and exec would never
    // quit, so the loop is skipped.
    if (guard)
        loop.exec();
    return *saved;
}
