#include "camera/SatelliteLookAngle.h"

#include "camera/ARGeoCoordinate.h"
#include "platform/location/Location.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using location::Coordinate2D;
using location::Location;

struct LookCase {
    double latitude;
    double longitude;
    double altitude;
    double geometric;  // to one decimal
    double refraction; // to two decimals
    double apparent;   // to one decimal
};

TEST(SatelliteLookAngleTest, ElevationsFromAcrossTheFootprint) {
    const LookCase cases[] = {
        {59.91, 10.75, 0, 22.0, 0.04, 22.1}, {50.26, 19.02, 265, 31.6, 0.03, 31.6},
        {-33.9, 18.4, 0, 49.4, 0.01, 49.4},  {78.22, 15.65, 0, 3.0, 0.23, 3.2},
        {85.0, 9.0, 0, -3.7, 0.25, -3.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
        const double e = satelliteGeometricElevation(c.latitude, c.longitude, c.altitude);
        const double r = satelliteRefraction(e);
        EXPECT_NEAR(e, c.geometric, 0.05);
        EXPECT_NEAR(r, c.refraction, 0.005);
        EXPECT_NEAR(satelliteLookElevation(c.latitude, c.longitude, c.altitude), c.apparent, 0.05);
        EXPECT_EQ(satelliteLookElevation(c.latitude, c.longitude, c.altitude), e + r);
    }
}

TEST(SatelliteLookAngleTest, AltitudeCountsInKilometres) {
    const double drop = satelliteGeometricElevation(59.91, 10.75, 0) -
                        satelliteGeometricElevation(59.91, 10.75, 1000);
    EXPECT_NEAR(drop, 0.00135, 0.0001);
}

TEST(SatelliteLookAngleTest, PolynomialRefractionAtAndBelowTheBoundary) {
    EXPECT_EQ(satelliteRefraction(-0.589), 0.58804392);
    // At 10.2 degrees exactly the polynomial, not 0.01617 cot(10.2) = 0.0898691.
    EXPECT_NEAR(satelliteRefraction(10.2), 0.08986333566958193, 1e-12);
    EXPECT_NEAR(satelliteRefraction(10.2000001), 0.0898690807167919, 1e-12);
}

TEST(SatelliteLookAngleTest, RefractionIsNeverNegative) {
    for (double e = -90; e <= 90; e += 0.25) {
        EXPECT_GE(satelliteRefraction(e), 0.0) << e;
    }
}

TEST(SatelliteLookAngleTest, SatelliteBelowTheHorizonGivesANegativeHeight) {
    const Location fix{{85.0, 9.0}, 0};
    EXPECT_LT(satelliteLookElevation(85.0, 9.0, 0), 0);
    EXPECT_LT(satelliteMarkerAltitude(fix), 0);
}

TEST(SatelliteLookAngleTest, HeightAtTheGroundPointIsZero) {
    EXPECT_EQ(satelliteMarkerAltitude(Location{{0.0, 9.03214072052452}, 0}), 0.0);
}

TEST(SatelliteLookAngleTest, HeightIsSeenAtTheApparentElevation) {
    const Location oslo{{59.91, 10.75}, 0};
    const double height = satelliteMarkerAltitude(oslo);
    const Location ground{0.0, 9.03214072052452};
    EXPECT_NEAR(height / ground.distanceFromLocation(oslo),
                std::tan(22.055 * 3.141592653589793 / 180), 1e-4);

    // The satellite's entry stands at (0, 9): seen from the fix, its marker is where the
    // satellite is, within the small shift of its ground position.
    auto satellite = ARGeoCoordinate::coordinateWithLocationLocationTitle(
        Location{Coordinate2D{0.0, 9.0}, height}, "satellite");
    satellite->calibrateUsingOrigin(oslo);
    EXPECT_NEAR(satellite->inclination() * 57.29577951308232,
                satelliteLookElevation(59.91, 10.75, 0), 0.01);
}

TEST(SatelliteLookAngleTest, AltitudeChangesTheHeightOnlyThroughTheElevation) {
    const Location low{{59.91, 10.75}, 0};
    const Location high{{59.91, 10.75}, 2000};
    const double ratio = satelliteMarkerAltitude(high) / satelliteMarkerAltitude(low);
    const double radians = 3.141592653589793 / 180;
    EXPECT_DOUBLE_EQ(ratio, std::tan(satelliteLookElevation(59.91, 10.75, 2000) * radians) /
                                std::tan(satelliteLookElevation(59.91, 10.75, 0) * radians));
}

} // namespace
