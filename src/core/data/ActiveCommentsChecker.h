#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class TFormManager;

// What the window manager keeps after login for the "Сообщения" action: the connection, the
// user and a callback that enables the action. It runs no work of its own and never calls
// the callback; the window manager's own check of unread messages enables the action.
class TActiveCommentsChecker {
public:
    TActiveCommentsChecker(const QString& connectionString, int userId, TFormManager* formManager);
    ~TActiveCommentsChecker();
    TActiveCommentsChecker(const TActiveCommentsChecker&) = delete;
    TActiveCommentsChecker& operator=(const TActiveCommentsChecker&) = delete;

    const QString& ConnectionString() const { return m_connectionString; }
    int UserId() const { return m_userId; }
    TFormManager* FormManager() const { return m_formManager; }

    // Set by the window manager after creating the checker, cleared before freeing it.
    std::function<void(bool hasUnread)> OnCheck;

private:
    QString m_connectionString;
    int m_userId;
    TFormManager* m_formManager;
    // A background worker would live here; none is ever made.
    std::unique_ptr<QObject> m_worker;
};
