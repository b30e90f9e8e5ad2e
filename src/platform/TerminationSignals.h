#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// The requests to end the program that Linux sends: SIGTERM (a logout or shutdown),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closed). The handler does no work:
// it notes the signal and writes its number to a pipe, whose other end the event loop
// watches; `received` is then emitted on the thread of the event loop, once per signal.
//
// The database engine installs handlers of its own for SIGINT and SIGTERM when it first
// attaches a database, which would shut every attachment down under the program; while a
// watcher lives, TakeBack() (which the database layer calls after each attach) puts the
// program's handlers back.
namespace platform {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // The handlers that were there before come back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first of the signals received since a watcher was made; 0 when none was.
    static int Received();
    // "SIGTERM", "SIGINT", "SIGHUP"; the number for another.
    static QString Name(int signal);
    // Puts the watcher's handlers back where something replaced them.
    static void TakeBack();

signals:
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
