#include "camera/ARGeoCoordinate.h"

#include "camera/ARCoordinate.h"
#include "platform/location/Location.h"
#include "platform/ui/View.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <ostream>

namespace {

using location::Coordinate2D;
using location::Location;

constexpr double pi = std::numbers::pi;

double single(double value) {
    return static_cast<float>(value);
}

// A marker as the camera screen makes them: owned by its point, looking back at it weakly.
class BackReferencingMarker : public ui::View {
public:
    static std::shared_ptr<BackReferencingMarker>
    create(const std::shared_ptr<ARGeoCoordinate>& point) {
        std::shared_ptr<BackReferencingMarker> marker{new BackReferencingMarker};
        marker->m_point = point;
        return marker;
    }
    std::shared_ptr<ARGeoCoordinate> point() const { return m_point.lock(); }

private:
    BackReferencingMarker() : ui::View{ui::makeRect(0, 0, 200, 100)} {}
    std::weak_ptr<ARGeoCoordinate> m_point;
};

TEST(ARCoordinateTest, MadeWithItsThreeNumbersInOrderAndAnEmptyTitle) {
    auto coordinate = ARCoordinate::coordinateWithRadialDistanceInclinationAzimuth(2.5, 0.25, 1.5);
    EXPECT_EQ(coordinate->radialDistance(), 2.5);
    EXPECT_EQ(coordinate->inclination(), 0.25);
    EXPECT_EQ(coordinate->azimuth(), 1.5);
    EXPECT_EQ(coordinate->title(), "");
    EXPECT_FALSE(coordinate->subtitle().has_value());
}

TEST(ARGeoCoordinateTest, NewPointHasAllNumbersZeroAndNoMarker) {
    auto point =
        ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{59.9, 10.7}, "Tryvann");
    EXPECT_EQ(point->title(), "Tryvann");
    ASSERT_TRUE(point->geoLocation().has_value());
    EXPECT_EQ(point->geoLocation()->coordinate(), (Coordinate2D{59.9, 10.7}));
    EXPECT_EQ(point->radialDistance(), 0.0);
    EXPECT_EQ(point->inclination(), 0.0);
    EXPECT_EQ(point->azimuth(), 0.0);
    EXPECT_EQ(point->distanceFromOrigin(), 0.0);
    EXPECT_EQ(point->displayView(), nullptr);
}

TEST(ARGeoCoordinateTest, PointWithoutPositionKeepsItsNumbersWhenCalibrated) {
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(std::nullopt, "nowhere");
    point->setRadialDistance(7);
    point->setInclination(0.5);
    point->setAzimuth(1.25);
    point->setDistanceFromOrigin(3);
    point->calibrateUsingOrigin(Location{Coordinate2D{60, 10}, 100});
    EXPECT_EQ(point->radialDistance(), 7);
    EXPECT_EQ(point->inclination(), 0.5);
    EXPECT_EQ(point->azimuth(), 1.25);
    EXPECT_EQ(point->distanceFromOrigin(), 3);
}

TEST(ARGeoCoordinateTest, SurfaceDistanceIsTheEllipsoidsNotTheSpheres) {
    // One degree of latitude north of the equator: 110574.389 m on WGS84, 111195 m on a sphere.
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{1, 0}, "");
    point->calibrateUsingOrigin(Location{0, 0});
    EXPECT_NEAR(point->distanceFromOrigin(), 110574.389, 0.001);
    EXPECT_EQ(point->radialDistance(), point->distanceFromOrigin());
}

struct CalibrationCase {
    const char* name;
    double observerAltitude;
    double pointAltitude; // NAN: as high as the point is far away along the surface
    Coordinate2D pointPosition;
    double inclination;
};

void PrintTo(const CalibrationCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibrationTest : public testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibrationTest, InclinationIsTheSinglePrecisionAngleAboveTheHorizontal) {
    const CalibrationCase& c = GetParam();
    const Coordinate2D observer{59.9, 10.7};
    const double surface = Location{c.pointPosition, 0}.distanceFromLocation(Location{observer, 0});
    const double pointAltitude = std::isnan(c.pointAltitude) ? surface : c.pointAltitude;
    const double observerAltitude = std::isnan(c.observerAltitude) ? surface : c.observerAltitude;
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
        Location{c.pointPosition, pointAltitude}, c.name);

    point->calibrateUsingOrigin(Location{observer, observerAltitude});

    const double dh = observerAltitude - pointAltitude;
    EXPECT_EQ(point->distanceFromOrigin(), surface);
    EXPECT_DOUBLE_EQ(point->radialDistance(), std::hypot(dh, surface));
    EXPECT_EQ(point->inclination(), c.inclination);
    EXPECT_FALSE(std::isnan(point->azimuth()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationTest,
    testing::Values(CalibrationCase{"above", 0, NAN, {59.909, 10.7}, single(pi / 4)},
                    CalibrationCase{"below", NAN, 0, {59.9045, 10.7}, -single(pi / 4)},
                    CalibrationCase{"level", 250, 250, {59.95, 10.8}, 0},
                    CalibrationCase{"straightUp", 0, 1000, {59.9, 10.7}, single(pi / 2)},
                    CalibrationCase{"straightDown", 1000, 0, {59.9, 10.7}, -single(pi / 2)},
                    // 0 / 0: a point where the observer stands is taken as level.
                    CalibrationCase{"coincident", 120, 120, {59.9, 10.7}, 0}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(ARGeoCoordinateTest, InclinationIsRoundedToSinglePrecision) {
    const Location observer{Coordinate2D{0, 0}, 0};
    const double surface = Location{0.009, 0}.distanceFromLocation(observer);
    auto point =
        ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{{0.009, 0}, surface}, "");
    point->calibrateUsingOrigin(observer);
    EXPECT_NE(point->inclination(), pi / 4);
    EXPECT_EQ(point->inclination(), single(pi / 4));
}

TEST(ARGeoCoordinateTest, PointStraightAboveLiesDueNorth) {
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{{60, 10}, 1000}, "");
    point->calibrateUsingOrigin(Location{{60, 10}, 0});
    EXPECT_EQ(point->azimuth(), 0.0);
    EXPECT_EQ(point->distanceFromOrigin(), 0.0);
    EXPECT_EQ(point->radialDistance(), 1000.0);
}

// GeographicLib's own answer, widened from the single precision the camera keeps: the initial
// bearing of the WGS84 geodesic, turned into [0, 2pi).
double geodesicAzimuth(const Coordinate2D& from, const Coordinate2D& to) {
    double metres = 0;
    double startAzimuth = 0;
    double endAzimuth = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude,
                                             to.longitude, metres, startAzimuth, endAzimuth);
    return single(std::fmod(startAzimuth + 360, 360) * pi / 180);
}

struct DirectionCase {
    Coordinate2D from;
    Coordinate2D to;
};

void PrintTo(const DirectionCase& c, std::ostream* os) {
    *os << "(" << c.from.latitude << ", " << c.from.longitude << ") to (" << c.to.latitude << ", "
        << c.to.longitude << ")";
}

class GeodesicDirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(GeodesicDirectionTest, IsTheGeodesicsInitialBearingInSinglePrecision) {
    const DirectionCase& c = GetParam();
    EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate(c.from, c.to),
              geodesicAzimuth(c.from, c.to));
}

// On the equator, at Oslo's and at northern Norway's latitudes: short and long, in every
// quarter, and one that crosses the antimeridian. A degree of longitude is half a degree of
// latitude at 60 degrees and a third at 70, so a plane rule misses most of these by degrees.
INSTANTIATE_TEST_SUITE_P(
    Latitudes, GeodesicDirectionTest,
    testing::Values(DirectionCase{{0, 0}, {1, 1}}, DirectionCase{{0, 0}, {-1, 1}},
                    DirectionCase{{0, 10}, {-0.3, 9.2}}, DirectionCase{{0, 10}, {0.05, 9.99}},
                    DirectionCase{{0, 179.9}, {0.1, -179.9}}, DirectionCase{{60, 10}, {61, 11}},
                    DirectionCase{{60, 10}, {60.1, 10.2}}, DirectionCase{{60, 10}, {59.8, 10.3}},
                    DirectionCase{{60, 10}, {59.95, 9.7}}, DirectionCase{{60, 10}, {60.2, 9.9}},
                    DirectionCase{{70, 20}, {70.1, 20.3}}, DirectionCase{{70, 20}, {69.9, 20.1}},
                    DirectionCase{{70, 20}, {69.8, 19.5}}, DirectionCase{{70, 20}, {70.05, 19.7}},
                    DirectionCase{{70, 20}, {71, 25}}));

TEST(DirectionTest, NorthAndSouthAreExactEastAndWestExactOnTheEquator) {
    for (const double latitude : {0.0, 60.0, 70.0}) {
        const Coordinate2D from{latitude, 10};
        // Off the equator, a point east or west on the same parallel lies a shade poleward of
        // a quarter turn: the geodesic to it bends back towards the equator.
        const auto angle = [&](Coordinate2D to) {
            return ARGeoCoordinate::angleFromCoordinateToCoordinate(from, to);
        };
        EXPECT_EQ(angle({latitude + 0.1, 10}), 0.0) << latitude;
        EXPECT_EQ(angle({latitude - 0.1, 10}), single(pi)) << latitude;
        if (latitude == 0.0) {
            EXPECT_EQ(angle({0, 10.1}), single(pi / 2));
            EXPECT_EQ(angle({0, 9.9}), single(3 * pi / 2));
        } else {
            EXPECT_NEAR(angle({latitude, 10.1}), pi / 2, 0.1 * pi / 180) << latitude;
            EXPECT_NEAR(angle({latitude, 9.9}), 3 * pi / 2, 0.1 * pi / 180) << latitude;
        }
    }
}

TEST(DirectionTest, LongitudeIsShorterAwayFromTheEquator) {
    // One degree north and one east at 60 degrees: about 25.8 degrees east of north, not 45.
    const double angle = ARGeoCoordinate::angleFromCoordinateToCoordinate({60, 10}, {61, 11});
    EXPECT_NEAR(angle * 180 / pi, 25.82, 0.01);
}

TEST(DirectionTest, SamePositionLiesDueNorth) {
    EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate({60, 10}, {60, 10}), 0.0f);
}

TEST(DirectionTest, JustWestOfNorthStaysBelowAFullTurn) {
    // Bearings within a float's step of 360 degrees: each comes out in [0, 2pi).
    // Observed from the prime meridian, where the smallest longitudes are finest.
    for (const double east : {-1e-7, -1e-8, -1e-9, -1e-12, -1e-15, -1e-17}) {
        const double angle = ARGeoCoordinate::angleFromCoordinateToCoordinate({60, 0}, {61, east});
        EXPECT_GE(angle, 0.0) << east;
        EXPECT_LT(angle, 2 * pi) << east;
        const double degrees = location::geodesicInitialBearing({60, 0}, {61, east});
        EXPECT_GE(degrees, 0.0) << east;
        EXPECT_LT(degrees, 360.0) << east;
    }
}

TEST(DirectionTest, OsloToTryvasshogdaIsAlmostNorthWest) {
    // The simulated device's default position and the seed row's mast.
    const Coordinate2D oslo{59.9139, 10.7522};
    const Coordinate2D tryvasshogda{59.9886, 10.6681};
    const double angle = ARGeoCoordinate::angleFromCoordinateToCoordinate(oslo, tryvasshogda);
    EXPECT_EQ(angle, geodesicAzimuth(oslo, tryvasshogda));
    EXPECT_NEAR(angle * 180 / pi, 330.58, 0.01);
}

TEST(DirectionTest, CalibrationStoresTheSameDirection) {
    const Location oslo{Coordinate2D{59.9139, 10.7522}, 20};
    for (const Coordinate2D to : {Coordinate2D{59.9886, 10.6681}, Coordinate2D{0.0, 9.0},
                                  Coordinate2D{59.9139, 10.7522}, Coordinate2D{59.5, 11.2}}) {
        auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{to, 118}, "");
        point->calibrateUsingOrigin(oslo);
        EXPECT_EQ(point->azimuth(),
                  ARGeoCoordinate::angleFromCoordinateToCoordinate(oslo.coordinate(), to))
            << to.latitude << ", " << to.longitude;
    }
}

TEST(DirectionTest, SatelliteEntryLiesTowardTheSatellitesOwnAzimuth) {
    // The topocentric azimuth of a geostationary satellite over 9 degrees east, where the
    // entry stands, seen from Oslo: 180 degrees plus atan(tan(lon - 9) / sin(lat)), on a sphere.
    const double lat = 59.9139 * pi / 180;
    const double dLon = (10.7522 - 9.0) * pi / 180;
    const double lookAzimuth = pi + std::atan(std::tan(dLon) / std::sin(lat));
    const double angle =
        ARGeoCoordinate::angleFromCoordinateToCoordinate({59.9139, 10.7522}, {0, 9});
    EXPECT_NEAR(angle, lookAzimuth, 0.05 * pi / 180);
}

TEST(ARGeoCoordinateTest, PointAndMarkerGoTogetherWhenThePointIsReleased) {
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{60, 10}, "");
    auto marker = BackReferencingMarker::create(point);
    point->setDisplayView(marker);
    EXPECT_EQ(marker->point(), point);

    std::weak_ptr<ARGeoCoordinate> pointGone = point;
    std::weak_ptr<ui::View> markerGone = marker;
    marker.reset();
    point.reset();
    EXPECT_TRUE(pointGone.expired());
    EXPECT_TRUE(markerGone.expired());
}

TEST(ARGeoCoordinateTest, MarkerHeldElsewhereLeavesThePictureWithItsPoint) {
    auto picture = ui::View::create(ui::makeRect(0, 0, 480, 320));
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{60, 10}, "");
    auto marker = BackReferencingMarker::create(point);
    point->setDisplayView(marker);
    picture->addSubview(marker);

    point.reset();
    EXPECT_EQ(marker->superview(), nullptr);
    EXPECT_TRUE(picture->subviews().empty());
    EXPECT_EQ(marker->point(), nullptr);
}

} // namespace
