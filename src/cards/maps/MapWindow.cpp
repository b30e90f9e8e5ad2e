/*
 * Shows the map dialog in an embedded browser built by a separately loaded library, and plugs map
 * selection and display into the object-list and editing services. CreateMapWindow refuses in
 * three cases: running as root with the sandbox on, a library or entry that cannot be loaded, or a
 * library that yields no view; each case shows a warning and returns null. The form hands the page
 * its template, values and script URL; the page's save callback returns geo text through
 * SaveResult, which checks it before accepting. SelectOnMap and ShowOnMap run the dialog modally,
 * and RegisterMaps must run before the services reach them.
 */
#include "cards/maps/MapWindow.h"

#include "cards/maps/browser/MapBrowser.h"
#include "core/base/ErrorLog.h"
#include "core/data/ProgramSettings.h"
#include "framework/itemlist/WebLink.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QStackedLayout>
#include <QUrlQuery>

#include <memory>

#include <unistd.h>

namespace {

std::function<bool()>& rootCheck() {
    // Tests set this through SetMapRunningAsRoot; while it is set, it replaces the real check.
    static std::function<bool()> check;
    return check;
}

bool runningAsRoot() {
    if (rootCheck())
        return rootCheck()();
    // The engine's own test: the real, effective and saved user all root.
    uid_t real = 1, effective = 1, saved = 1;
    // The ids start as non-root, and a failing call returns false in any case.
    return getresuid(&real, &effective, &saved) == 0 && real == 0 && effective == 0 && saved == 0;
}

// Whether the engine is told to run without its sandbox, in one of the ways it reads.
bool sandboxTurnedOff() {
    const QString disable = qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX").trimmed();
    // Any non-empty value other than "0" counts as off.
    if (!disable.isEmpty() && disable != u"0")
        return true;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    // "--no-sandbox" counts only as a whole word in the flags variable, or among the command-line
    // arguments after "--webEngineArgs".
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts).contains(noSandbox))
        return true;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype engineArgs = args.indexOf(QStringLiteral("--webEngineArgs"));
    return engineArgs >= 0 && args.mid(engineArgs + 1).contains(noSandbox);
}

// The browser library's entry, loaded from the program's folder the first time a map opens and
// kept for the rest of the run (per file: tests change the folder); none, with the loader's
// reason, when it cannot be had.
TCreateMapBrowser mapBrowser(QString* error) {
    // Entries are keyed by the full path. operator[] inserts an empty entry on first lookup; an
    // empty entry is tried again on every call, so only a resolved entry is kept.
    static QHash<QString, TCreateMapBrowser> entries;
    // An empty ProgramFolder falls back to the application folder plus "/". A set one is used as
    // it stands.
    const QString folder = ProgramSettings().ProgramFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath() + u'/'
                               : ProgramSettings().ProgramFolder;
    const QString file = folder + QStringLiteral(DV_MAP_BROWSER_FILE);
    TCreateMapBrowser& entry = entries[file];
    if (entry)
        return entry;
    // QLibrary does not unload in its destructor, so the resolved entry stays callable after
    // library goes out of scope.
    QLibrary library(file);
    if (library.load())
        entry = reinterpret_cast<TCreateMapBrowser>(library.resolve(DV_MAP_BROWSER_ENTRY));
    // When the load works but the entry is not found, errorString gives the resolve failure.
    if (!entry && error)
        *error = library.errorString();
    return entry;
}

const char16_t kNoMapModule[] = u"Карта не может быть показана: не удалось загрузить модуль карты " DV_MAP_BROWSER_FILE ".";

} // namespace

// --- TMapForm -----------------------------------------------------------------------------

TMapForm::TMapForm(QWidget* owner, const TMapHtml& html, const QString& result)
    : TParentedForm(owner), Result(result), m_html(html) {}

bool TMapForm::SaveResult(const QString& geoText) {
    // Only the page of this window calls here, but what it hands back is read like any
    // outside text: a readable geo text of the window's mode, written anew from its numbers.
    TMapPlace place;
    // Refused for a read-only window or unreadable text. A false return tells the page nothing was
    // saved.
    if (!m_html.Editable || !ParseGeoText(geoText, m_html.Mode, &place))
        return false;
    // Result holds the normalised text, not the page's own string.
    Result = GeoTextOf(place, m_html.Mode);
    accept();
    return true;
}

// --- TfmMapChromium -----------------------------------------------------------------------

TfmMapChromium::TfmMapChromium(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result)
    : TMapForm(owner, html, result) {
    setObjectName(QStringLiteral("fmMapChromium"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    TMapBrowserPage page;
    page.Html = MapPageTemplate();
    page.Values = BuildMapPage(html);
    page.ScriptUrl = MapScriptUrl();
    // Callbacks kept by the view outlive nothing: once the form is gone, Save returns false and
    // the other two do nothing.
    QPointer<TfmMapChromium> self(this);
    page.Save = [self](const QString& geoText) { return self && self->SaveResult(geoText); };
    page.OpenLink = [self](const QString& url) { OpenWebLink(self, url); };
    page.ScriptLoaded = [self](bool loaded) {
        if (self)
            self->scriptLoaded(loaded);
    };
    // A library that gives no view, or throws instead, leaves the window without one:
    // CreateMapWindow refuses it.
    if (const TCreateMapBrowser create = mapBrowser(nullptr)) {
        try {
            m_view = create(this, page);
        } catch (...) {
            m_view = nullptr;
            // The exception is kept so that CreateMapWindow can log it after freeing the form.
            m_viewFailure = std::current_exception();
        }
    }
    if (m_view)
        m_stack->addWidget(m_view);

    m_noInternet = new QLabel(
        QStringLiteral("Для показа карты нужен доступ в Интернет: карта не загрузилась.\n"
                       "Проверьте подключение к Интернету и откройте карту снова."),
        this);
    m_noInternet->setObjectName(QStringLiteral("laNoInternet"));
    m_noInternet->setAlignment(Qt::AlignCenter);
    m_noInternet->setWordWrap(true);
    m_noInternet->setMargin(ScaleValue(16));
    // The label is added after the view. The stack shows its first widget, the view, until
    // scriptLoaded switches pages; with no view, it shows only the label.
    m_stack->addWidget(m_noInternet);
    resize(ScaleValue(665), ScaleValue(545));
}

void TfmMapChromium::showEvent(QShowEvent* event) {
    TMapForm::showEvent(event);
    // Centres the window on its owner's frame.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
}

void TfmMapChromium::scriptLoaded(bool loaded) {
    // A script that comes after all brings the map back.
    m_stack->setCurrentWidget(loaded ? m_view : static_cast<QWidget*>(m_noInternet));
}

QString MapBrowserBlocker() {
    // Root blocks the map only while the sandbox is still on.
    if (runningAsRoot() && !sandboxTurnedOff())
        return QStringLiteral("Карта не может быть показана: программа запущена от имени суперпользователя (root), "
                              "а встроенный браузер карты от его имени не запускается.\r\n"
                              "Запустите программу от имени обычного пользователя.");
    return QString();
}

void SetMapRunningAsRoot(std::function<bool()> check) {
    rootCheck() = std::move(check);
}

// --- entry points ---------------------------------------------------------------------------

QString MapScriptUrl() {
    QString base = ProgramSettings().MapScriptUrl.trimmed();
    // Trailing slashes are stripped, so a base of "x/" or "x" gives "x/2.0/".
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/2.0/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), ProgramSettings().MapApiKey);
    query.addQueryItem(QStringLiteral("load"), QStringLiteral("package.full"));
    query.addQueryItem(QStringLiteral("lang"), QStringLiteral("ru-RU"));
    url.setQuery(query);
    // FullyEncoded percent-encodes the key and other query values.
    return url.toString(QUrl::FullyEncoded);
}

TMapForm* CreateMapWindow(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result) {
    // Checks run in order: the root blocker, then the library load (logging the loader's reason),
    // then the view creation.
    QString why = MapBrowserBlocker();
    QString error;
    if (why.isEmpty() && !mapBrowser(&error)) {
        WriteErrorLog(QStringLiteral("Модуль карты не загружен: ") + error);
        why = QString::fromUtf16(kNoMapModule);
    }
    std::unique_ptr<TfmMapChromium> form;
    if (why.isEmpty()) {
        form = std::make_unique<TfmMapChromium>(owner, caption, html, result);
        // Without a view, the form is freed first. A stored exception is rethrown so that a
        // std::exception's message is logged with the line.
        if (!form->ChrMap()) {
            const std::exception_ptr failure = form->ViewFailure();
            form.reset();
            const QString line = QStringLiteral("Модуль карты " DV_MAP_BROWSER_FILE " не создал окно браузера");
            try {
                if (failure)
                    std::rethrow_exception(failure);
                WriteErrorLog(line);
            } catch (const std::exception& e) {
                WriteErrorLog(line, &e);
            } catch (...) {
                WriteErrorLog(line);
            }
            why = QString::fromUtf16(kNoMapModule);
        }
    }
    if (!why.isEmpty()) {
        ShowSystemMessageBox(owner, why, caption, MsgIcon::Warning);
        return nullptr;
    }
    // The caller owns the returned form.
    return form.release();
}

namespace {

TMapHtml htmlOf(const TMapRequest& request, bool editable) {
    TMapHtml html;
    html.Location = request.Location;
    html.InitialLocation = request.InitialLocation;
    html.Zoom = request.Zoom;
    // Any mode other than 1 becomes 2.
    html.Mode = request.Mode == 1 ? 1 : 2;
    html.GeoText = request.GeoText;
    html.Editable = editable;
    // Geocoding happens only in read-only windows. A read-only window shows the default point
    // unless it is geocoding.
    html.Geocode = !editable && request.Geocode;
    html.DefaultPoint = editable ? request.DefaultPoint : !request.Geocode;
    return html;
}

} // namespace

bool SelectOnMap(const TMapRequest& request, QString& geoText) {
    // geoText goes both ways. The page starts from it; on accept it becomes the normalised Result,
    // and on cancel or with no window it is left unchanged and false is returned.
    TMapRequest r = request;
    r.GeoText = geoText;
    std::unique_ptr<TMapForm> form(CreateMapWindow(request.Owner, request.Caption, htmlOf(r, true), geoText));
    if (!form || form->exec() != QDialog::Accepted)
        return false;
    geoText = form->Result;
    return true;
}

void ShowOnMap(const TMapRequest& request) {
    std::unique_ptr<TMapForm> form(CreateMapWindow(request.Owner, request.Caption, htmlOf(request, false),
                                                   request.GeoText));
    if (form)
        form->exec();
}

void RegisterMaps() {
    TObjectListServices lists = ObjectListServices();
    lists.SelectOnMap = [](QWidget* owner, const QString& caption, const QString& address,
                           const QString& initialLocation, int zoom, int mode, QString& geo, bool defaultPoint) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = address;
        r.InitialLocation = initialLocation;
        r.Zoom = zoom;
        r.Mode = mode;
        r.DefaultPoint = defaultPoint;
        return SelectOnMap(r, geo);
    };
    lists.ShowOnMap = [](QWidget* owner, const QString& caption, const QString& centreAddress, int zoom,
                         const QString& objectsJson) {
        TMapRequest r;
        r.Owner = owner;
        r.Caption = caption;
        r.Location = centreAddress;
        r.Zoom = zoom;
        r.Mode = 1;
        // The list's objects arrive as JSON and are geocoded into points.
        r.Geocode = true;
        r.GeoText = objectsJson;
        ShowOnMap(r);
    };
    // The current services are copied, these two members replaced, and the copy set back, so the
    // other members are kept.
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
        // Area modes start with the default point shown.
        r.DefaultPoint = mode != 1;
        QString geo = GeoTextOf(place, mode);
        TMapPlace chosen;
        // The place is written to text for the page and the answer parsed back. place changes only
        // when both steps succeed.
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
