/*
 * Registers the program as the handler of a URL scheme. It writes a desktop entry into the user's
 * applications folder, then adds a "x-scheme-handler/<scheme>=<entry>.desktop;" line to the
 * [Default Applications] section of the user's mimeapps.list. The list is edited line by line, so
 * every other line is kept as it was. Files are written through QSaveFile, so a failed write
 * leaves the old file in place.
 */
#include "platform/UrlScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace platform {

namespace {

const QString kDefaults = QStringLiteral("[Default Applications]");

QString MimeType(const QString& scheme) {
    return QStringLiteral("x-scheme-handler/") + scheme;
}

QString MimeAppsPath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/mimeapps.list");
}

// A missing file counts as an empty list with ok true; only a file that exists but cannot be
// opened sets ok false. The final newline is dropped so that split yields no extra empty line;
// writers add it back.
QStringList ReadLines(const QString& path, bool& ok) {
    QFile file(path);
    ok = true;
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        ok = false;
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool WriteText(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // Commits only when every byte was written; otherwise the QSaveFile discards the temporary
    // file.
    return file.write(bytes) == bytes.size() && file.commit();
}

bool IsSectionHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

// Index of the key's line inside the section (-1 when absent); sectionAt is the section's
// header line (-1 when the section is absent).
int FindKey(const QStringList& lines, const QString& section, const QString& key, int& sectionAt) {
    sectionAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (IsSectionHeader(lines[i])) {
            // The scan stops at the next header after the wanted section, so keys are looked up
            // only inside that section.
            if (sectionAt >= 0)
                break;
            if (lines[i].trimmed() == section)
                sectionAt = i;
            continue;
        }
        if (sectionAt < 0)
            continue;
        const qsizetype eq = lines[i].indexOf(u'=');
        // eq > 0 skips lines that begin with "=". The key is compared trimmed.
        if (eq > 0 && lines[i].left(eq).trimmed() == key)
            return i;
    }
    return -1;
}

} // namespace

// A backslash is put before ", `, $ and \, and % is doubled. Then every backslash is doubled
// again. Example: /a b\c becomes "/a b\\c", then "/a b\\\\c". A line break gives an empty text,
// which the caller reports as WriteError.
QString DesktopExecArgument(const QString& argument) {
    if (argument.contains(u'\n') || argument.contains(u'\r'))
        return {};
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%'; // "%%" is a literal percent sign, not a field code
    }
    quoted += u'"';
    // The Exec key is a string value too, whose own escape is the backslash.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return quoted;
}

QString UrlSchemeDefaultHandler(const QString& scheme) {
    const QString path = MimeAppsPath();
    if (path.isEmpty())
        return {};
    bool ok = false;
    const QStringList lines = ReadLines(path, ok);
    int sectionAt = -1;
    const int at = FindKey(lines, kDefaults, MimeType(scheme), sectionAt);
    if (at < 0)
        return {};
    const QString value = lines[at].mid(lines[at].indexOf(u'=') + 1).trimmed();
    // The value may list several entries separated by ";"; the first is the default.
    // "foo.desktop;bar.desktop;" gives "foo.desktop".
    return value.split(u';', Qt::SkipEmptyParts).value(0).trimmed();
}

SchemeRegistration RegisterUrlSchemeHandler(const QString& scheme, const QString& entryName,
                                            const QString& displayName, const QString& executablePath) {
    const QString appsDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString entryFile = entryName + QStringLiteral(".desktop");
    // An existing entry file, or any default already set for the scheme, answers Existing before
    // anything is written, so neither is overwritten.
    if (!appsDir.isEmpty() && QFile::exists(appsDir + u'/' + entryFile))
        return SchemeRegistration::Existing;
    if (!UrlSchemeDefaultHandler(scheme).isEmpty())
        return SchemeRegistration::Existing;
    if (appsDir.isEmpty() || !QDir().mkpath(appsDir))
        return SchemeRegistration::NoFolder;

    const QString exec = DesktopExecArgument(executablePath);
    if (exec.isEmpty())
        return SchemeRegistration::WriteError;
    // The %u field code is replaced by the URL when the handler is started. NoDisplay keeps the
    // entry out of menus.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2 %u\n"
                                         "MimeType=%3;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(displayName, exec, MimeType(scheme));
    if (!WriteText(appsDir + u'/' + entryFile, entry))
        return SchemeRegistration::WriteError;

    // The default goes into the user's list, keeping every other line as it was.
    const QString listPath = MimeAppsPath();
    bool ok = false;
    QStringList lines = ReadLines(listPath, ok);
    // An unreadable list is not overwritten. The entry file written above stays in place.
    if (listPath.isEmpty() || !ok)
        return SchemeRegistration::WriteError;
    int sectionAt = -1;
    // Only sectionAt is used here; the new line goes right after the header.
    FindKey(lines, kDefaults, MimeType(scheme), sectionAt);
    const QString line = MimeType(scheme) + u'=' + entryFile + u';';
    if (sectionAt < 0) {
        // A blank line separates the new section from the text before it, unless the last line is
        // already blank.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaults << line;
    } else {
        lines.insert(sectionAt + 1, line);
    }
    // The config folder may not exist yet when the list is new.
    QDir().mkpath(QFileInfo(listPath).path());
    if (!WriteText(listPath, lines.join(u'\n') + u'\n'))
        return SchemeRegistration::WriteError;
    return SchemeRegistration::Written;
}

} // namespace platform
