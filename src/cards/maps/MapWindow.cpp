#include "cards/maps/MapWindow.h"

#include "cards/maps/StaticMap.h"
#include "core/data/ProgramSettings.h"
#include "framework/itemlist/WebLink.h"
#include "framework/objects/ObjectServices.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QScreen>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A link that asks for a new window: its address goes to the desktop's browser (web pages
// only) and the page itself is dropped.
class TLinkPage : public QWebEnginePage {
public:
    TLinkPage(QWebEngineProfile* profile, QWidget* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http"_qs || scheme == u"https"_qs)
            OpenWebLink(m_owner, url.toString());
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_owner;
};

// The map page: loaded once from the program's text, never navigated away from.
class TMapPage : public QWebEnginePage {
public:
    TMapPage(QWebEngineProfile* profile, QWidget* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

    void LoadMap(const QString& html) {
        m_loading = true;
        setHtml(html, QUrl(QStringLiteral("about:blank")));
    }

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) override {
        // The provider's map may fill frames of its own; the page itself stays.
        if (!isMainFrame)
            return true;
        const bool own = m_loading;
        m_loading = false;
        return own;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return new TLinkPage(profile(), m_owner); }
    // The page's messages name the provider's script, and with it the account key: none is
    // passed on.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QWidget* m_owner;
    bool m_loading = false;
};

// One profile for every map window, kept in memory only: no cookies or caches on disk.
QWebEngineProfile* mapProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(qApp);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (file.open(QIODevice::ReadOnly)) {
            QWebEngineScript script;
            script.setName(QStringLiteral("qwebchannel"));
            script.setSourceCode(QString::fromUtf8(file.readAll()));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setRunsOnSubFrames(false);
            profile->scripts()->insert(script);
        }
    }
    return profile;
}

} // namespace

// --- TMapForm -----------------------------------------------------------------------------

TMapForm::TMapForm(QWidget* owner, const TMapHtml& html, const QString& result)
    : TParentedForm(owner), Result(result), m_html(html) {}

bool TMapForm::SaveResult(const QString& geoText) {
    // Only the page of this window calls here, but what it hands back is read like any
    // outside text: a readable geo text of the window's mode, written anew from its numbers.
    TMapPlace place;
    if (!m_html.Editable || !ParseGeoText(geoText, m_html.Mode, &place))
        return false;
    Result = GeoTextOf(place, m_html.Mode);
    accept();
    return true;
}

// --- TMapBridge ---------------------------------------------------------------------------

TMapBridge::TMapBridge(TMapForm* form, QJsonObject page, QString scriptUrl)
    : QObject(form), m_form(form), m_page(std::move(page)), m_scriptUrl(std::move(scriptUrl)) {}

void TMapBridge::save(const QString& geoText) {
    m_form->SaveResult(geoText);
}

// --- TfmMapChromium -----------------------------------------------------------------------

TfmMapChromium::TfmMapChromium(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result)
    : TMapForm(owner, html, result) {
    setObjectName(QStringLiteral("fmMapChromium"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("ChrMap"));
    auto* page = new TMapPage(mapProfile(), this);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("map"), new TMapBridge(this, BuildMapPage(html), MapScriptUrl()));
    page->setWebChannel(channel);
    m_view->setPage(page);
    layout->addWidget(m_view);
    resize(ScaleValue(665), ScaleValue(545));
}

void TfmMapChromium::showEvent(QShowEvent* event) {
    TMapForm::showEvent(event);
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    if (!m_loaded) {
        m_loaded = true;
        static_cast<TMapPage*>(m_view->page())->LoadMap(MapPageTemplate());
    }
}

// --- entry points ---------------------------------------------------------------------------

QString MapScriptUrl() {
    QString base = ProgramSettings().MapScriptUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/2.0/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), ProgramSettings().MapApiKey);
    query.addQueryItem(QStringLiteral("load"), QStringLiteral("package.full"));
    query.addQueryItem(QStringLiteral("lang"), QStringLiteral("ru-RU"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

TMapForm* CreateMapWindow(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result) {
    return new TfmMapChromium(owner, caption, html, result);
}

namespace {

TMapHtml htmlOf(const TMapRequest& request, bool editable) {
    TMapHtml html;
    html.Location = request.Location;
    html.InitialLocation = request.InitialLocation;
    html.Zoom = request.Zoom;
    html.Mode = request.Mode == 1 ? 1 : 2;
    html.GeoText = request.GeoText;
    html.Editable = editable;
    html.Geocode = !editable && request.Geocode;
    html.DefaultPoint = editable ? request.DefaultPoint : !request.Geocode;
    return html;
}

} // namespace

bool SelectOnMap(const TMapRequest& request, QString& geoText) {
    TMapRequest r = request;
    r.GeoText = geoText;
    std::unique_ptr<TMapForm> form(CreateMapWindow(request.Owner, request.Caption, htmlOf(r, true), geoText));
    if (form->exec() != QDialog::Accepted)
        return false;
    geoText = form->Result;
    return true;
}

void ShowOnMap(const TMapRequest& request) {
    std::unique_ptr<TMapForm> form(CreateMapWindow(request.Owner, request.Caption, htmlOf(request, false),
                                                   request.GeoText));
    form->exec();
}

void RegisterMaps() {
    SetSelectOnMap([](QWidget* owner, const QString& caption, const QString& address, const QString& initialLocation,
                      int zoom, int mode, QString& geo, bool defaultPoint) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = address;
        r.InitialLocation = initialLocation;
        r.Zoom = zoom;
        r.Mode = mode;
        r.DefaultPoint = defaultPoint;
        return SelectOnMap(r, geo);
    });

    TObjectListServices lists = ObjectListServices();
    lists.ShowOnMap = [](QWidget* owner, const QString& caption, const QString& centreAddress, int zoom,
                         const QString& objectsJson) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = centreAddress;
        r.Zoom = zoom;
        r.Mode = 1;
        r.Geocode = true;
        r.GeoText = objectsJson;
        ShowOnMap(r);
    };
    SetObjectListServices(std::move(lists));

    TEditingServices editing = EditingServices();
    editing.SelectOnMap = [](QWidget* owner, const QString& caption, const QString& location,
                             const QString& initialLocation, int mode, int zoom, TMapPlace& place) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = location;
        r.InitialLocation = initialLocation;
        r.Zoom = zoom;
        r.Mode = mode;
        r.DefaultPoint = mode != 1;
        QString geo = GeoTextOf(place, mode);
        TMapPlace chosen;
        if (!SelectOnMap(r, geo) || !ParseGeoText(geo, mode, &chosen))
            return false;
        place = chosen;
        return true;
    };
    editing.ShowOnMap = [](QWidget* owner, const QString& caption, const QString& location,
                           const QString& initialLocation, int mode, int zoom, const TMapPlace& place) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = location;
        r.InitialLocation = initialLocation;
        r.Zoom = zoom;
        r.Mode = mode;
        r.GeoText = GeoTextOf(place, mode);
        ShowOnMap(r);
    };
    SetEditingServices(std::move(editing));
}
