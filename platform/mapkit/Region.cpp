#include "platform/mapkit/Region.h"

#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <limits>

namespace mapkit {

CoordinateRegion coordinateRegionMakeWithDistance(location::Coordinate2D centerCoordinate,
                                                  double latitudinalMeters,
                                                  double longitudinalMeters) {
    // Rhumb lines due north, south and east run along the meridian and the parallel.
    const auto& rhumb = GeographicLib::Rhumb::WGS84();
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double longitude = 0.0;
    rhumb.Direct(centerCoordinate.latitude, centerCoordinate.longitude, 0.0, latitudinalMeters / 2,
                 north, longitude);
    rhumb.Direct(centerCoordinate.latitude, centerCoordinate.longitude, 180.0,
                 latitudinalMeters / 2, south, longitude);
    double latitude = 0.0;
    rhumb.Direct(centerCoordinate.latitude, 0.0, 90.0, longitudinalMeters / 2, latitude, east);
    return {centerCoordinate, {north - south, 2 * east}};
}

MapRect mapRectForCoordinateRegion(const CoordinateRegion& region) {
    const auto& centre = region.center;
    const auto& span = region.span;
    if (!isValidCoordinate(centre) || !std::isfinite(span.latitudeDelta) ||
        !std::isfinite(span.longitudeDelta)) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {{nan, nan}, {nan, nan}};
    }
    auto clampLatitude = [](double latitude) {
        return std::fmax(-90.0, std::fmin(90.0, latitude));
    };
    const double west = centre.longitude - span.longitudeDelta / 2;
    const double east = centre.longitude + span.longitudeDelta / 2;
    // Longitudes are not wrapped: the x of a point beyond 180 degrees lies beyond the map's edge.
    auto xOf = [](double longitude) { return (longitude + 180.0) / 360.0 * kWorldSize; };
    const MapPoint topLeft = mapPointForCoordinate(
        {clampLatitude(centre.latitude + span.latitudeDelta / 2), centre.longitude});
    const MapPoint bottomRight = mapPointForCoordinate(
        {clampLatitude(centre.latitude - span.latitudeDelta / 2), centre.longitude});
    return {{xOf(west), topLeft.y}, {xOf(east) - xOf(west), bottomRight.y - topLeft.y}};
}

CoordinateRegion coordinateRegionForMapRect(const MapRect& rect) {
    const auto centre = coordinateForMapPoint(
        {rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2});
    const double north = coordinateForMapPoint({rect.minX(), rect.minY()}).latitude;
    const double south = coordinateForMapPoint({rect.minX(), rect.maxY()}).latitude;
    return {centre, {north - south, rect.size.width / kWorldSize * 360.0}};
}

} // namespace mapkit
