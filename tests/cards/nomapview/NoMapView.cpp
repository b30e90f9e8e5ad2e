// A map library of the right name and entry whose entry gives no browser view.
#include "cards/maps/browser/MapBrowser.h"

extern "C" Q_DECL_EXPORT QWidget* DvCreateMapBrowser1(QWidget*, const TMapBrowserPage&) {
    return nullptr;
}
