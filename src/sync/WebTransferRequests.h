#pragma once

#include <QString>

class QWidget;

// The server operations that windows of the program run outside the background
// synchronisation. Each makes a client of its own on the data module's connection ("blob.tmp"),
// with a progress window over the given window where one is named, runs one operation and
// frees both, also after an error. Main thread only.

// While a load of references, private adverts or multi-listing runs (its window processes
// events, so timers and menus still work), a second call of the same routine answers true at
// once; an interactive one attaches its window to the running load.
bool RunLoadReferences(QWidget* owner, int cityId, bool interactive);
bool RunLoadOwnAdverts(QWidget* mainWindow, bool interactive);
void CancelLoadOwnAdverts();
bool RunLoadMultilisting(QWidget* mainWindow, bool interactive);
void CancelLoadMultilisting();

bool RunLinkUsersAndCommands(QWidget* mainWindow);
bool RunTransferRights(QWidget* owner);
bool RunUploadChanges(QWidget* owner);
bool RunDownloadChanges(QWidget* owner);
// Ids joined by "|"; a failure is shown over the card.
bool RunLoadObjectPhotos(QWidget* card, const QString& photoTable, const QString& ids, bool multilisting);
bool RunUploadExcelTemplates(QWidget* templateWindow);

// Without a window; the result code of the operation where the caller needs it.
int RunLoadUsers();
int RunLoadAgencySettings();
bool RunSaveAgencySettings(qint64 rowId);
int RunLoadVersions();
// With a window a failure is shown in a box over it.
bool RunLinkUser(QWidget* window, qint64 userId);
bool RunUnlinkUser(QWidget* window, qint64 userId);
// `failure`, when given, receives the cause of a failure as the user reads it.
bool RunRelinkLocalUsers(const QString& userIds, QString* failure = nullptr);
// With a window a failure is shown over it, a success as "Уведомление отправлено".
bool RunSendOwnAdvertMark(QWidget* window, int dataClass, int markType, const QString& text, qint64 advertId);
int RunUploadObjectsFromOwn(const QString& ids);
bool RunUploadPublicLevels();
