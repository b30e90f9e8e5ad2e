#pragma once

// A point on the map in degrees.
struct TGeoPoint {
    double Lat = 0;
    double Lon = 0;
};

// A rectangle of the map by its two corners.
struct TGeoRect {
    TGeoPoint Lower;
    TGeoPoint Upper;
};
