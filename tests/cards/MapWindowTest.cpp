// The map window in the embedded browser with a stub page and no network: what the page is
// given and what its save hands back. One test, as each browser start costs seconds.
#include "support/Printers.h"

#include "cards/maps/MapWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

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
        const QString title = form ? form->ChrMap()->page()->title() : QString();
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

TEST(MapWindowTest, TheStubPageGetsItsValuesAndSavesTheGeoText) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
    SetMapPageTemplate(QString());
}

} // namespace
