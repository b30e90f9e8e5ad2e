/*
 * Constructs and destroys the checker, which only keeps the connection string, user id and form
 * manager it is given.
 */
#include "core/data/ActiveCommentsChecker.h"

#include <QObject>

TActiveCommentsChecker::TActiveCommentsChecker(const QString& connectionString, int userId,
                                               TFormManager* formManager)
    : m_connectionString(connectionString), m_userId(userId), m_formManager(formManager) {}

TActiveCommentsChecker::~TActiveCommentsChecker() = default;
