// What the program maps to reach its login dialog: the map's web engine only comes with the
// first map (its browser library), elfutils with the first call stack told, the image format
// plugins with the main window's first pictures, never with the start; Qt's network library
// not at all (the instance channel is a plain local socket).
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartLibrariesTest, TheLoginDialogComesWithoutTheWebEngine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    ASSERT_TRUE(QFile::copy(DV_MAIN_PROGRAM, folder + "Dorvanta"));
    ASSERT_TRUE(QFile::copy(DV_MAP_BROWSER, folder + QFileInfo(DV_MAP_BROWSER).fileName()));
    ASSERT_TRUE(QFile::copy(dvtest::templateDatabase({dvtest::demoDir()}), folder + "demo.fdb"));
    QFile::setPermissions(folder + "demo.fdb", QFile::ReadOwner | QFile::WriteOwner);
    for (const auto& [name, text] : {std::pair{"Dorvanta.ini", "[DB]\r\nDBName=demo.fdb\r\n"},
                                     {"dev.ini", "[Common]\r\nNoSendError=1\r\n[Web]\r\nMainURL=http://127.0.0.1:9/\r\n"}}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ASSERT_TRUE(QDir(folder).mkdir("runtime"));
    QFile::setPermissions(folder + "runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", folder + "runtime");
    env.insert("XDG_DATA_HOME", folder + "data");
    env.insert("XDG_CONFIG_HOME", folder + "config");
    env.insert("DV_START_PHASES", "1");
    env.insert("DV_EXIT_AT_LOGIN", "1");
    // The dynamic loader names every library it loads.
    env.insert("LD_DEBUG", "files");
    program.setProcessEnvironment(env);
    program.start(folder + "Dorvanta");
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString log = QString::fromLocal8Bit(program.readAllStandardError());

    ASSERT_TRUE(log.contains(QStringLiteral("phase login dialog shown"))) << log.right(2000).toStdString();
    QStringList loaded;
    for (const QString& line : log.split(u'\n'))
        if (const qsizetype at = line.indexOf(QStringLiteral("file=")); at >= 0)
            loaded << line.mid(at + 5).section(u' ', 0, 0).trimmed();
    // Seen at all: the loader's record is there to read.
    EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets.so.6"))) << loaded.join(u' ').toStdString();
    EXPECT_EQ(loaded.filter(QStringLiteral("WebEngine")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("DorvantaMap")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("libdw")), QStringList());
    // The password cipher, the Word documents and the workbooks open their libraries on first use.
    EXPECT_EQ(loaded.filter(QStringLiteral("libcrypto.so")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("libzip.so")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("libxlsxwriter")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("libQt6Network")), QStringList());
    EXPECT_EQ(loaded.filter(QStringLiteral("imageformats")), QStringList());
}

} // namespace
