#include "camera/SatelliteLookAngle.h"

#include <cmath>

namespace {

constexpr double satelliteLongitude = 9.0312213249357;          // degrees east
constexpr double satelliteAxisDistance = 42170.79722041153;     // km from the polar axis
constexpr double satelliteAxisCoordinate = -21.693119153703762; // km along the polar axis
constexpr double equatorialRadius = 6378.14;                    // km
constexpr double eccentricitySquared = 0.00669438499958795;
constexpr double polarRatio = 0.9966471868221031; // polar over equatorial radius
constexpr double refractionBoundary = 10.2;       // degrees
// The satellite's ground point, to which the marker's distance is measured.
constexpr double groundLatitude = 0.0;
constexpr double groundLongitude = 9.03214072052452;

double radians(double degrees) {
    return degrees * 3.141592653589793 / 180;
}
double degrees(double radians) {
    return radians * 57.29577951308232;
}

} // namespace

double satelliteRefraction(double e) {
    if (e > refractionBoundary) {
        return 0.01617 * std::cos(radians(std::fabs(e))) / std::sin(radians(std::fabs(e)));
    }
    const double x = std::fabs(e + 0.589);
    const double cubic =
        0.58804392 - 0.17941557 * x + 0.029906946 * std::pow(x, 2) - 0.00251874 * std::pow(x, 3);
    return std::fabs(cubic + 8.2622101e-05 * std::pow(x, 4));
}

double satelliteGeometricElevation(double latitude, double longitude, double altitude) {
    const double h = altitude / 1000;
    const double sinLat = std::sin(radians(latitude));
    const double cosLat = std::cos(radians(latitude));
    const double delta = satelliteLongitude - longitude;
    const double sinDelta = std::sin(radians(delta));
    const double cosDelta = std::cos(radians(delta));
    const double n = equatorialRadius / std::sqrt(1 - eccentricitySquared * sinLat * sinLat);

    // From the fix to the satellite, in Earth-centred axes turned so that the fix's meridian
    // lies in the plane of the first and third axes.
    const double x = satelliteAxisDistance * cosDelta - cosLat * (h + n);
    const double y = satelliteAxisDistance * sinDelta;
    const double z = satelliteAxisCoordinate - sinLat * (h + n * polarRatio * polarRatio);

    const double east = y;
    const double north = cosLat * z - sinLat * x;
    const double up = cosLat * x + sinLat * z;
    return degrees(std::atan2(up, std::sqrt(east * east + north * north)));
}

double satelliteLookElevation(double latitude, double longitude, double altitude) {
    const double e = satelliteGeometricElevation(latitude, longitude, altitude);
    return e + satelliteRefraction(e);
}

double satelliteMarkerAltitude(const location::Location& fix) {
    const double elevation = satelliteLookElevation(fix.coordinate().latitude,
                                                    fix.coordinate().longitude, fix.altitude());
    const double distance =
        location::Location{groundLatitude, groundLongitude}.distanceFromLocation(fix);
    return std::tan(radians(elevation)) * distance;
}
