#pragma once

#include "cards/maps/MapPage.h"
#include "core/ui/DVForm.h"

#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QStackedLayout;

// What a caller gives the map window: one structure behind the argument orders of the
// filter dialogs, the lists, the editors and the cards.
struct TMapRequest {
    QWidget* Owner = nullptr;
    QString Caption;
    QString Location;
    QString InitialLocation;
    int Zoom = 10;
    int Mode = 1;
    bool DefaultPoint = false;
    bool Geocode = false; // the geo text is the data module's JSON array of objects
    QString GeoText;
};

// The map window base: the page's values and the geo text handed back.
class TMapForm : public TParentedForm {
    Q_OBJECT
public:
    TMapForm(QWidget* owner, const TMapHtml& html, const QString& result);

    const TMapHtml& Html() const { return m_html; }
    // The geo text the page saved; the caller's until then.
    QString Result;

    // The page's save: a readable geo text of the window's mode becomes Result and closes the
    // window with OK; anything else leaves it open. Its success.
    bool SaveResult(const QString& geoText);

private:
    TMapHtml m_html;
};

// The map in an embedded browser ("ChrMap", from the browser library): the page of the program,
// no navigation away from it, links that ask for a new window handed to the desktop's browser.
// When the provider's script does not come, the window says that the map needs the Internet
// ("laNoInternet") in place of the empty page.
class TfmMapChromium : public TMapForm {
    Q_OBJECT
public:
    TfmMapChromium(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result);

    QWidget* ChrMap() const { return m_view; }
    // What the library threw instead of giving the view, if it did.
    std::exception_ptr ViewFailure() const { return m_viewFailure; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scriptLoaded(bool loaded);

    QWidget* m_view = nullptr;
    std::exception_ptr m_viewFailure;
    QLabel* m_noInternet = nullptr;
    QStackedLayout* m_stack = nullptr;
};

// Why the map's browser cannot start in this process, or an empty text. Its web engine ends
// the whole process where it cannot run (as root with its sandbox on), so it is not started
// there. What counts as root can be replaced by tests; an empty function restores the process's.
QString MapBrowserBlocker();
void SetMapRunningAsRoot(std::function<bool()> check);

// The provider's script: the script service's "/2.0/" with the account key, the full package
// and Russian.
QString MapScriptUrl();

// The map window of the class in use; none, after telling the user why, when its browser cannot
// start.
TMapForm* CreateMapWindow(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result);

// Chooses a point or rectangles on an editable map; true when the user saved, and then the geo
// text is the saved one (else it stays).
bool SelectOnMap(const TMapRequest& request, QString& geoText);
// Shows the place or the objects read-only.
void ShowOnMap(const TMapRequest& request);

// Plugs the map into the filter dialogs, the lists and the editors.
void RegisterMaps();
