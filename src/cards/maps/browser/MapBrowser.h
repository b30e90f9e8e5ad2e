#pragma once

// The map window's embedded browser lives in a library of its own beside the program, loaded
// when a map is first opened: Qt WebEngine's libraries are then mapped only by a program that
// shows a map. The program and the library share this header and nothing else, so the
// library links Qt alone and holds no copy of the program's state.

#include <QJsonObject>
#include <QString>

#include <functional>

class QWidget;

// What the browser shows and whom it tells.
struct TMapBrowserPage {
    QString Html;        // the page's text
    QJsonObject Values;  // the channel object "map"'s "page" property
    QString ScriptUrl;   // its "scriptUrl": the provider's script
    // The page's save of a geo text; true when the window took it.
    std::function<bool(const QString&)> Save;
    // A link of the page that asks for a window of its own (web pages only).
    std::function<void(const QString&)> OpenLink;
    // Whether the provider's script came; false when it failed or is long overdue.
    std::function<void(bool)> ScriptLoaded;
};

// The library's one entry: the browser view "ChrMap" in the parent, which loads the page when it
// is first shown. The number in its name changes with TMapBrowserPage, so that a library of
// another build is refused rather than called wrongly.
using TCreateMapBrowser = QWidget* (*)(QWidget* parent, const TMapBrowserPage& page);
#define DV_MAP_BROWSER_ENTRY "DvCreateMapBrowser1"
// The library's file in the program's folder.
#define DV_MAP_BROWSER_FILE "libDorvantaMap.so"
