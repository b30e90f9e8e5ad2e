// The map window's browser: Qt WebEngine with the page of the program, in a library that the
// program loads when a map is first opened.
#include "MapBrowser.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QShowEvent>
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
    TLinkPage(QWebEngineProfile* profile, QObject* owner, std::function<void(const QString&)> openLink)
        : QWebEnginePage(profile, owner), m_openLink(std::move(openLink)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme().toLower();
        if ((scheme == u"http"_qs || scheme == u"https"_qs) && m_openLink)
            m_openLink(url.toString());
        deleteLater();
        return false;
    }

private:
    std::function<void(const QString&)> m_openLink;
};

// The map page: loaded once from the program's text, never navigated away from.
class TMapPage : public QWebEnginePage {
public:
    TMapPage(QWebEngineProfile* profile, QObject* owner, std::function<void(const QString&)> openLink)
        : QWebEnginePage(profile, owner), m_openLink(std::move(openLink)) {}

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

    QWebEnginePage* createWindow(WebWindowType) override { return new TLinkPage(profile(), this, m_openLink); }
    // The page's messages name the provider's script, and with it the account key: none is
    // passed on.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    std::function<void(const QString&)> m_openLink;
    bool m_loading = false;
};

// The channel object "map" of the page.
class TMapBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJsonObject page READ page CONSTANT)
    Q_PROPERTY(QString scriptUrl READ scriptUrl CONSTANT)
public:
    TMapBridge(QObject* owner, const TMapBrowserPage& page) : QObject(owner), m_page(page) {}
    QJsonObject page() const { return m_page.Values; }
    QString scriptUrl() const { return m_page.ScriptUrl; }
    Q_INVOKABLE void save(const QString& geoText) {
        if (m_page.Save)
            m_page.Save(geoText);
    }
    Q_INVOKABLE void scriptLoaded(bool loaded) {
        if (m_page.ScriptLoaded)
            m_page.ScriptLoaded(loaded);
    }

private:
    TMapBrowserPage m_page;
};

// The view loads its page when it is first shown.
class TMapView : public QWebEngineView {
public:
    TMapView(QWidget* parent, QString html) : QWebEngineView(parent), m_html(std::move(html)) {}

protected:
    void showEvent(QShowEvent* event) override {
        QWebEngineView::showEvent(event);
        if (!m_loaded) {
            m_loaded = true;
            static_cast<TMapPage*>(page())->LoadMap(m_html);
        }
    }

private:
    QString m_html;
    bool m_loaded = false;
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

extern "C" Q_DECL_EXPORT QWidget* DvCreateMapBrowser1(QWidget* parent, const TMapBrowserPage& content) {
    auto* view = new TMapView(parent, content.Html);
    view->setObjectName(QStringLiteral("ChrMap"));
    // The window owns the page as it owns the view; the view, made first, goes first.
    auto* page = new TMapPage(mapProfile(), parent, content.OpenLink);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("map"), new TMapBridge(page, content));
    page->setWebChannel(channel);
    view->setPage(page);
    return view;
}

#include "MapBrowser.moc"
