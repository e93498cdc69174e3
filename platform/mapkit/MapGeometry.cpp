#include "platform/mapkit/MapGeometry.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace mapkit {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kRadians = std::numbers::pi / 180.0;

} // namespace

bool isValidCoordinate(location::Coordinate2D coordinate) {
    return coordinate.latitude >= -90.0 && coordinate.latitude <= 90.0 &&
           coordinate.longitude >= -180.0 && coordinate.longitude <= 180.0;
}

MapPoint mapPointForCoordinate(location::Coordinate2D coordinate) {
    if (!isValidCoordinate(coordinate)) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    const double x = (coordinate.longitude + 180.0) / 360.0 * kWorldSize;
    const double sine = std::sin(coordinate.latitude * kRadians);
    // atanh(sin(latitude)) is the Mercator ordinate; at the poles it is infinite and the clamp
    // puts the point on the edge.
    const double y = (0.5 - std::atanh(sine) / (2.0 * std::numbers::pi)) * kWorldSize;
    return {x, std::clamp(y, 0.0, kWorldSize)};
}

location::Coordinate2D coordinateForMapPoint(MapPoint point) {
    const double longitude = point.x / kWorldSize * 360.0 - 180.0;
    const double latitude =
        std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * point.y / kWorldSize))) * kDegrees;
    return {latitude, longitude};
}

double metersBetweenMapPoints(MapPoint a, MapPoint b) {
    const location::Coordinate2D from = coordinateForMapPoint(a);
    const location::Coordinate2D to = coordinateForMapPoint(b);
    double meters = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude,
                                             to.longitude, meters);
    return meters;
}

bool mapRectIntersectsRect(const MapRect& a, const MapRect& b) {
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
           b.minY() <= a.maxY();
}

bool mapRectContainsPoint(const MapRect& rect, MapPoint point) {
    return rect.minX() <= point.x && point.x <= rect.maxX() && rect.minY() <= point.y &&
           point.y <= rect.maxY();
}

} // namespace mapkit
