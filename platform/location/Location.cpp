#include "platform/location/Location.h"

#include <GeographicLib/Geodesic.hpp>

namespace location {

double geodesicDistance(const Coordinate2D& a, const Coordinate2D& b) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude,
                                             metres);
    return metres;
}

double Location::distanceFromLocation(const Location& other) const {
    return geodesicDistance(m_coordinate, other.m_coordinate);
}

} // namespace location
