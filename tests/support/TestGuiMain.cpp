#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Windows are created on the offscreen platform: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
