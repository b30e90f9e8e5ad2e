/*
 * Reports the running system's version from uname and Qt's product name, and formats an
 * exception's recorded call stack as text for the error log.
 */
#include "SysUtils.h"

#include "Exceptions.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <sys/utsname.h>

QString GetOSVersionText() {
    // Linux has no service packs; the kernel version stands for the build and the
    // distribution's name for the extra text.
    struct utsname u {};
    if (uname(&u) != 0)
        return {};
    const QString release = QString::fromLocal8Bit(u.release);
    // The kernel release is split on dots and hyphens: "6.5.0-14-generic" gives 6, 5 and 0, so the
    // text is "6.5.0 pf:Linux" plus the distribution's name. A missing minor or build becomes "0".
    const QStringList parts = release.split(QRegularExpression(QStringLiteral("[.-]")));
    const QString major = parts.value(0), minor = parts.value(1), build = parts.value(2);
    if (major.isEmpty())
        return {};
    return QStringLiteral("%1.%2.%3 pf:%4 %5")
        .arg(major, minor.isEmpty() ? QStringLiteral("0") : minor, build.isEmpty() ? QStringLiteral("0") : build,
             QString::fromLocal8Bit(u.sysname), QSysInfo::prettyProductName());
}

QString GetLastExceptionStack(const std::exception& e) {
    QStringList lines = ExceptionCallStack(e);
    // Only the first 50 frames are kept.
    if (lines.size() > 50)
        lines = lines.mid(0, 50);
    QString out;
    for (QString line : lines) {
        // On a line starting with "(" everything from " [" on is cut, so "(f) g [x]" becomes "(f)
        // g". Each line ends in CR LF.
        if (line.startsWith(u'(')) {
            const int cut = line.indexOf(QStringLiteral(" ["));
            if (cut >= 0)
                line.truncate(cut);
        }
        out += line + QStringLiteral("\r\n");
    }
    return out;
}
