#include "platform/location/Location.h"

#include <GeographicLib/Geodesic.hpp>

namespace location {

Geodesic geodesic(const Coordinate2D& from, const Coordinate2D& to) {
    double metres = 0;
    double startAzimuth = 0;
    double endAzimuth = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude,
                                             to.longitude, metres, startAzimuth, endAzimuth);
    // A position seen from itself has no direction; GeographicLib then says south, the
    // compass's rest is north.
    if (metres == 0) {
        return {metres, 0.0};
    }
    // GeographicLib answers in [-180, 180]; the compass counts from 0 up, and a hair west of
    // north that rounds up to a full turn is north.
    const double bearing = startAzimuth < 0 ? startAzimuth + 360 : startAzimuth;
    return {metres, bearing < 360 ? bearing : 0.0};
}

// The bearing costs a few per cent on top of the length alone: not worth a second routine.
double geodesicDistance(const Coordinate2D& a, const Coordinate2D& b) {
    return geodesic(a, b).metres;
}

double geodesicInitialBearing(const Coordinate2D& from, const Coordinate2D& to) {
    return geodesic(from, to).initialBearing;
}

double Location::distanceFromLocation(const Location& other) const {
    return geodesicDistance(m_coordinate, other.m_coordinate);
}

Geodesic Location::geodesicToLocation(const Location& other) const {
    return geodesic(m_coordinate, other.m_coordinate);
}

} // namespace location
