#pragma once

namespace location {

// A geographic position in decimal degrees on WGS84.
struct Coordinate2D {
    double latitude{0.0};
    double longitude{0.0};

    friend bool operator==(const Coordinate2D&, const Coordinate2D&) = default;
};

inline Coordinate2D makeCoordinate2D(double latitude, double longitude) {
    return Coordinate2D{latitude, longitude};
}

} // namespace location
