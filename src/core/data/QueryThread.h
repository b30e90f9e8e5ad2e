#pragma once

#include "firebird/Database.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>

// One statement run in the background on a connection of its own, at the lowest priority.
// It starts when it is made and frees itself after Terminated, which is delivered on the
// thread that made it (the creator may connect to it before returning to its event loop).
class TQueryThread : public QThread {
    Q_OBJECT
public:
    // resultFieldName: the column whose value in the last row read becomes ResultValue (none
    // when empty).
    TQueryThread(const fb::ConnectParams& connection, const QString& resultFieldName, const QString& sql,
                 QObject* parent = nullptr);
    ~TQueryThread() override;

    QString ResultValue() const;

signals:
    // After the run, whatever its outcome; the thread is deleted right after.
    void Terminated(TQueryThread* thread);

protected:
    void run() override;

private:
    void finishOnCreatorThread();

    const fb::ConnectParams m_connection;
    const QString m_resultFieldName;
    const QString m_sql;
    mutable QMutex m_mutex;
    QString m_resultValue;
};

// The data module's chain of background counts: one query thread at a time, each next one
// started on the creator's thread when the previous one ended.
class TObjectCounts : public QObject {
    Q_OBJECT
public:
    TObjectCounts() = default;
    // Lets the running thread end and waits for it; no further link starts.
    ~TObjectCounts() override;

    // Starts a query thread whose end runs next (nothing when empty).
    void Run(const fb::ConnectParams& connection, const QString& sql, std::function<void()> next);
    // The thread of the running link; null when none runs.
    TQueryThread* Current() const { return m_current; }

private:
    QPointer<TQueryThread> m_current;
};
