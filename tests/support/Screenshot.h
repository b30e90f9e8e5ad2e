#pragma once

#include <QString>
#include <QWidget>

namespace dvtest {

// Leaves a picture of the window to look at, in DV_SCREENSHOT_DIR when it is set.
inline void saveScreenshot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace dvtest
