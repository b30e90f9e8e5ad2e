/*
 * Holds the table of services the core asks of the layers above it, behind a mutex; the helpers
 * below read a copy of it and give each unplugged member its default answer.
 */
#include "core/base/CoreServices.h"

#include <QMutex>

#include <utility>

namespace {

// The log's upload is looked up from worker threads.
QMutex coreServicesMutex;

TCoreServices& coreServices() {
    static TCoreServices s;
    return s;
}

} // namespace

void SetCoreServices(TCoreServices s) {
    QMutexLocker lock(&coreServicesMutex);
    coreServices() = std::move(s);
}

// A copy is returned, so the lock is released before any service runs: a service that calls
// CoreServices() again cannot deadlock on this non-recursive mutex, and a SetCoreServices during
// the call does not change the function being called.
TCoreServices CoreServices() {
    QMutexLocker lock(&coreServicesMutex);
    return coreServices();
}

bool RunAutoMatchHook(QWidget* owner, int dataClass, qint64 objectId) {
    const auto run = CoreServices().RunAutoMatch;
    return !run || run(owner, dataClass, objectId);
}

bool FormManagerCloseAll() {
    const auto close = CoreServices().CloseAllForms;
    return !close || close();
}

void FormManagerCloseAllForExit() {
    if (const auto close = CoreServices().CloseAllFormsForExit)
        close();
}
