#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>

class QWidget;

// Paths are texts; a folder path ends with "/". Masks are a folder path followed by a
// file name pattern with the wildcards "*" and "?", matched without regard to letter
// case; a pattern ending in ".*" also matches names without an extension ("*.*" is all).
// A date that is not valid means "no date": every file qualifies.

// Adds the names (without folder) of the files matching the mask; with a date, only
// files last written before it.
void ListFiles(const QString& mask, QStringList& list, const QDateTime& olderThan = {});
// Adds the names of the sub-folders matching the mask + "*", except names beginning with ".".
void ListSubFolders(const QString& mask, QStringList& list);
// Adds the full paths of the files matching the mask in its folder (with the date rule),
// then those of every sub-folder, at any depth, with the same name pattern and no date rule.
void ListFilesRecursive(const QString& mask, QStringList& list, const QDateTime& olderThan = {});
// Adds the full paths (without trailing "/") of all folders below the folder, each
// folder's sub-folders before the folder itself.
void ListFoldersRecursive(const QString& folder, QStringList& list);
// Deletes the files of folder + "*" recursively (the date rule at the top level only),
// stopping with false at the first that cannot be deleted; a read-only file counts as
// such. Then removes every folder that held one of them once it is empty, deepest first.
// An empty folder text answers false.
bool DeleteFilesOlderThan(const QString& folder, const QDateTime& olderThan = {});
// Removes the empty sub-folders, deepest first, up to the first that cannot go, then
// the folder itself; answers whether the folder itself went.
bool RemoveFolderTree(const QString& folder);
// The folder dialog, modal over the program, starting at the folder when it exists (the
// text is emptied when it does not). On OK the chosen path is stored and true returned.
bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder);

// Starts a program by its command line without waiting; the result is not reported.
void StartProcess(const QString& commandLine);
// Starts a program without waiting, with the input readable on its standard input, so
// that a secret never stands on a command line that every local user can read. The input
// is held in a pipe (at most 64 KiB); false when the program could not be started.
bool StartProcessWithInput(const QString& program, const QStringList& arguments, const QByteArray& input);
// Runs a command line, waits for its end without limit and returns its exit code;
// -1 when it could not be started or did not end normally.
int ExecAndWait(const QString& commandLine);

// Puts the text on the clipboard (nothing for an empty text).
void CopyToClipboardUnicode(const QString& text);
// The height in pixels of the menu font.
int GetMenuFontHeight();

// The bytes of memory this process can still take: what the system has available (memory and
// swap) within the process's own limits of address space and data; -1 when unknown.
qint64 AvailableMemory();

// The running system's version: "major.minor.build pf:<platform> <extra>", empty when unknown.
QString GetOSVersionText();

// The call stack of the given exception as text lines, at most 50, each ended by a line break.
QString GetLastExceptionStack(const std::exception& e);

// Network names; each is empty when it cannot be found out. Addresses are IPv4 dotted text.
QString GetLocalIpAddress();
QString GetComputerNameStr();
QString GetHostNameByAddress(const QString& address);
QString GetAddressByHostName(const QString& name);
// A name as the resolver gives it, in the form a person reads: international names decoded.
QString HostNameFromResolver(const QByteArray& name);
