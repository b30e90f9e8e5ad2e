/*
 * Test helpers for the updater tests: building zip archives and update packages in memory, reading
 * and writing files, waiting for a recorder's output, and a package server with canned answers.
 * MakePackage wraps MakeZip, and MakeZip reads its archive back through ReadFile. PackageServer
 * installs a single handler in its constructor. That handler looks up packages, failures and
 * announced sizes under one mutex, and add, fail and announce fill those maps under the same
 * mutex. downloads and logUploads work only from the server's request history, filtering it by
 * path and form fields.
 */
#include "UpdateTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace updtest {

// Builds the archive in a temporary folder and returns its bytes. The folder is deleted when the
// function returns, after ReadFile has already copied the contents. A name ending in '/' becomes a
// directory entry and its data is ignored.
QByteArray MakeZip(const QList<ZipEntry>& entries) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("p.zip"));
    int error = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("cannot make a zip");
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = 0;
        if (e.name.endsWith(u'/')) {
            index = zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip frees the copy once the archive is written.
            void* copy = std::malloc(size_t(e.data.size()) + 1);
            std::memcpy(copy, e.data.constData(), size_t(e.data.size()));
            zip_source_t* source = zip_source_buffer(z, copy, zip_uint64_t(e.data.size()), 1);
            index = zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        if (index < 0)
            throw std::runtime_error(zip_strerror(z));
        // Unix zip tools read the file type and permission bits from the upper 16 bits of the
        // external attributes. For example, a regular 0644 file gives (0100000 | 0644) << 16 =
        // 0x81A40000. A symlink entry stores its target as the data, and the S_IFLNK bits tell an
        // extractor to treat it as a link.
        const unsigned type = e.symlink ? S_IFLNK : e.name.endsWith(u'/') ? S_IFDIR : S_IFREG;
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(type | e.mode) << 16);
    }
    // The archive is written to disk only by zip_close. Until then the file at path does not
    // exist, so the read must come after this call.
    if (zip_close(z) != 0)
        throw std::runtime_error(zip_strerror(z));
    return ReadFile(dir.filePath("p.zip"));
}

QByteArray MakePackage(const QString& backupList, const QString& commands, const QList<ZipEntry>& files) {
    // Both lists get a UTF-8 byte-order mark, which makes the updater decode them as UTF-8 rather
    // than Windows-1251.
    QList<ZipEntry> entries{{"backup.fls", backupList.toUtf8().prepend("\xEF\xBB\xBF")},
                            {"update.cmd", commands.toUtf8().prepend("\xEF\xBB\xBF")}};
    // Caller files are added after the two lists. Because entries are added with ZIP_FL_OVERWRITE,
    // a file that is also named "backup.fls" or "update.cmd" replaces the generated one.
    entries += files;
    return MakeZip(entries);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // An unreadable or absent file yields the text "<missing>". This keeps it distinct from an
    // empty file and gives a readable value in a failed comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first. It throws when the file cannot be opened or when fewer bytes
// than given were written.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Polls "<program>.rec" every 20 ms for up to 10 s. A file still being written lacks the "|end\n"
// tail, so polling continues. An absent file reads as "<missing>", which never ends that way.
QString WaitForRecord(const QString& program) {
    const QString file = program + QStringLiteral(".rec");
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QByteArray text = ReadFile(file);
        if (text.endsWith("|end\n"))
            return QString::fromUtf8(text);
        QThread::msleep(20);
    }
    return QStringLiteral("<missing>");
}

PackageServer::PackageServer() {
    server.setHandler([this](const dvtest::LoopbackServer::Request& r) {
        dvtest::LoopbackServer::Response answer;
        // The log upload path is answered before the mutex is taken. It always gets body "ok" with
        // the default status and is recorded by the server like any other request.
        if (r.path == QLatin1String("/app/log/bdlog.html")) {
            answer.body = "ok";
            return answer;
        }
        QMutexLocker lock(&mutex);
        const QString name = nameOf(r);
        // Checks run in this order: an unknown path or package gives 404. A package registered
        // with fail then gets its status for both the size request and the download. Next comes
        // the size request, and last the bytes.
        if (r.path != QLatin1String("/app/update/file_download.html") || !packages.contains(name)) {
            answer.status = 404;
        } else if (failures.contains(name)) {
            answer.status = failures.value(name);
            answer.body = "<html>error</html>";
        } else if (r.files.contains(QStringLiteral("TABLE[GET_SIZE]"))) {
            // Returns the size given to announce when there is one, otherwise the real byte count.
            // For example, a 1234-byte package answers "1234" unless a different size was
            // announced.
            answer.body = QByteArray::number(sizes.value(name, packages.value(name).size()));
        } else {
            answer.body = packages.value(name);
            answer.contentType = QStringLiteral("application/octet-stream");
        }
        return answer;
    });
}

void PackageServer::add(const QString& name, const QByteArray& bytes) {
    QMutexLocker lock(&mutex);
    packages.insert(name, bytes);
}

void PackageServer::fail(const QString& name, int status) {
    QMutexLocker lock(&mutex);
    failures.insert(name, status);
}

void PackageServer::announce(const QString& name, qint64 size) {
    QMutexLocker lock(&mutex);
    sizes.insert(name, size);
}

// Builds the package name from the request fields, and each version part is present only when its
// field is non-empty. For example, APP_CODE "X", APP_VER "21407" and an empty DB_VER give
// "X_A21407.upd". Adding DB_VER "30000" gives "X_A21407D30000.upd".
QString PackageServer::nameOf(const dvtest::LoopbackServer::Request& r) {
    const QByteArray app = r.files.value(QStringLiteral("TABLE[APP_VER]"));
    const QByteArray db = r.files.value(QStringLiteral("TABLE[DB_VER]"));
    return QString::fromUtf8(r.files.value(QStringLiteral("TABLE[APP_CODE]"))) + u'_' +
           (app.isEmpty() ? QString() : u'A' + QString::fromUtf8(app)) +
           (db.isEmpty() ? QString() : u'D' + QString::fromUtf8(db)) + QStringLiteral(".upd");
}

QStringList PackageServer::downloads() const {
    QStringList names;
    // Size requests share the download path, so only requests without the TABLE[GET_SIZE] field
    // are counted as downloads.
    for (const auto& r : server.requests()) {
        if (r.path == QLatin1String("/app/update/file_download.html") &&
            !r.files.contains(QStringLiteral("TABLE[GET_SIZE]")))
            names << nameOf(r);
    }
    return names;
}

QList<dvtest::LoopbackServer::Request> PackageServer::logUploads() const {
    QList<dvtest::LoopbackServer::Request> out;
    for (const auto& r : server.requests()) {
        if (r.path == QLatin1String("/app/log/bdlog.html"))
            out << r;
    }
    return out;
}

} // namespace updtest
