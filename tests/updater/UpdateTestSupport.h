#pragma once

#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

// What the updater's package tests share: zip archives made in memory, and the central
// server that hands out packages and takes logs.
namespace updtest {

struct ZipEntry {
    QString name;
    QByteArray data;
    unsigned mode = 0644;
    bool symlink = false; // the data is the link's target
};
QByteArray MakeZip(const QList<ZipEntry>& entries);
// A package: "backup.fls", "update.cmd" and the files.
QByteArray MakePackage(const QString& backupList, const QString& commands, const QList<ZipEntry>& files = {});

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

// Waits (up to 10 s) until the recorder beside the program has written a whole record,
// and gives its text; "<missing>" when none came.
QString WaitForRecord(const QString& program);

// The server's download page: the packages by name, their sizes when asked, and a status
// of its own for a package that is to fail. The log upload page answers 200.
class PackageServer {
public:
    PackageServer();
    QString baseUrl() const { return server.baseUrl() + u'/'; }

    void add(const QString& name, const QByteArray& bytes);
    // The package's answers: the size request and the download.
    void fail(const QString& name, int status);
    // Announces this size instead of the package's own.
    void announce(const QString& name, qint64 size);

    QList<dvtest::LoopbackServer::Request> requests() const { return server.requests(); }
    // The package names of the downloads (not of the size requests), in order.
    QStringList downloads() const;
    QList<dvtest::LoopbackServer::Request> logUploads() const;

private:
    static QString nameOf(const dvtest::LoopbackServer::Request& r);
    mutable QMutex mutex;
    QMap<QString, QByteArray> packages;
    QMap<QString, int> failures;
    QMap<QString, qint64> sizes;
    dvtest::LoopbackServer server;
};

} // namespace updtest
