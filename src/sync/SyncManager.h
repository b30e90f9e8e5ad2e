#pragma once

#include "core/ui/MainServices.h"
#include "sync/ProgressViewer.h"
#include "sync/SyncContext.h"
#include "sync/WebTransferThread.h"

#include "firebird/Database.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Kinds of background task (TSyncTaskKind): 0 upload of changes, 1 full update, 2 private
// adverts, 3 multi-listing, 4 agency data, 5 upload of all data.
using TSyncKind = int;

// One queued task: started once its worker is made; its completion runs on the main thread
// after the worker has been freed.
struct TSyncTask {
    TSyncKind Kind = 0;
    bool TwoLevels = true;
    bool Started = false;
    std::function<void()> Completion;
};

// The tasks in order; the head (index 0) runs or runs next.
class TSyncQueue {
public:
    int Count() const { return int(m_tasks.size()); }
    TSyncTask& GetItem(int index) { return *m_tasks.at(size_t(index)); }
    const TSyncTask& GetItem(int index) const { return *m_tasks.at(size_t(index)); }
    int IndexOfKind(TSyncKind kind) const;
    bool Contains(TSyncKind kind) const { return IndexOfKind(kind) >= 0; }
    // Appends an unstarted task unless one of the kind is in the list.
    void Add(TSyncKind kind, bool twoLevels, std::function<void()> completion);
    void Delete(int index);

private:
    std::vector<std::unique_ptr<TSyncTask>> m_tasks;
};

// The background synchronisation: queued tasks run one at a time, each by a worker thread
// on the manager's own database connection, shown by one viewer (a progress window or the
// main window's status bar) that serves every task queued while it exists. Main thread only.
class TSyncManager : public QObject, public TSyncManagerBase {
    Q_OBJECT
public:
    // The connection of the workers (the data module's connection string and credentials);
    // the context of each worker's client is taken when it is made.
    explicit TSyncManager(const fb::ConnectParams& params,
                          std::function<TSyncContext()> context = TSyncContext::ForBackground);
    // A running worker is told to end and waited for; its hand-overs show nothing more.
    ~TSyncManager() override;

    // Kinds 0 and 4 wait for nothing while a full update is queued or runs; no kind is queued
    // twice.
    void AddTask(int kind, bool twoLevelProgress, std::function<void()> completion) override;
    // 1: a progress window over the owner (which replaces a status-bar viewer), 2: the owner's
    // status bar; 0 shows nothing. An existing viewer otherwise stays.
    void ShowProgress(QWidget* owner, int viewerKind) override;
    int GetViewerKind() const override { return m_viewer ? m_viewer->Kind() : 0; }
    void Start() override;
    bool HasTasks() const override { return m_queue.Count() > 0; }
    // Waits until the running worker has ended, serving its hand-overs meanwhile.
    void WaitFor() override;

    // The result of the last task of the queue through the viewer; 1 (cancelled) shows nothing.
    void ShowResult(int code);
    // The worker's end, on the main thread while the worker waits.
    void ThreadTerminated(TWebTransferThread* sender);

    const TSyncQueue& Queue() const { return m_queue; }
    TProgressViewer* Viewer() const { return m_viewer.get(); }
    TWebTransferThread* Worker() const { return m_worker.get(); }
    // Runs in each worker instead of the operation of its kind (tests).
    std::function<void(int kind, TWebTransfer& transfer)> OperationHook;

private:
    void startThread();
    void timerTick();
    bool useSmallParts() const { return !m_viewer || m_viewer->Kind() != TProgressViewer::KindWindow; }
    void doProgress(TProgressChangeKind kind, TProgress& progress);
    bool doRetry();
    int doMessage(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                  const QList<int>& buttonResults, int icon);

    fb::ConnectParams m_params;
    std::function<TSyncContext()> m_context;
    fb::Database m_database;
    TSyncQueue m_queue;
    std::unique_ptr<TWebTransferThread> m_worker;
    std::unique_ptr<TProgressViewer> m_viewer;
    QTimer m_timer;
};
