#include "support/WithoutLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const char* const kMarker = "DV_TEST_WITHOUT_LIBRARY";
} // namespace

namespace dvtest {

bool runsWithoutLibrary() {
    return qEnvironmentVariableIsSet(kMarker);
}

namespace {

// Runs the current test again in a child with the environment changed; true when it passed there.
bool runCurrentTestInChild(QProcessEnvironment env, const QString& marker, QString* output) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QStringLiteral("%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
    env.insert(QLatin1String(kMarker), marker);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    const bool finished = child.waitForFinished(180000);
    *output = QString::fromLocal8Bit(child.readAll());
    // A filter that matched nothing passes too: the test must be seen passing.
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
           output->contains(QStringLiteral("[  PASSED  ] 1 test."));
}

} // namespace

bool runCurrentTestWithoutLibrary(const char* soname, QString* output) {
    QTemporaryDir dir;
    QFile broken(dir.filePath(QLatin1String(soname)));
    if (!dir.isValid() || !broken.open(QIODevice::WriteOnly)) {
        *output = QStringLiteral("no folder for the broken library");
        return false;
    }
    broken.close(); // empty: "file too short"
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString path = env.value(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), path.isEmpty() ? dir.path() : dir.path() + u':' + path);
    return runCurrentTestInChild(env, QLatin1String(soname), output);
}

bool runCurrentTestWithoutLegacyCiphers(QString* output) {
    // OpenSSL looks for its providers in this folder alone: an empty one has none.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *output = QStringLiteral("no folder for the providers");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPENSSL_MODULES"), dir.path());
    return runCurrentTestInChild(env, QStringLiteral("legacy provider"), output);
}

} // namespace dvtest
