/*
 * Runs queued background synchronisation tasks one at a time. AddTask queues a kind, and Start
 * makes a TWebTransferThread for the head of the queue. The worker's hand-overs (progress, retry,
 * message, end) are forwarded to the current viewer. ThreadTerminated shows the result and starts
 * a 100 ms timer, and timerTick then waits for and frees the worker, runs the head's completion,
 * removes the head and starts the next task. The viewer is freed once the queue is empty, and it
 * is replaced only in ShowProgress.
 */
#include "sync/SyncManager.h"

#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"
#include "sync/WebTransfer.h"

namespace {

constexpr int kIconError = 32513;
constexpr int kIconInformation = 32516;
const QString kThreadFailed = QStringLiteral("Ошибка выполнения потока синхронизации данных.");

// Rethrows to reach the exception's type: std exceptions are logged as they are, and anything else
// as a generic Exception with a fixed text.
void logThreadFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        WriteWebLog(kThreadFailed, &e, true);
    } catch (...) {
        const Exception unknown(QStringLiteral("Unknown exception"));
        WriteWebLog(kThreadFailed, &unknown, true);
    }
}

} // namespace

// --- TSyncQueue ---------------------------------------------------------------------------

int TSyncQueue::IndexOfKind(TSyncKind kind) const {
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->Kind == kind)
            return int(i);
    return -1;
}

// A kind already queued, running or not, is dropped together with its completion.
void TSyncQueue::Add(TSyncKind kind, bool twoLevels, std::function<void()> completion) {
    if (Contains(kind))
        return;
    auto task = std::make_unique<TSyncTask>();
    task->Kind = kind;
    task->TwoLevels = twoLevels;
    task->Completion = std::move(completion);
    m_tasks.push_back(std::move(task));
}

void TSyncQueue::Delete(int index) {
    // An index outside 0..Count()-1 raises EListError.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_tasks.erase(m_tasks.begin() + index);
}

// --- TSyncManager -------------------------------------------------------------------------

TSyncManager::TSyncManager(const fb::ConnectParams& params, std::function<TSyncContext()> context)
    : m_params(params), m_context(std::move(context)) {
    // The timer stands in for a short delay: timerTick stops it first, so each start gives exactly
    // one tick.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TSyncManager::timerTick);
}

// The timer is stopped first so no tick touches the worker or the viewer while they are being
// freed.
TSyncManager::~TSyncManager() {
    m_timer.stop();
    if (m_worker) {
        // The hand-overs of a worker being freed only cancel its progress: nothing is shown
        // and no completion runs while the program closes.
        m_worker->OnProgress = nullptr;
        m_worker->OnRetry = nullptr;
        m_worker->OnMessage = nullptr;
        m_worker->OnTerminated = nullptr;
        // Errors from ending the worker are swallowed, because a destructor must not throw.
        try {
            m_worker.reset();
        } catch (...) {
        }
    }
    // The viewer goes before the database connection is detached.
    m_viewer.reset();
    try {
        if (m_database.isConnected())
            m_database.detach();
    } catch (...) {
    }
}

void TSyncManager::AddTask(int kind, bool twoLevelProgress, std::function<void()> completion) {
    if ((kind == stUploadChanges || kind == stAgencyData) && m_queue.Contains(stFullUpdate))
        return; // the full update sends and loads the same
    m_queue.Add(kind, twoLevelProgress, std::move(completion));
}

void TSyncManager::ShowProgress(QWidget* owner, int viewerKind) {
    if (m_queue.Count() == 0 || viewerKind == svNone)
        return;
    // A window request replaces a status-bar viewer. A status-bar request leaves an existing
    // window in place.
    if (m_viewer && viewerKind == svWindow && m_viewer->Kind() != TProgressViewer::KindWindow)
        m_viewer.reset();
    if (m_viewer)
        return;
    std::unique_ptr<TProgressViewer> viewer;
    if (viewerKind == svWindow)
        viewer = std::make_unique<TProgressViewerForm>();
    else if (viewerKind == svStatusBar)
        viewer = std::make_unique<TProgressViewerStatusbar>();
    else
        return;
    // The number of levels comes from the head task, which is the one that runs or runs next.
    viewer->Show(owner, m_queue.GetItem(0).TwoLevels);
    m_viewer = std::move(viewer);
    // A task already running shows in the new viewer from its next step.
    if (m_worker)
        m_worker->RestartDisplay();
}

void TSyncManager::Start() {
    // A head already started is left alone, so repeated calls do nothing while a task runs.
    if (m_queue.Count() == 0 || m_queue.GetItem(0).Started)
        return;
    m_queue.GetItem(0).Started = true;
    startThread();
    if (m_viewer) {
        // Shown again with the new head's levels: the window viewer makes a new window when the
        // number of levels changes.
        m_viewer->Show(m_viewer->Owner(), m_queue.GetItem(0).TwoLevels);
        if (m_worker)
            m_worker->RestartDisplay();
    }
}

void TSyncManager::startThread() {
    const TSyncTask& task = m_queue.GetItem(0);
    try {
        // Small parts are used unless a window viewer exists. The context is taken now, so each
        // task sees the settings current at its start.
        auto worker =
            std::make_unique<TWebTransferThread>(m_database, m_params, useSmallParts(), task.Kind, m_context());
        worker->OnProgress = [this](TProgressChangeKind kind, TProgress& progress) { doProgress(kind, progress); };
        worker->OnRetry = [this] { return doRetry(); };
        worker->OnMessage = [this](const QString& text, const QString& caption, const QStringList& captions,
                                   const QList<int>& results,
                                   int icon) { return doMessage(text, caption, captions, results, icon); };
        worker->OnTerminated = [this](TWebTransferThread* sender) { ThreadTerminated(sender); };
        if (OperationHook) {
            const int kind = task.Kind;
            // The hook is copied into the worker, so changing OperationHook later does not affect
            // a worker already running.
            worker->RunOperation = [hook = OperationHook, kind](TWebTransfer& transfer) { hook(kind, transfer); };
        }
        m_worker = std::move(worker);
        m_worker->start();
    } catch (...) {
        // A task that cannot start ends as a failed one: the queue goes on.
        m_worker.reset();
        // The result is shown before the failure is logged. Starting the timer lets timerTick run
        // the completion and remove the head, as after a normal end.
        ShowResult(wrOperationError);
        logThreadFailure(std::current_exception());
        m_timer.start();
    }
}

void TSyncManager::WaitFor() {
    if (m_worker)
        m_worker->WaitFor();
}

void TSyncManager::doProgress(TProgressChangeKind kind, TProgress& progress) {
    if (!m_viewer)
        return;
    switch (kind) {
    case pcStart:
        // The worker's progress object is passed through unchanged; the viewer reads the values it
        // needs from it.
        m_viewer->Start(progress);
        break;
    case pcCaption:
        m_viewer->SetCaption(progress.Caption());
        break;
    case pcText:
        m_viewer->SetText(progress.Text());
        break;
    case pcPosition:
        m_viewer->Position(progress);
        break;
    }
    // The viewer may have gone while a window processed events.
    if (m_viewer && m_viewer->IsCancelled())
        progress.Cancel();
}

bool TSyncManager::doRetry() {
    if (!m_viewer)
        return false;
    // True only when the message box returns 5, the first of the two results. Without a viewer
    // nobody can answer, so the connection is not retried.
    return m_viewer->MessageBox(QStringLiteral("Соединение с сервером прервано. Возможен сбой интернет-соединения."
                                               "\r\nПовторить попытку?"),
                                QStringLiteral("Ошибка"), {}, {5, 2}, kIconError) == 5;
}

int TSyncManager::doMessage(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                            const QList<int>& buttonResults, int icon) {
    // Without a viewer every question answers 0.
    return m_viewer ? m_viewer->MessageBox(text, caption, buttonCaptions, buttonResults, icon) : 0;
}

void TSyncManager::ThreadTerminated(TWebTransferThread* sender) {
    // An end reported by any worker other than the current one is ignored.
    if (!sender || sender != m_worker.get())
        return;
    // A fatal exception wins over the result code and is shown as an operation error.
    if (const std::exception_ptr fatal = sender->FatalException()) {
        ShowResult(wrOperationError);
        logThreadFailure(fatal);
    } else {
        ShowResult(sender->ResultCode());
    }
    sender->OnProgress = nullptr;
    sender->OnRetry = nullptr;
    sender->OnMessage = nullptr;
    // The handler that runs now is a copy: clearing the event is safe.
    sender->OnTerminated = nullptr;
    // The worker is freed later in timerTick, not inside its own end handler.
    m_timer.start();
}

void TSyncManager::ShowResult(int code) {
    // A cancelled task shows nothing, and neither does a task followed by others in the queue.
    if (!m_viewer || code == wrCancelled)
        return;
    // Only the last task of the queue tells its result.
    if (m_queue.Count() > 1)
        return;
    if (code == wrOK)
        m_viewer->MessageBox(QStringLiteral("Обновление данных завершено успешно"), QStringLiteral("Информация"), {},
                             {1}, kIconInformation);
    else
        m_viewer->MessageBox(WebResultText(code), QStringLiteral("Ошибка"), {}, {1}, kIconError);
}

void TSyncManager::timerTick() {
    m_timer.stop();
    if (m_worker) {
        // The thread must have fully ended before its object is destroyed.
        m_worker->wait();
        m_worker.reset();
    }
    if (m_queue.Count() > 0 && m_queue.GetItem(0).Started) {
        // The completion is copied before it is called, so the call does not depend on the queue
        // entry while it runs.
        const std::function<void()> completion = m_queue.GetItem(0).Completion;
        if (completion) {
            try {
                // A std::exception from the completion is logged and the queue still advances.
                completion();
            } catch (const std::exception& e) {
                WriteErrorLog(e);
            }
        }
    }
    // The head is checked again after the completion has run, and only a started head is removed.
    if (m_queue.Count() > 0 && m_queue.GetItem(0).Started) {
        m_queue.Delete(0);
        // The viewer lives only while tasks remain. The next AddTask needs a new ShowProgress call
        // to be seen.
        if (m_queue.Count() == 0)
            m_viewer.reset();
    }
    // Starts the new head, if any.
    Start();
}
