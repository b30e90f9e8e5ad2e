#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The small routines the updater's parts share. The file lists themselves are the
// platform's (ListFiles, ListSubFolders, ListFilesRecursive in platform/SysUtils.h).
namespace upd {

// Version numbers are a*10000 + b*100 + c for the version "a.b.c" (each part 0..99).
// The text leaves c out when it is 0: 10203 -> "1.2.3", 10200 -> "1.2", 0 -> "0.0".
QString VersionToStr(int number);
// The number of a version block's FileVersion: the parts weighted 10000, 100 and 1, an
// empty part or the end stopping early, a fourth part ignored ("2.14.7.311" -> 21407,
// "3" -> 30000). A part that is not a number raises EConvertError.
int FileVersionToNumber(const QString& fileVersion);

// The folders that the path macros of the command lists stand for, each ending with "/".
struct TPathMacros {
    QString BackupPath; // [BACKUP_PATH]
    QString FilesPath;  // [FILES_PATH]
    QString UpdatePath; // [UPDATE_PATH]
    QString DllPath;    // [DLL_PATH]
    QString AppPath;    // [APP_PATH]
    QString TempPath;   // [TEMP_PATH]: the folder of the package being installed
};
// Every occurrence of each macro, regardless of letter case, in the order above.
QString ReplacePathMacros(const QString& text, const TPathMacros& paths);

// The login and password the main program hands over: "-login" and "-password" (any
// letter case) each take the next argument; other arguments are skipped; a missing
// value gives an empty text.
struct TCommandLine {
    QString Login;
    QString Password;
};
TCommandLine ParseCommandLine(const QStringList& arguments);

// Runs the command line (quotes group an argument) as a new process that inherits the
// updater's standard handles (and no other descriptor), waits for it without limit and
// returns its exit code;
// when it cannot be started, the system's error code instead (2 for a missing program).
// A process ended by a signal gives 128 + the signal's number, as a shell reports it.
int ExecAndWait(const QString& commandLine);

// The size in bytes of a regular file; 0 when it is missing or not a regular file.
qint64 FileSizeOf(const QString& path);

// Deletes every entry below the folder (a symbolic link is deleted itself, never
// followed), files in list order; the first that cannot be deleted ends the routine with
// false and nothing else is removed. Then the folders that held them go, deeper ones
// first, and the folder itself; a folder that cannot be removed (one that never held a
// file, for instance) does not make the result false. A missing folder has nothing to
// delete; an empty folder text gives false.
bool DeleteDirTree(const QString& folder);

// Copies a file, replacing the destination, through a temporary file beside it so that
// the destination is either the old file or the whole copy; a replaced file keeps its
// permissions. The progress handler gets the bytes copied and the total. On failure the
// temporary file is removed, false is returned and the error text and the system's error
// code set.
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;
bool CopyFileWithProgress(const QString& source, const QString& destination, const CopyProgress& progress,
                          QString* errorText = nullptr, int* errorCode = nullptr);
// The same for the files of the program: the copy takes the source's mode bits, so that a
// program stays executable.
bool CopyProgramFile(const QString& source, const QString& destination, QString* errorText = nullptr,
                     int* errorCode = nullptr);

// The text of a list file of a package: UTF-8 after a byte-order mark, else
// Windows-1251. Raises EInOutError when the file cannot be read.
QString ReadTextFile(const QString& path);
// The lines of a text as a text list takes them: CR LF, LF and CR each end a line, and a
// break at the end adds no empty line.
QStringList TextLines(const QString& text);

// Windows paths of the lists ("Bin\x.dll") with "/" between their parts.
QString NativePath(const QString& path);
// The relative path in the folder (which ends with "/"), or an empty text when the path
// is absolute, names a drive or has a ".." part: what a package names must stay inside.
QString PathInFolder(const QString& folder, const QString& relative);
// Whether the absolute path, without a ".." part, lies inside one of the folders.
bool IsPathInFolders(const QString& path, const QStringList& folders);

// The two paths of "CopyFile" and "MoveFile": either two paths without blanks separated
// by a blank, or two paths each in double quotes. Both are empty when a quote is not
// closed; the destination is empty when only one path is given.
struct TFileArgs {
    QString Source;
    QString Destination;
};
TFileArgs SplitFileArgs(const QString& arguments);

// The password the main program hands over on standard input: one UTF-8 line. Empty
// when standard input is a terminal or gives nothing within a second.
QString ReadHandedOverPassword();

} // namespace upd
