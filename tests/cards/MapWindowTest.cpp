// The map window in the embedded browser (its library from the program's folder) and no
// network: what a stub page is given and what its save hands back, the program's page without
// the provider's script, and where the browser may not start. Few cases, as each browser start
// costs seconds.
#include "support/Printers.h"

#include "cards/maps/MapWindow.h"
#include "core/base/ErrorLog.h"
#include "core/data/ProgramSettings.h"
#include "platform/Win1251.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A page that reads its values, saves the given text, and then shows the values as its title.
QString stubPage(const QString& saved) {
    return QStringLiteral(R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
new QWebChannel(qt.webChannelTransport, function (channel) {
    var map = channel.objects.map;
    map.save(%1, function () { document.title = JSON.stringify(map.page); });
});
</script></body></html>)")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{saved}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

TfmMapChromium* openMapWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfmMapChromium*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// Runs the check on the open window once its page has its title; closes the window when the
// page never gets that far.
void whenPageReady(std::function<void(TfmMapChromium*, const QJsonObject&)> check, QString* failure) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        TfmMapChromium* form = openMapWindow();
        const QString title = form ? form->ChrMap()->property("title").toString() : QString();
        if (title.startsWith(u'{')) {
            timer->deleteLater();
            check(form, QJsonDocument::fromJson(title.toUtf8()).object());
        } else if (++*waited > 1200) {
            timer->deleteLater();
            *failure = QStringLiteral("the page never reported");
            if (form)
                form->reject();
        }
    });
    timer->start(50);
}

// The program's folder holds the browser library, as the build's run folder does.
class MapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ProgramSettings();
        ProgramSettings().ProgramFolder = QStringLiteral(DV_PROGRAM_FOLDER);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    void TearDown() override {
        ProgramSettings() = saved;
        SetMapPageTemplate(QString());
        SetMapRunningAsRoot({});
        SetMessageBoxAnswerer({});
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    TProgramSettings saved;
};

TEST_F(MapWindowTest, TheStubPageGetsItsValuesAndSavesTheGeoText) {
    QString failure;

    // Read-unchanged values, a save the window refuses, then the user closes it.
    TMapRequest request;
    request.Caption = QStringLiteral("Выбрать местоположение");
    request.Location = QStringLiteral("Москва, ул. «Д'Артаньяна» \"5\" </script><script>alert(1)</script>");
    request.InitialLocation = QStringLiteral("корп. 2");
    request.Zoom = 12;
    request.Mode = 1;
    request.DefaultPoint = true;
    TMapHtml expectedHtml;
    expectedHtml.Location = request.Location;
    expectedHtml.InitialLocation = request.InitialLocation;
    expectedHtml.Zoom = 12;
    expectedHtml.Mode = 1;
    expectedHtml.Editable = true;
    expectedHtml.DefaultPoint = true;
    expectedHtml.GeoText = QStringLiteral("55.7,37.5");
    QJsonObject seen;
    bool stillOpen = false;
    SetMapPageTemplate(stubPage(QStringLiteral("abc")));
    whenPageReady(
        [&](TfmMapChromium* form, const QJsonObject& page) {
            seen = page;
            stillOpen = form->isVisible();
            EXPECT_EQ(form->windowTitle(), request.Caption);
            form->reject();
        },
        &failure);
    QString geo = QStringLiteral("55.7,37.5");
    EXPECT_FALSE(SelectOnMap(request, geo));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(geo, QStringLiteral("55.7,37.5"));
    EXPECT_EQ(seen, BuildMapPage(expectedHtml));
    EXPECT_EQ(seen[u"LOCATION"].toString(), request.Location);

    // A readable point closes the window with it (should it not, the window is closed after a
    // minute and the test fails).
    SetMapPageTemplate(stubPage(QStringLiteral("55.75,37.61")));
    {
        QObject guard;
        QTimer::singleShot(60000, &guard, [] {
            if (TfmMapChromium* form = openMapWindow())
                form->reject();
        });
        geo.clear();
        EXPECT_TRUE(SelectOnMap(request, geo));
    }
    EXPECT_EQ(geo, QStringLiteral("55.75,37.61"));
}

// Offline the program's page gets no provider's script: the window says that the map needs the
// Internet instead of staying white.
TEST_F(MapWindowTest, WithoutTheProvidersScriptTheWindowSaysTheMapNeedsTheInternet) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ProgramSettings().MapScriptUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QString hint;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfmMapChromium* form = openMapWindow();
        auto* label = form ? form->findChild<QLabel*>(QStringLiteral("laNoInternet")) : nullptr;
        if ((label && label->isVisible()) || ++polls > 1200) {
            poll.stop();
            if (label && label->isVisible())
                hint = label->text();
            if (form)
                form->reject();
        }
    });
    poll.start(50);
    TMapRequest request;
    request.Caption = QStringLiteral("Объект на карте");
    request.Location = QStringLiteral("Москва");
    request.GeoText = QStringLiteral("55.75,37.61");
    ShowOnMap(request);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Для показа карты нужен доступ в Интернет"))) << hint.toStdString();
}

// The web engine ends its whole process when it starts as root with its sandbox on: there the
// window is not opened and the user is told why. Turned off on purpose, the sandbox lets it be.
TEST_F(MapWindowTest, AsRootWithTheSandboxOnTheMapIsRefusedWithAMessage) {
    struct Case {
        bool root;
        QByteArray disableSandbox;
        QByteArray chromiumFlags;
        bool refused;
    } cases[] = {
        {true, {}, {}, true},
        {true, "0", {}, true},
        {true, {}, "--disable-gpu", true},
        {true, "1", {}, false},
        {true, {}, "--disable-gpu --no-sandbox", false},
        {false, {}, {}, false},
    };
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const Case& c : cases) {
        SetMapRunningAsRoot([&c] { return c.root; });
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", c.disableSandbox);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.chromiumFlags);
        EXPECT_EQ(!MapBrowserBlocker().isEmpty(), c.refused)
            << c.root << " '" << c.disableSandbox.constData() << "' '" << c.chromiumFlags.constData() << "'";
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    // Chosen from a dialog as root: a message, no window, the geo text kept.
    SetMapRunningAsRoot([] { return true; });
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QStringList boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes << r.caption + QStringLiteral(": ") + r.text;
        return QMessageBox::Ok;
    });
    bool windowOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TfmMapChromium* form = openMapWindow()) {
            windowOpened = true;
            form->reject();
        }
    });
    watch.start(20);
    TMapRequest request;
    request.Caption = QStringLiteral("Выбрать местоположение");
    QString geo = QStringLiteral("55.7,37.5");
    EXPECT_FALSE(SelectOnMap(request, geo));
    EXPECT_FALSE(windowOpened);
    EXPECT_EQ(geo, QStringLiteral("55.7,37.5"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Выбрать местоположение: Карта не может быть показана: программа "
                                                   "запущена от имени суперпользователя (root)")))
        << boxes[0].toStdString();
}

// A program folder without the library, and ones whose library exports the entry but gives no
// view or throws: the same message as for any library the map cannot use, the reason in the log,
// no window, the program going on.
TEST_F(MapWindowTest, ALibraryThatGivesNoBrowserIsRefusedLikeAMissingOne) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString noBrowser = QStringLiteral("Модуль карты libDorvantaMap.so не создал окно браузера");
    const struct {
        QString folder;
        QString logged;
        QString reason; // in the log's entry beside
    } cases[] = {
        {QStringLiteral(DV_NO_MAP_VIEW_FOLDER), noBrowser, {}},
        {QStringLiteral(DV_THROWING_MAP_VIEW_FOLDER), noBrowser,
         QStringLiteral("Message: the browser engine cannot start")},
        {empty.path() + u'/', QStringLiteral("Модуль карты не загружен: "), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QTemporaryDir logDir;
        SetErrorLogFolder(logDir.path());
        ProgramSettings().ProgramFolder = c.folder;
        QStringList boxes;
        SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        });
        TMapRequest request;
        request.Caption = QStringLiteral("Выбрать местоположение");
        QString geo = QStringLiteral("55.7,37.5");
        EXPECT_FALSE(SelectOnMap(request, geo));
        EXPECT_EQ(geo, QStringLiteral("55.7,37.5"));
        EXPECT_EQ(openMapWindow(), nullptr);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Выбрать местоположение: Карта не может быть показана: не удалось "
                                                    "загрузить модуль карты libDorvantaMap.so.")});
        QFile log(ErrorLogFileName());
        const QString logged = log.open(QIODevice::ReadOnly) ? Win1251::decode(log.readAll()) : QString();
        EXPECT_EQ(logged.count(c.logged), 1) << logged.toStdString();
        EXPECT_TRUE(logged.contains(c.reason)) << logged.toStdString();
        SetErrorLogFolder(QString());
    }
}

} // namespace
