#pragma once

#include "platform/location/Coordinate2D.h"

namespace mapkit {

// The flat map is the spherical Mercator projection of the world onto a square of this many units
// a side (256 x 2^20): x grows eastward from longitude -180, y southward from the top edge.
inline constexpr double kWorldSize = 268435456.0;

struct MapPoint {
    double x{0.0};
    double y{0.0};

    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

struct MapSize {
    double width{0.0};
    double height{0.0};

    friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct MapRect {
    MapPoint origin;
    MapSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }

    friend bool operator==(const MapRect&, const MapRect&) = default;
};

// The position that stands for "no position": its latitude lies outside [-90, 90].
inline constexpr location::Coordinate2D kInvalidCoordinate{-180.0, -180.0};

// Whether the coordinate is a place on Earth: latitude in [-90, 90], longitude in [-180, 180].
bool isValidCoordinate(location::Coordinate2D coordinate);

// Latitudes beyond the projection's reach (about 85.05 degrees) land on the top or bottom edge.
// A coordinate that is not valid has no place on the map: both values of its point are NaN, so
// that no rectangle contains it.
MapPoint mapPointForCoordinate(location::Coordinate2D coordinate);

// The inverse of mapPointForCoordinate, to within rounding, for points on the map.
location::Coordinate2D coordinateForMapPoint(MapPoint point);

// The distance over the ground (WGS84 geodesic) between the places of two map points, in metres.
double metersBetweenMapPoints(MapPoint a, MapPoint b);

// Both rectangles are closed: rectangles that touch intersect, and a rectangle without width or
// height intersects every rectangle it lies in or touches.
bool mapRectIntersectsRect(const MapRect& a, const MapRect& b);

// Closed as well: a point on the edge lies in the rectangle. A NaN point lies in none.
bool mapRectContainsPoint(const MapRect& rect, MapPoint point);

} // namespace mapkit
