// The tests of what a new user meets see the screen such a user has: 1600 by 1000 pixels at
// 96 dots per inch, on Qt's offscreen platform, with the program's own application object.
#include "core/ui/Application.h"
#include "support/XSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dvtest::UseOffscreenScreen(dir.path(), 1600, 1000))
        return 1;
    // The program's own application object: its locale, translations, pictures and controls.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DVApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
