/*
 * Tests URL-scheme registration against a temporary home folder. Each test points XDG_DATA_HOME
 * and XDG_CONFIG_HOME into a QTemporaryDir, calls RegisterUrlSchemeHandler through registerAt, and
 * reads back the desktop entry and mimeapps.list by paths relative to that folder. A first
 * registration must write both files and report Written. When the scheme already has a default,
 * whether its own or another program's, the call must report Existing and leave the files as they
 * were. A separate table test checks how DesktopExecArgument turns a program path into the Exec
 * argument.
 */
#include "platform/UrlScheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::RegisterUrlSchemeHandler;
using platform::SchemeRegistration;

namespace {

// The user's data and configuration folders point into a temporary folder, so that the
// tests never touch the real desktop's registrations.
class UrlSchemeTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder. The previous variable values are saved before being
    // overridden so TearDown can put them back. If the folder could not be made, the fatal
    // assertion keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        savedData = qgetenv("XDG_DATA_HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // QFile::encodeName gives the path in the local 8-bit form the environment holds. The data
        // and config subfolders need not exist yet.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    // Runs after every test, failed ones included, so later tests and the rest of the process see
    // the variables as they were before.
    void TearDown() override {
        restore("XDG_DATA_HOME", savedData);
        restore("XDG_CONFIG_HOME", savedConfig);
    }
    // A null saved array stands for a variable that was unset before the test, so it is removed
    // again rather than set to an empty value.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Gives a null QString when the file cannot be opened, for example when it was never written,
    // so a comparison with the expected text fails instead of throwing.
    QString read(const QString& relative) {
        QFile f(home.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The parent folders are created first because QFile::open does not create missing
    // directories. For example, writing "config/mimeapps.list" first makes "config".
    void write(const QString& relative, const QString& text) {
        QDir().mkpath(QFileInfo(home.filePath(relative)).path());
        QFile f(home.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // Only the program path varies between calls. The entry field below expects the file at
    // data/applications/ under the second argument with ".desktop" appended.
    SchemeRegistration registerAt(const QString& path) {
        return RegisterUrlSchemeHandler("dv", "dorvanta-dv", "Дорванта", path);
    }

    // Created before SetUp runs. Its destructor deletes the folder together with everything the
    // tests wrote into it.
    QTemporaryDir home;
    QByteArray savedData, savedConfig;
    const QString entry = "data/applications/dorvanta-dv.desktop";
};

} // namespace

TEST_F(UrlSchemeTest, FirstRegistrationWritesTheEntryAndTheDefault) {
    // The entry must match byte for byte. The path is quoted, %u stands for the URL, and the
    // MimeType list ends in ';'.
    EXPECT_EQ(registerAt("/opt/dorvanta/Dorvanta"), SchemeRegistration::Written);
    EXPECT_EQ(read(entry), "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Дорванта\n"
                           "Exec=\"/opt/dorvanta/Dorvanta\" %u\n"
                           "MimeType=x-scheme-handler/dv;\n"
                           "NoDisplay=true\n"
                           "Terminal=false\n");
    // With no list present beforehand, a new one holds only the default group with the scheme's
    // line.
    EXPECT_EQ(read("config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/dv=dorvanta-dv.desktop;\n");
    EXPECT_EQ(platform::UrlSchemeDefaultHandler("dv"), "dorvanta-dv.desktop");
}

// The list already names another handler under Added Associations, yet the call still reports
// Written. Only a line in the Default Applications group counts as an existing registration.
TEST_F(UrlSchemeTest, OtherLinesOfTheUsersListStay) {
    const QString before = "[Added Associations]\n"
                           "x-scheme-handler/dv=other.desktop;\n"
                           "\n"
                           "[Default Applications]\n"
                           "text/html=firefox.desktop\n"
                           "\n"
                           "[Removed Associations]\n"
                           "image/png=gimp.desktop;\n";
    write("config/mimeapps.list", before);
    EXPECT_EQ(registerAt("/opt/dorvanta/Dorvanta"), SchemeRegistration::Written);
    // The expected text is the old list with one line inserted right after the group header. Every
    // other line, blank line and group keeps its place.
    QString expected = before;
    expected.replace("[Default Applications]\n",
                     "[Default Applications]\nx-scheme-handler/dv=dorvanta-dv.desktop;\n");
    EXPECT_EQ(read("config/mimeapps.list"), expected);
}

// A program moved to another folder leaves the handler that the first start registered.
TEST_F(UrlSchemeTest, ExistingRegistrationIsLeftAlone) {
    // The snapshot of the list is taken after the first registration. The second call with a new
    // path must change neither the Exec line nor any byte of the list.
    ASSERT_EQ(registerAt("/opt/old/Dorvanta"), SchemeRegistration::Written);
    const QString list = read("config/mimeapps.list");
    EXPECT_EQ(registerAt("/home/u/new/Dorvanta"), SchemeRegistration::Existing);
    EXPECT_TRUE(read(entry).contains("Exec=\"/opt/old/Dorvanta\" %u"));
    EXPECT_EQ(read("config/mimeapps.list"), list);
}

TEST_F(UrlSchemeTest, AnotherProgramsHandlerIsLeftAlone) {
    // The other handler's line has no trailing ';'. It still counts as the default, and
    // UrlSchemeDefaultHandler returns it without a separator.
    write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/dv=other.desktop\n");
    EXPECT_EQ(registerAt("/opt/dorvanta/Dorvanta"), SchemeRegistration::Existing);
    EXPECT_FALSE(QFile::exists(home.filePath(entry)));
    EXPECT_EQ(platform::UrlSchemeDefaultHandler("dv"), "other.desktop");
}

// Paths are wrapped in double quotes. Each $, backtick, quote and backslash gets a backslash, and
// that backslash is doubled again by the entry's string escaping; for example `"` becomes `\\"`. A
// % is doubled so it is not taken as a field code, and a path holding a newline yields an empty
// string.
TEST(DesktopExecArgument, QuotesAndEscapesByTheDesktopEntryRules) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/dorvanta/Dorvanta", R"("/opt/dorvanta/Dorvanta")"},
        {"/home/u/My Programs/Dorvanta", R"("/home/u/My Programs/Dorvanta")"},
        {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
        {"/x/a\"b", R"("/x/a\\"b")"},
        {"/x/a\\b", R"("/x/a\\\\b")"},
        {"/x/100%u", R"("/x/100%%u")"},
        {"/x/a\nb", ""},
    };
    // Each failure streams the input path, so the failing row is named.
    for (const auto& c : cases)
        EXPECT_EQ(platform::DesktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec))
            << c.path;
}
