#include "camera/ARGeoCoordinate.h"

#include "camera/ARCoordinate.h"
#include "platform/location/Location.h"
#include "platform/ui/View.h"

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

TEST(ARGeoCoordinateTest, CalibrationStoresTheSinglePrecisionDirection) {
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{65.56, 19.1536}, "");
    point->calibrateUsingOrigin(Location{65.5292, 19.2156});
    EXPECT_EQ(point->azimuth(), 5.173452377319336);
}

struct DirectionCase {
    Coordinate2D from;
    Coordinate2D to;
    double angle;
};

TEST(ARGeoCoordinateTest, EightDirectionsFromTheOrigin) {
    const DirectionCase cases[] = {
        {{0, 0}, {1, 0}, 0},
        {{0, 0}, {0, 1}, single(pi / 2)},
        {{0, 0}, {-1, 0}, single(pi)},
        {{0, 0}, {0, -1}, single(3 * pi / 2)},
        {{0, 0}, {1, 1}, single(pi / 4)},
        {{0, 0}, {-1, 1}, single(3 * pi / 4)},
        {{0, 0}, {-1, -1}, single(5 * pi / 4)},
        {{0, 0}, {1, -1}, single(7 * pi / 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate(c.from, c.to), c.angle)
            << c.to.latitude << ", " << c.to.longitude;
    }
}

TEST(ARGeoCoordinateTest, DirectionIsWorkedOutInSinglePrecision) {
    // Each case differs from the same formula in double precision rounded at the end; the
    // second has its half turn added in double, where adding it in single would differ too.
    const DirectionCase cases[] = {
        {{65.5292, 19.2156}, {65.56, 19.1536}, 5.173452377319336},
        {{63.4382, 9.4965}, {63.556, 9.6159}, 0.7921434640884399},
        {{58.97, 5.73}, {59.1, 5.6}, 5.497786998748779},
        {{59.91, 10.75}, {59.87, 10.61}, 4.434089183807373},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate(c.from, c.to), c.angle)
            << c.to.latitude << ", " << c.to.longitude;
    }
}

TEST(ARGeoCoordinateTest, LongitudeDegreesCountAsMuchAsLatitudeDegrees) {
    EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate({60, 10}, {61, 11}), single(pi / 4));
}

TEST(ARGeoCoordinateTest, SamePositionLiesDueNorth) {
    EXPECT_EQ(ARGeoCoordinate::angleFromCoordinateToCoordinate({60, 10}, {60, 10}), 0.0f);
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
