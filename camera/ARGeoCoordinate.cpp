#include "camera/ARGeoCoordinate.h"

#include <cmath>
#include <numbers>

namespace {

// A compass bearing in degrees as the camera keeps directions: radians in single precision.
float azimuthFromBearing(double degrees) {
    const float radians = static_cast<float>(degrees * std::numbers::pi / 180);
    // Just west of north the nearest float can be a little above a full turn; the layout
    // expects directions below it.
    return double{radians} < 2 * std::numbers::pi ? radians : 0.0f;
}

} // namespace

std::shared_ptr<ARGeoCoordinate>
ARGeoCoordinate::coordinateWithLocationLocationTitle(std::optional<location::Location> location,
                                                     std::string title) {
    std::shared_ptr<ARGeoCoordinate> coordinate{new ARGeoCoordinate};
    coordinate->m_geoLocation = std::move(location);
    coordinate->setTitle(std::move(title));
    return coordinate;
}

ARGeoCoordinate::~ARGeoCoordinate() {
    if (m_displayView) {
        m_displayView->removeFromSuperview();
    }
}

void ARGeoCoordinate::calibrateUsingOrigin(const location::Location& origin) {
    if (!m_geoLocation) {
        return;
    }
    const location::Location& point = *m_geoLocation;
    // The distance and the direction come from the same geodesic, worked out once.
    const location::Geodesic geodesic = origin.geodesicToLocation(point);
    m_distanceFromOrigin = geodesic.metres;
    const double dh = origin.altitude() - point.altitude();
    setRadialDistance(std::sqrt(dh * dh + m_distanceFromOrigin * m_distanceFromOrigin));
    // A point that coincides with the observer has no line of sight to speak of (0 / 0); it
    // is taken as level rather than left without a number.
    const float v = radialDistance() == 0.0
                        ? 0.0f
                        : static_cast<float>(std::asin(std::fabs(dh) / radialDistance()));
    setInclination(origin.altitude() > point.altitude() ? -v : v);
    setAzimuth(azimuthFromBearing(geodesic.initialBearing));
}

float ARGeoCoordinate::angleFromCoordinateToCoordinate(const location::Coordinate2D& from,
                                                       const location::Coordinate2D& to) {
    return azimuthFromBearing(location::geodesicInitialBearing(from, to));
}
