// The tests of what a new user meets see the screen such a user has: 1600 by 1000 pixels at
// 96 dots per inch, on Qt's offscreen platform, with the program's own application object.
#include "core/ui/Application.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    // The program's own application object: its locale, translations, pictures and controls.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DVApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
