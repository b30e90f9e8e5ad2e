#pragma once

#include "cards/maps/MapPage.h"
#include "core/ui/DVForm.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWebEngineView;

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

// The channel object "map" of the page.
class TMapBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJsonObject page READ page CONSTANT)
    Q_PROPERTY(QString scriptUrl READ scriptUrl CONSTANT)
public:
    TMapBridge(TMapForm* form, QJsonObject page, QString scriptUrl);
    QJsonObject page() const { return m_page; }
    QString scriptUrl() const { return m_scriptUrl; }
    Q_INVOKABLE void save(const QString& geoText);

private:
    TMapForm* m_form;
    QJsonObject m_page;
    QString m_scriptUrl;
};

// The map in an embedded browser ("ChrMap"): the page of the program, no navigation away from
// it, links that ask for a new window handed to the desktop's browser.
class TfmMapChromium : public TMapForm {
    Q_OBJECT
public:
    TfmMapChromium(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result);

    QWebEngineView* ChrMap() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWebEngineView* m_view;
    bool m_loaded = false;
};

// The provider's script: the script service's "/2.0/" with the account key, the full package
// and Russian.
QString MapScriptUrl();

// The map window of the class in use.
TMapForm* CreateMapWindow(QWidget* owner, const QString& caption, const TMapHtml& html, const QString& result);

// Chooses a point or rectangles on an editable map; true when the user saved, and then the geo
// text is the saved one (else it stays).
bool SelectOnMap(const TMapRequest& request, QString& geoText);
// Shows the place or the objects read-only.
void ShowOnMap(const TMapRequest& request);

// Plugs the map into the filter dialogs, the lists and the editors.
void RegisterMaps();
