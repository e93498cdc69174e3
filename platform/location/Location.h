#pragma once

#include "platform/location/Coordinate2D.h"

#include <chrono>
#include <memory>

namespace location {

// The geodesic from one coordinate to another on WGS84: its length in metres and the direction
// in which it sets out, degrees clockwise from true north in [0, 360), 0 for coincident ones.
struct Geodesic {
    double metres;
    double initialBearing;
};

// One position fix: where, how high, how sure, and when.
class Location {
public:
    using Clock = std::chrono::system_clock;

    Location(Coordinate2D coordinate, double altitude, double horizontalAccuracy = 0,
             double verticalAccuracy = 0, Clock::time_point timestamp = Clock::now())
        : m_coordinate{coordinate}, m_altitude{altitude}, m_horizontalAccuracy{horizontalAccuracy},
          m_verticalAccuracy{verticalAccuracy}, m_timestamp{timestamp} {}
    Location(double latitude, double longitude)
        : Location{Coordinate2D{latitude, longitude}, 0.0} {}

    const Coordinate2D& coordinate() const { return m_coordinate; }
    // Metres above sea level.
    double altitude() const { return m_altitude; }
    // Metres; negative when unknown.
    double horizontalAccuracy() const { return m_horizontalAccuracy; }
    double verticalAccuracy() const { return m_verticalAccuracy; }
    Clock::time_point timestamp() const { return m_timestamp; }

    // Metres along the WGS84 ellipsoid between the two positions; altitudes play no part.
    double distanceFromLocation(const Location& other) const;
    // The geodesic from this position to the other, its length and its bearing, worked out
    // together for the price of one of them.
    Geodesic geodesicToLocation(const Location& other) const;

private:
    Coordinate2D m_coordinate;
    double m_altitude;
    double m_horizontalAccuracy;
    double m_verticalAccuracy;
    Clock::time_point m_timestamp;
};

Geodesic geodesic(const Coordinate2D& from, const Coordinate2D& to);
// The geodesic distance in metres between two coordinates on WGS84.
double geodesicDistance(const Coordinate2D& a, const Coordinate2D& b);
// The direction in which the geodesic from `from` to `to` on WGS84 sets out, degrees clockwise
// from true north, [0, 360). Coincident positions give 0.
double geodesicInitialBearing(const Coordinate2D& from, const Coordinate2D& to);

} // namespace location
