// The tests of where windows go run on a real X server with a real window manager, on a screen
// of 1920 by 1080 pixels (1600 by 1000 offscreen) unless the program is built for another size
// (DV_WM_SCREEN_WIDTH, DV_WM_SCREEN_HEIGHT), with the program's own application object. Without them
// (the tools are not installed) the program runs on Qt's offscreen platform and the cases that need the
// window manager say so and skip; a server or manager that is installed but does not start fails them.
#include "core/ui/Application.h"
#include "support/XSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef DV_WM_SCREEN_WIDTH
#define DV_WM_SCREEN_WIDTH 1920
#define DV_WM_SCREEN_HEIGHT 1080
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dvtest::XSession session;
    QTemporaryDir dir;
    // Listing the cases needs no server.
    if (!GTEST_FLAG_GET(list_tests) && session.Start(DV_WM_SCREEN_WIDTH, DV_WM_SCREEN_HEIGHT)) {
        dvtest::XSession::Current() = &session;
        qputenv("DISPLAY", session.Display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        dvtest::XSession::Failure() = session.Reason();
        if (!dvtest::UseOffscreenScreen(dir.path(), 1600, 1000))
            return 1;
    }
    // The same dots per inch as the offscreen screen's, whatever the desktop's settings.
    qputenv("QT_FONT_DPI", "96");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int result = 0;
    {
        DVApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    dvtest::XSession::Current() = nullptr;
    return result;
}
