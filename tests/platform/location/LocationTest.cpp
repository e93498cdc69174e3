#include "platform/location/Location.h"

#include <gtest/gtest.h>

namespace {

// Published geodesics on the WGS84 ellipsoid (the GRS80 one differs from it by far less than
// a millimetre over these lines): their lengths and the bearings they set out on.
TEST(LocationTest, DistanceAndBearingMatchPublishedGeodesics) {
    struct Case {
        const char* line;
        double latitude1, longitude1, latitude2, longitude2;
        double metres;
        double tolerance;
        double initialBearing;
    };
    auto dms = [](double degrees, double minutes, double seconds) {
        const double sign = degrees < 0 ? -1 : 1;
        return sign * (std::abs(degrees) + minutes / 60 + seconds / 3600);
    };
    const Case cases[] = {
        // Vincenty's test line, as Geoscience Australia publishes it.
        {"Flinders Peak to Buninyong", dms(-37, 57, 3.72030), dms(144, 25, 29.52440),
         dms(-37, 39, 10.15610), dms(143, 55, 35.38390), 54972.271, 0.001, dms(306, 52, 5.37)},
        // GeographicLib's own examples.
        {"JFK to LHR", 40.6, -73.8, 51.6, -0.5, 5551759.400, 0.001, 51.198883},
        {"Wellington to Salamanca", -41.32, 174.81, 40.96, -5.50, 19959679.267, 0.001, 161.067670},
    };
    for (const auto& each : cases) {
        const location::Location from{{each.latitude1, each.longitude1}, 100.0};
        const location::Location to{{each.latitude2, each.longitude2}, 2000.0};
        EXPECT_NEAR(from.distanceFromLocation(to), each.metres, each.tolerance) << each.line;
        // Symmetric, and altitudes play no part.
        EXPECT_NEAR(to.distanceFromLocation(from), each.metres, each.tolerance) << each.line;
        // The length and the bearing worked out together: the length the same to the bit.
        const location::Geodesic geodesic = from.geodesicToLocation(to);
        EXPECT_EQ(geodesic.metres, from.distanceFromLocation(to)) << each.line;
        EXPECT_NEAR(geodesic.initialBearing, each.initialBearing, 1e-5) << each.line;
        EXPECT_EQ(geodesic.initialBearing,
                  location::geodesicInitialBearing(from.coordinate(), to.coordinate()))
            << each.line;
    }
    const location::Location here{59.9139, 10.7522};
    EXPECT_EQ(here.distanceFromLocation(here), 0.0);
    const location::Geodesic still = here.geodesicToLocation(here);
    EXPECT_EQ(still.metres, 0.0);
    EXPECT_EQ(still.initialBearing, 0.0);
}

} // namespace
