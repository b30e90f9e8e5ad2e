#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace dvtest {

// A real X server of the test's own (Xvfb on a display no one uses) with a real window manager
// (openbox) on it, so that windows get frames and places as they do on a user's desktop. Both
// end with the object, and with the test program should it die.
class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    // Starts the server with one screen of that size and the window manager on it; once it
    // answers false, Reason() says what failed, or begins "not installed" when a program is missing.
    bool Start(int width, int height);
    bool Running() const { return m_server > 0 && m_manager > 0; }
    QString Display() const { return m_display; }
    QString Reason() const { return m_reason; }

    // The session the test program started, if any, and why there is none.
    static XSession*& Current();
    static QString& Failure();

    // Runs an X client tool (xdotool, xprop) on the session: its standard output, or a null
    // string when it failed or took longer than a few seconds.
    QString Run(const QString& tool, const QStringList& args) const;

private:
    void stop();

    pid_t m_server = 0;
    pid_t m_manager = 0;
    QString m_display;
    QString m_reason;
};

// Puts the test program on Qt's offscreen platform with one screen of that size at 96 dots per
// inch, its configuration written into `folder`; false when it cannot be written.
bool UseOffscreenScreen(const QString& folder, int width, int height);

// Processes events until `done` answers true or `ms` have passed; answers `done`'s last answer.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

} // namespace dvtest
