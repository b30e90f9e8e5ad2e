// mkdb PATH [DIR...]: makes a database at PATH from db/schema and then the scripts of
// the given folders (the demo data, for example).
#include "firebird/Error.h"
#include "firebird/SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == u"-h" || args[0] == u"--help") {
        std::fprintf(stderr, "usage: mkdb PATH [DIR...]\n"
                             "Creates a Firebird database at PATH from db/schema and the scripts of each DIR.\n");
        return 2;
    }
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "mkdb: %s already exists\n", qPrintable(path));
        return 1;
    }
    QString root = qEnvironmentVariable("DV_SOURCE_ROOT");
    if (root.isEmpty())
        root = QStringLiteral(DV_SOURCE_ROOT_DEFAULT);
    QStringList folders{QDir(root).filePath(QStringLiteral("db/schema"))};
    for (const QString& d : args.mid(1))
        folders << QFileInfo(d).absoluteFilePath();
    try {
        fb::createDatabaseFromScripts(path, folders);
    } catch (const std::exception& e) {
        // The builder drops what it made; a file the engine left behind all the same goes too.
        QFile::remove(path);
        const auto* fe = dynamic_cast<const fb::Error*>(&e);
        std::fprintf(stderr, "mkdb: %s\n", fe ? qPrintable(fe->message()) : e.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
