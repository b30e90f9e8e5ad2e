#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Windows are created on the offscreen platform: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program says it: the map's browser, loaded later, shares the OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
