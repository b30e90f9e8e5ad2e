#pragma once

#include "sync/SyncContext.h"
#include "sync/WebTransfer.h"

#include "firebird/Database.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// The worker of one background synchronisation task: connects the database it is given,
// runs the operation of its kind on a client of its own ("bg_blob.tmp") and disconnects.
// Everything it shows (progress, the retry question, messages) and its end are handed to the
// main thread: the worker posts the call and waits until the main thread has run it, from
// its event loop or from WaitFor(). A blocking queued connection would deadlock while the
// main thread waits for the worker, so it is never used. The manager frees the worker.
class TWebTransferThread : public QThread {
    Q_OBJECT
public:
    using ProgressEvent = std::function<void(TProgressChangeKind kind, TProgress& progress)>;
    using RetryEvent = std::function<bool()>;
    using MessageEvent = TWebTransfer::MessageHandler;
    using TerminatedEvent = std::function<void(TWebTransferThread* sender)>;
    // Runs the task instead of the operation of the kind (tests).
    using Operation = std::function<void(TWebTransfer& transfer)>;

    // Made on the main thread, not started.
    TWebTransferThread(fb::Database& database, const fb::ConnectParams& params, bool smallParts, int kind,
                       TSyncContext context = TSyncContext::ForBackground());
    // A running worker is told to end (its transfer cancelled) and waited for, its hand-overs
    // served meanwhile.
    ~TWebTransferThread() override;

    int Kind() const { return m_kind; }
    TWebTransfer& Transfer() { return *m_transfer; }
    // 17 when the database could not be connected, else the transfer's last result.
    int ResultCode() const;
    bool ConnectionFailed() const { return m_connectionFailed; }
    // What escaped the operation, if anything.
    std::exception_ptr FatalException() const { return m_fatal; }

    // Set on the main thread before start() and cleared there; each runs on the main thread.
    ProgressEvent OnProgress;
    RetryEvent OnRetry;
    MessageEvent OnMessage;
    TerminatedEvent OnTerminated;
    Operation RunOperation;

    // The terminated flag: every hand-over from now on cancels the progress, and the running
    // HTTP request is cut at its next progress callback.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // The next progress hand-over starts the display afresh (a new viewer shows the running
    // task's caption and text at once instead of after its next change).
    void RestartDisplay() { m_restartDisplay = true; }

    // The operation of a kind (0 upload of changes, 1 full update, 2 private adverts,
    // 3 multi-listing, 4 agency data, 5 upload of all data) on the transfer.
    static void RunOperationOfKind(TWebTransfer& transfer, int kind);

    // Main thread: waits until the worker has ended, running its hand-overs meanwhile.
    void WaitFor();
    // Main thread: runs the hand-over that waits, if there is one.
    void RunPending();

protected:
    void run() override;

private:
    bool connectDatabase();
    void disconnectDatabase();
    void runOperation();
    // Worker: hands the call to the main thread and waits for it; what the call raised is
    // raised here.
    void synchronize(const std::function<void()>& call);
    // Worker side of the transfer's events.
    void doProgress(TProgressChangeKind kind, TProgress& progress);
    bool doRetry();
    int doMessage(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                  const QList<int>& buttonResults, int icon);

    fb::Database& m_database;
    fb::ConnectParams m_params;
    int m_kind;
    std::unique_ptr<TWebTransfer> m_transfer;
    bool m_connectionFailed = false;
    std::exception_ptr m_fatal;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_restartDisplay{false};

    // The hand-over: one call at a time, guarded by the mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_call = nullptr;
    bool m_callTaken = false;
    bool m_callDone = false;
    std::exception_ptr m_callError;
    bool m_ended = false;
};
