/*
 * Runs one TWebTransfer operation on a worker QThread and routes the client's progress, retry and
 * message callbacks to the thread this object lives in. Each callback goes through synchronize,
 * which publishes the call under m_mutex, posts RunPending to the event loop and blocks until
 * m_callDone is set. WaitFor can run a pending call itself, so waiting on the worker cannot
 * deadlock one that needs the other thread. run connects the database, runs the operation,
 * disconnects, reports OnTerminated through a hand-over, and finally sets m_ended under the lock.
 */
#include "sync/WebTransferThread.h"

#include <QMetaObject>

#include <utility>

TWebTransferThread::TWebTransferThread(fb::Database& database, const fb::ConnectParams& params, bool smallParts,
                                       int kind, TSyncContext context)
    : m_database(database), m_params(params), m_kind(kind),
      m_transfer(std::make_unique<TWebTransfer>(database, QStringLiteral("bg_blob.tmp"), smallParts,
                                                std::move(context))) {
    // The progress handler is set by the worker itself: a new handler is called at once, and
    // that first call must be a hand-over too.
    m_transfer->OnRetry = [this] { return doRetry(); };
    m_transfer->OnMessage = [this](const QString& text, const QString& caption, const QStringList& captions,
                                   const QList<int>& results,
                                   int icon) { return doMessage(text, caption, captions, results, icon); };
}

TWebTransferThread::~TWebTransferThread() {
    // Terminate cancels the client, and WaitFor serves any hand-over the worker still needs before
    // it can finish.
    if (isRunning()) {
        Terminate();
        WaitFor();
    }
    {
        // The worker's last steps happen before what follows (QThread's wait is Qt's own).
        std::lock_guard lock(m_mutex);
    }
    // Handlers are cleared before the client is destroyed, so nothing left in the client can call
    // back into this object.
    m_transfer->SetOnProgress({});
    m_transfer->OnRetry = nullptr;
    m_transfer->OnMessage = nullptr;
    m_transfer.reset();
}

int TWebTransferThread::ResultCode() const {
    // A failed connection overrides the client's own code, because no operation ran in that case.
    return m_connectionFailed ? wrDatabaseConnectionError : m_transfer->ResultCode();
}

void TWebTransferThread::Terminate() {
    // Hand-overs read this flag after their handler runs, so a cancel requested during a question
    // is applied again at once.
    m_terminated = true;
    requestInterruption();
    m_transfer->Cancel();
}

void TWebTransferThread::run() {
    try {
        m_transfer->SetOnProgress([this](TProgressChangeKind kind, TProgress& progress) { doProgress(kind, progress); });
        // When connecting fails, both the operation and the detach are skipped.
        if (!connectDatabase()) {
            m_connectionFailed = true;
        } else {
            runOperation();
            disconnectDatabase();
        }
    } catch (...) {
        // The exception is kept in m_fatal rather than rethrown, so the end is still reported
        // below.
        m_fatal = std::current_exception();
        // The next task connects afresh.
        disconnectDatabase();
    }
    try {
        synchronize([this] {
            const TerminatedEvent handler = OnTerminated;
            if (handler)
                handler(this);
        });
    } catch (...) {
        // The end is reported by the manager; what its handler raised changes nothing here.
    }
    // Notified under the lock: once WaitFor() has seen the end, the worker touches nothing of
    // this object any more.
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

bool TWebTransferThread::connectDatabase() {
    try {
        // An existing connection is reused; attach errors turn into false and do not propagate.
        if (!m_database.isConnected())
            m_database.attach(m_params);
        return true;
    } catch (...) {
        return false;
    }
}

void TWebTransferThread::disconnectDatabase() {
    try {
        if (m_database.isConnected())
            m_database.detach();
    } catch (...) {
    }
}

void TWebTransferThread::runOperation() {
    // A RunOperation set by the owner takes precedence over m_kind.
    if (RunOperation)
        RunOperation(*m_transfer);
    else
        RunOperationOfKind(*m_transfer, m_kind);
}

void TWebTransferThread::RunOperationOfKind(TWebTransfer& transfer, int kind) {
    switch (kind) {
    case 0:
        transfer.UploadChanges();
        break;
    case 1:
        transfer.FullUpdate();
        break;
    case 2:
        transfer.LoadOwnAdverts();
        break;
    case 3:
        transfer.LoadMultilisting();
        break;
    case 4:
        transfer.LoadAgencyData();
        break;
    case 5:
        transfer.UploadAllData();
        break;
    // An unknown kind runs nothing.
    default:
        break;
    }
}

// --- Hand-over ----------------------------------------------------------------------------

void TWebTransferThread::synchronize(const std::function<void()>& call) {
    {
        std::lock_guard lock(m_mutex);
        // m_call points at a function on the worker's stack. This is sound only because
        // synchronize does not return before m_callDone is set, and the pointer is cleared at 520.
        m_call = &call;
        m_callTaken = false;
        m_callDone = false;
        m_callError = nullptr;
    }
    // Wakes a WaitFor() of the main thread; the posted call serves its event loop.
    m_changed.notify_all();
    // Both the posted call and a waiting WaitFor may try to run the call; m_callTaken lets exactly
    // one of them do it.
    QMetaObject::invokeMethod(this, [this] { RunPending(); }, Qt::QueuedConnection);
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_callDone; });
        m_call = nullptr;
        error = std::exchange(m_callError, nullptr);
    }
    // The handler's exception is rethrown on the worker, where run() catches it.
    if (error)
        std::rethrow_exception(error);
}

void TWebTransferThread::RunPending() {
    const std::function<void()>* call = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // A posted call that arrives after WaitFor has taken the call, or after it was cleared,
        // returns without doing anything.
        if (!m_call || m_callTaken)
            return;
        m_callTaken = true;
        call = m_call;
    }
    std::exception_ptr error;
    try {
        (*call)();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        m_callDone = true;
        m_callError = error;
    }
    m_changed.notify_all();
}

void TWebTransferThread::WaitFor() {
    if (!isRunning() && !isFinished())
        return; // never started
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Called from inside one of its own hand-overs, the worker cannot end before the
            // call returns.
            if (m_callTaken && !m_callDone)
                return;
            // Wakes either when the worker has ended or when a new hand-over is waiting; a waiting
            // hand-over is run on this thread, and then the loop waits again.
            m_changed.wait(lock, [this] { return m_ended || (m_call && !m_callTaken); });
            if (!(m_call && !m_callTaken))
                break;
        }
        RunPending();
    }
    // QThread::wait runs only after m_ended, which is set under the lock as the worker's last
    // touch of this object.
    wait();
}

void TWebTransferThread::doProgress(TProgressChangeKind kind, TProgress& progress) {
    // Consumes a pending restart request once, so the next shown event starts the display afresh.
    if (m_restartDisplay.exchange(false))
        kind = pcStart;
    synchronize([this, kind, &progress] {
        const ProgressEvent handler = OnProgress;
        if (handler)
            handler(kind, progress);
        // After the handler has shown the event, a terminated worker cancels here so that it stops
        // at this progress event.
        if (m_terminated)
            progress.Cancel();
    });
}

bool TWebTransferThread::doRetry() {
    // Without a handler the retry is declined; likewise a message answers 0 at 595.
    bool answer = false;
    synchronize([this, &answer] {
        const RetryEvent handler = OnRetry;
        if (handler)
            answer = handler();
        if (m_terminated)
            m_transfer->Cancel();
    });
    return answer;
}

int TWebTransferThread::doMessage(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                                  const QList<int>& buttonResults, int icon) {
    int chosen = 0;
    synchronize([&] {
        const MessageEvent handler = OnMessage;
        if (handler)
            chosen = handler(text, caption, buttonCaptions, buttonResults, icon);
        if (m_terminated)
            m_transfer->Cancel();
    });
    return chosen;
}
