// A map library of the right name and entry whose entry throws instead of giving a view.
#include "cards/maps/browser/MapBrowser.h"

#include <stdexcept>

extern "C" Q_DECL_EXPORT QWidget* DvCreateMapBrowser1(QWidget*, const TMapBrowserPage&) {
    throw std::runtime_error("the browser engine cannot start");
}
