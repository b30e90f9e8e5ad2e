/*
 * Runs one server operation per call, each on a fresh TWebTransfer built on the data module's
 * database. runOnce serves one-shot operations, with or without a progress binding. runInSlot
 * guards three long loads with global slots so that overlapping calls never start a second client.
 * runReported adds a success or result box on top of runInSlot. The public Run functions pick one
 * of these helpers, turn the result code into a bool where callers only need success, and show
 * result boxes where a window is given. A std::exception thrown by an operation is logged and
 * becomes wrOperationError.
 */
#include "sync/WebTransferRequests.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "platform/MessageBox.h"
#include "sync/WebTransfer.h"
#include "sync/WebTransferProgress.h"

#include <functional>
#include <memory>

namespace {

// Returns null when there is no data module; every caller maps that to wrDatabaseConnectionError.
std::unique_ptr<TWebTransfer> newClient() {
    TDM* dm = TDM::instance();
    if (!dm)
        return nullptr;
    return std::make_unique<TWebTransfer>(dm->Database, QStringLiteral("blob.tmp"), false);
}

// Runs the operation on a client of its own, with a simple progress window over the owner
// when one is given; the result code.
int runOnce(QWidget* owner, bool withWindow, const std::function<void(TWebTransfer&)>& operation,
            TProgressFormKind kind = TProgressFormKind::Simple) {
    try {
        std::unique_ptr<TWebTransfer> client = newClient();
        if (!client)
            return wrDatabaseConnectionError;
        // The binding is declared after the client, so it is destroyed first: its destructor
        // clears the handlers while the client still exists.
        std::unique_ptr<TWebTransferProgress> binding;
        if (withWindow)
            binding = std::make_unique<TWebTransferProgress>(owner, kind, client.get());
        operation(*client);
        return client->ResultCode();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return wrOperationError;
    }
}

// A client that must not run twice at once, with its progress binding.
struct TSlot {
    // Non-null only while an operation runs; it points at the client owned by the runInSlot frame
    // that started it.
    TWebTransfer* Client = nullptr;
    TWebTransferProgress* Binding = nullptr;
};
// One slot per guarded load, so a load of references never blocks a load of adverts, and the
// reverse.
TSlot gReferences, gOwnAdverts, gMultilisting;

// Whether the operation ran; code its result code. A call while the slot is busy attaches a
// window to the running client when interactive, and returns without running.
bool runInSlot(TSlot& slot, QWidget* owner, bool interactive, TProgressFormKind kind,
               const std::function<void(TWebTransfer&)>& operation, int& code) {
    code = wrOK;
    // A busy slot reuses the running client; only an idle slot creates one, and `client` stays
    // null on the busy path.
    const bool running = slot.Client != nullptr;
    std::unique_ptr<TWebTransfer> client;
    if (!running) {
        client = newClient();
        if (!client) {
            code = wrDatabaseConnectionError;
            return true;
        }
        slot.Client = client.get();
    }
    // A second interactive call shows its window on the running client. The first call deletes
    // that binding when its operation ends.
    if (interactive && !slot.Binding)
        slot.Binding = new TWebTransferProgress(owner, kind, slot.Client);
    // Busy: the caller gets false with code left at wrOK and runs nothing.
    if (running)
        return false;
    // The exception is caught here so that the cleanup below still frees the slot after a failed
    // operation.
    try {
        operation(*client);
        code = client->ResultCode();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        code = wrOperationError;
    }
    // The binding is deleted and the slot cleared before `client` is freed on return, so no
    // handler and no slot pointer outlives the client.
    delete slot.Binding;
    slot.Binding = nullptr;
    slot.Client = nullptr;
    return true;
}

// A busy slot answers true and shows no box. When the call is interactive, a finished load shows
// either success or the result code.
bool runReported(TSlot& slot, QWidget* mainWindow, bool interactive,
                 const std::function<void(TWebTransfer&)>& operation) {
    int code = wrOK;
    if (!runInSlot(slot, mainWindow, interactive, TProgressFormKind::TwoLevels, operation, code))
        return true;
    if (interactive) {
        if (code == wrOK)
            ShowWebSuccess(mainWindow);
        else
            ShowWebResult(mainWindow, code);
    }
    return code == wrOK;
}

} // namespace

bool RunLoadReferences(QWidget* owner, int cityId, bool interactive) {
    int code = wrOK;
    if (!runInSlot(
            gReferences, owner, interactive, TProgressFormKind::Simple,
            [cityId](TWebTransfer& t) { t.LoadReferences(cityId); }, code))
        return true;
    return code == wrOK;
}

bool RunLoadOwnAdverts(QWidget* mainWindow, bool interactive) {
    return runReported(gOwnAdverts, mainWindow, interactive, [](TWebTransfer& t) { t.LoadOwnAdverts(); });
}

// Does nothing when no load is running; otherwise the running client stops at its next check.
void CancelLoadOwnAdverts() {
    if (gOwnAdverts.Client)
        gOwnAdverts.Client->Cancel();
}

bool RunLoadMultilisting(QWidget* mainWindow, bool interactive) {
    return runReported(gMultilisting, mainWindow, interactive, [](TWebTransfer& t) { t.LoadMultilisting(); });
}

void CancelLoadMultilisting() {
    if (gMultilisting.Client)
        gMultilisting.Client->Cancel();
}

bool RunLinkUsersAndCommands(QWidget* mainWindow) {
    return runOnce(mainWindow, true, [](TWebTransfer& t) { t.LinkUsersAndRunCommands(); }) == wrOK;
}

bool RunTransferRights(QWidget* owner) {
    return runOnce(owner, true, [](TWebTransfer& t) { t.TransferRights(); }) == wrOK;
}

bool RunUploadChanges(QWidget* owner) {
    return runOnce(owner, true, [](TWebTransfer& t) { t.UploadObjectChanges(); }) == wrOK;
}

bool RunDownloadChanges(QWidget* owner) {
    return runOnce(owner, true, [](TWebTransfer& t) { t.DownloadObjectChanges(); }) == wrOK;
}

bool RunLoadObjectPhotos(QWidget* card, const QString& photoTable, const QString& ids, bool multilisting) {
    // Nothing to load shows no window either.
    if (ids.split(u'|', Qt::SkipEmptyParts).join(QString()).trimmed().isEmpty())
        return true;
    const int code =
        runOnce(card, true, [&](TWebTransfer& t) { t.LoadObjectPhotos(photoTable, ids, multilisting); });
    if (code != wrOK)
        ShowWebResult(card, code);
    return code == wrOK;
}

bool RunUploadExcelTemplates(QWidget* templateWindow) {
    return runOnce(templateWindow, true, [](TWebTransfer& t) { t.UploadExcelTemplates(); }) == wrOK;
}

int RunLoadUsers() {
    return runOnce(nullptr, false, [](TWebTransfer& t) { t.LoadUsers(); });
}

int RunLoadAgencySettings() {
    return runOnce(nullptr, false, [](TWebTransfer& t) { t.LoadAgencySettings(); });
}

bool RunSaveAgencySettings(qint64 rowId) {
    return runOnce(nullptr, false, [rowId](TWebTransfer& t) { t.SaveAgencySettings(rowId); }) == wrOK;
}

int RunLoadVersions() {
    return runOnce(nullptr, false, [](TWebTransfer& t) { t.LoadVersions(); });
}

bool RunLinkUser(QWidget* window, qint64 userId) {
    // No progress window is shown; the window is only used for an error box.
    const int code = runOnce(nullptr, false, [userId](TWebTransfer& t) { t.LinkUserToComputer(userId); });
    if (code != wrOK && window)
        ShowWebResult(window, code);
    return code == wrOK;
}

bool RunUnlinkUser(QWidget* window, qint64 userId) {
    const int code = runOnce(nullptr, false, [userId](TWebTransfer& t) { t.UnlinkUserFromComputer(userId); });
    if (code != wrOK && window)
        ShowWebResult(window, code);
    return code == wrOK;
}

bool RunRelinkLocalUsers(const QString& userIds, QString* failure) {
    bool ok = false;
    QString cause;
    const int code = runOnce(nullptr, false, [&](TWebTransfer& t) {
        ok = t.RelinkLocalUsers(userIds);
        cause = t.FailureText();
    });
    if (!ok && failure)
        *failure = cause.isEmpty() ? WebResultText(code == wrOK ? wrOperationError : code) : cause;
    return ok;
}

bool RunSendOwnAdvertMark(QWidget* window, int dataClass, int markType, const QString& text,
                          qint64 advertId) {
    const int code = runOnce(
        nullptr, false, [&](TWebTransfer& t) { t.SendOwnAdvertMark(dataClass, markType, text, advertId); });
    if (window) {
        if (code != wrOK)
            ShowWebResult(window, code);
        else
            ShowSystemMessageBox(window, QStringLiteral("Уведомление отправлено"),
                                 QStringLiteral("Информация"), MsgIcon::Information);
    }
    return code == wrOK;
}

int RunUploadObjectsFromOwn(const QString& ids) {
    return runOnce(nullptr, false, [&](TWebTransfer& t) { t.UploadObjectsFromOwn(ids); });
}

bool RunUploadPublicLevels() {
    return runOnce(nullptr, false, [](TWebTransfer& t) { t.UploadPublicLevels(); }) == wrOK;
}
