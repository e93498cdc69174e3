#include "camera/AugmentedRealityController.h"

#include "camera/ARCoordinate.h"
#include "camera/ARGeoCoordinate.h"
#include "platform/location/Location.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"
#include "tests/support/ScopedDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using location::Coordinate2D;
using location::Location;

constexpr double pi = std::numbers::pi;
constexpr double degree = 0.017453292519943295;

// A marker of the markers' size with nothing in it: the layout needs no more of a marker.
class BlankMarker : public ui::View {
public:
    static std::shared_ptr<BlankMarker> create() {
        return std::shared_ptr<BlankMarker>{new BlankMarker};
    }

private:
    BlankMarker() : ui::View{ui::makeRect(0, 0, 200, 100)} {}
};

// A camera screen's root view of 480 x 320 points (16 degrees either side of the centre) with
// one view at the bottom, as the screen's own views lie under the markers.
class AugmentedRealityControllerTest : public testing::Test {
protected:
    void SetUp() override {
        m_view->addSubview(m_bottom);
        m_engine =
            AugmentedRealityController::initWithViewParentViewControllerWithDelgate(m_view, {}, {});
    }

    // A point at the azimuth in degrees, on the horizon, with its marker.
    std::shared_ptr<ARGeoCoordinate> pointAt(double azimuthDegrees) {
        auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{60, 10}, "");
        point->setAzimuth(azimuthDegrees * degree);
        point->setDisplayView(BlankMarker::create());
        return point;
    }

    void lookAt(double centerDegrees) {
        m_engine->centerCoordinate()->setAzimuth(centerDegrees * degree);
    }

    bool shown(const std::shared_ptr<ARGeoCoordinate>& point) const {
        return point->displayView()->superview() == m_view;
    }

    testsupport::ScopedDevice m_device;
    std::shared_ptr<ui::View> m_view = ui::View::create(ui::makeRect(0, 0, 480, 320));
    std::shared_ptr<ui::View> m_bottom = ui::View::create(ui::makeRect(0, 0, 480, 320));
    std::shared_ptr<AugmentedRealityController> m_engine;
};

TEST_F(AugmentedRealityControllerTest, NewEngineHasNoReadingsAndAnEmptyList) {
    EXPECT_EQ(m_engine->degreeRange(), 16.0);
    EXPECT_EQ(m_engine->latestHeading(), -1.0);
    EXPECT_EQ(m_engine->prevHeading(), -1.0f);
    EXPECT_EQ(m_engine->latestAngle(), -1.0f);
    EXPECT_EQ(m_engine->viewAngle(), 0.0f);
    // The device's orientation is read at once: held in landscape left.
    EXPECT_EQ(m_engine->cameraOrientation(), 3);
    EXPECT_EQ(m_engine->maximumScaleDistance(), 0.0);
    EXPECT_EQ(m_engine->minimumScaleFactor(), 1.0);
    EXPECT_FALSE(m_engine->scaleViewsBasedOnDistance());
    EXPECT_FALSE(m_engine->rotateViewsBasedOnPerspective());
    EXPECT_FALSE(m_engine->centerLocation().has_value());
    EXPECT_TRUE(m_engine->coordinates().empty());
    EXPECT_EQ(m_engine->displayView(), m_view);
    EXPECT_EQ(m_engine->getCurrentFOV(), 30);

    const auto& center = m_engine->centerCoordinate();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->radialDistance(), 1.0);
    EXPECT_EQ(center->inclination(), 0.0);
    EXPECT_EQ(center->azimuth(), 0.0);
}

TEST_F(AugmentedRealityControllerTest, EngineDoesNotKeepItsDelegateAlive) {
    struct Host : ARDelegate {
        void didUpdateHeading(const location::Heading&) override {}
        void didUpdateLocation(const location::Location&) override {}
        void didUpdateOrientation(int) override {}
    };
    auto host = std::make_shared<Host>();
    auto engine =
        AugmentedRealityController::initWithViewParentViewControllerWithDelgate(m_view, {}, host);
    EXPECT_EQ(engine->delegate(), host);
    host.reset();
    EXPECT_EQ(engine->delegate(), nullptr);
}

struct WindowCase {
    double center; // degrees
    double point;  // degrees
    bool shown;
    double x;
};

TEST_F(AugmentedRealityControllerTest, WindowWrapsAtNorth) {
    const WindowCase cases[] = {
        {359, 1, true, 300},       {1, 359, true, 180},     {10, 20, true, 540},
        {10, 10, true, 240},       {0, 15.99, true, 719.7}, {0, 16.01, false, 0},
        {0, 344.01, true, -239.7}, {0, 343.99, false, 0},   {350, 5.99, true, 719.7},
        {350, 6.01, false, 0},     {-90, 270, true, 240},   {-90, 260, true, -60},
        {-270, 90, true, 240},     {370, 5, true, 90},      {180, 350, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.center << ", point " << c.point);
        lookAt(c.center);
        auto point = pointAt(c.point);
        EXPECT_EQ(m_engine->shouldDisplayCoordinate(*point), c.shown);
        if (c.shown) {
            EXPECT_NEAR(m_engine->pointForCoordinate(*point).x, c.x, 1e-9);
        }
        // Neither test moves the stored centre.
        EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), c.center * degree);
    }
}

// The value a few units in the last place from `value`, positive steps upwards.
double stepped(double value, int steps) {
    for (; steps > 0; --steps) {
        value = std::nextafter(value, 10.0);
    }
    for (; steps < 0; ++steps) {
        value = std::nextafter(value, -10.0);
    }
    return value;
}

struct EdgeCase {
    const char* name;
    double center; // radians, near it
    double point;  // radians, near it
    int outwards;  // the way the point leaves the window
    double x;      // where the point on the edge lands
};

// A point whose angular distance from the centre is exactly the window's half-width (16
// degrees here) is in the window, on both sides and across north; the next azimuth out is not.
// Only near north can a pair lie exactly on the edge: farther round, the difference of two
// azimuths falls on a grid coarser than the half-width's last bit.
TEST_F(AugmentedRealityControllerTest, PointExactlyOnTheWindowsEdgeIsShown) {
    const double halfWidth = 16 * degree;
    const double full = 2 * std::numbers::pi;
    const EdgeCase cases[] = {
        {"right, from north", 0, halfWidth, 1, 720},
        {"left, across north", halfWidth - 0.2, full - 0.2, -1, -240},
        {"right, across north", full - 0.1, halfWidth - 0.1, 1, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto distance = [&](double center, double azimuth) {
            bool betweenNorth = false;
            return m_engine->findDeltaOfRadianCenterCoordinateAzimuthBetweenNorth(center, azimuth,
                                                                                  betweenNorth);
        };
        // A centre and an azimuth near the case's whose distance is the half-width to the
        // last bit.
        double center = c.center;
        double edge = c.point;
        bool found = distance(center, edge) == halfWidth;
        for (int i = -64; i <= 64 && !found; ++i) {
            for (int j = -64; j <= 64 && !found; ++j) {
                found = distance(stepped(c.center, i), stepped(c.point, j)) == halfWidth;
                if (found) {
                    center = stepped(c.center, i);
                    edge = stepped(c.point, j);
                }
            }
        }
        ASSERT_TRUE(found);
        const double beyond = stepped(edge, c.outwards);
        ASSERT_GT(distance(center, beyond), halfWidth);

        m_engine->centerCoordinate()->setAzimuth(center);
        auto point = pointAt(0);
        point->setAzimuth(edge);
        EXPECT_TRUE(m_engine->shouldDisplayCoordinate(*point));
        EXPECT_NEAR(m_engine->pointForCoordinate(*point).x, c.x, 1e-6);
        m_engine->addCoordinate(point);
        m_engine->updateLocations();
        EXPECT_TRUE(shown(point));

        point->setAzimuth(beyond);
        EXPECT_FALSE(m_engine->shouldDisplayCoordinate(*point));
        m_engine->updateLocations();
        EXPECT_FALSE(shown(point));
        m_engine->removeAllCoordinates();
    }
}

TEST_F(AugmentedRealityControllerTest, PointAtTheCentreIsAtTheMiddleExactly) {
    lookAt(123);
    EXPECT_EQ(m_engine->pointForCoordinate(*pointAt(123)).x, 240.0);
}

TEST_F(AugmentedRealityControllerTest, DeltaNormalisesTheCentreInPlaceAndFlagsNorth) {
    struct Case {
        double center;
        double point;
        double normalised;
        bool betweenNorth;
        double delta;
    };
    const Case cases[] = {
        {-pi / 2, 3 * pi / 2, -pi / 2 + 2 * pi, false, 0},
        {2 * pi + 0.1, 0.2, 2 * pi + 0.1 - 6.283185307179586, false, 0.1},
        {0.1, 2 * pi - 0.1, 0.1, true, 0.2},
        {-0.1, 0.1, -0.1 + 6.283185307179586, true, 0.2},
        {1.0, 2.5, 1.0, false, 1.5},
    };
    for (const auto& c : cases) {
        double center = c.center;
        bool betweenNorth = !c.betweenNorth;
        const double delta = m_engine->findDeltaOfRadianCenterCoordinateAzimuthBetweenNorth(
            center, c.point, betweenNorth);
        EXPECT_EQ(center, c.normalised) << c.center;
        EXPECT_EQ(betweenNorth, c.betweenNorth) << c.center;
        EXPECT_NEAR(delta, c.delta, 1e-12) << c.center;
    }
}

TEST_F(AugmentedRealityControllerTest, CentreFollowsHeadingLessTheOrientationsOffset) {
    struct Case {
        int orientation;
        double offset;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {2, 3.141592653589793}, {3, 4.71238898038469}, {4, 1.5707963267948966}};
    for (const auto& c : cases) {
        m_engine->setCameraOrientation(c.orientation);
        m_engine->setLatestHeading(0.5);
        m_engine->updateCenterCoordinate();
        EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), 0.5 - c.offset) << c.orientation;
    }
}

TEST_F(AugmentedRealityControllerTest, LandscapeAtHeadingNorthLooksEastOrWest) {
    auto east = pointAt(90);
    auto west = pointAt(270);
    m_engine->addCoordinate(east);
    m_engine->addCoordinate(west);
    m_engine->setLatestHeading(0);

    m_engine->setCameraOrientation(4); // landscape right
    m_engine->updateCenterCoordinate();
    EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), -pi / 2);
    EXPECT_TRUE(shown(west));
    EXPECT_FALSE(shown(east));
    EXPECT_NEAR(west->displayView()->frame().midX(), 240, 1e-9);

    m_engine->setCameraOrientation(3); // landscape left
    m_engine->updateCenterCoordinate();
    EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), -3 * pi / 2);
    EXPECT_TRUE(shown(east));
    EXPECT_FALSE(shown(west));
    EXPECT_NEAR(east->displayView()->frame().midX(), 240, 1e-9);
}

TEST_F(AugmentedRealityControllerTest, HeightFollowsTiltWithTheRoundedQuarterTurn) {
    m_engine->setViewAngle(static_cast<float>(-pi / 2));
    auto horizon = pointAt(0);
    auto higher = pointAt(0);
    higher->setInclination(3 * degree);
    // Not the middle exactly: pi/2 is taken to eight decimals, the tilt in single precision.
    EXPECT_DOUBLE_EQ(m_engine->pointForCoordinate(*horizon).y, 159.9999752443812);
    EXPECT_DOUBLE_EQ(m_engine->pointForCoordinate(*higher).y, 127.99997524438115);
}

TEST_F(AugmentedRealityControllerTest, MarkerHangsCentredBelowItsPoint) {
    m_engine->setViewAngle(static_cast<float>(-pi / 2));
    lookAt(100);
    auto point = pointAt(102);
    m_engine->addCoordinate(point);
    m_engine->updateLocations();

    const auto& marker = point->displayView();
    const ui::Point at = m_engine->pointForCoordinate(*point);
    EXPECT_NEAR(at.x, 300, 1e-9);
    EXPECT_EQ(marker->frame(), ui::makeRect(at.x - 100, at.y, 200, 100));
    EXPECT_TRUE(marker->needsDisplay());
    EXPECT_TRUE(marker->layer()->transform().isIdentity());
}

TEST_F(AugmentedRealityControllerTest, PerspectiveSwitchGivesTheLayerItsDepthTerm) {
    m_engine->setRotateViewsBasedOnPerspective(true);
    auto point = pointAt(0);
    m_engine->addCoordinate(point);
    m_engine->updateLocations();

    ui::Transform3D expected;
    expected.m34 = 0.0033333333333333335;
    EXPECT_EQ(point->displayView()->layer()->transform(), expected);
    EXPECT_EQ(point->displayView()->frame().size, (ui::Size{200, 100}));
}

TEST_F(AugmentedRealityControllerTest, ScaleSwitchShrinksFartherMarkers) {
    m_engine->setScaleViewsBasedOnDistance(true);
    m_engine->setMinimumScaleFactor(0.5);
    auto near = pointAt(0);
    auto far = pointAt(1);
    near->setRadialDistance(1000);
    far->setRadialDistance(2000);
    m_engine->addCoordinate(near);
    m_engine->addCoordinate(far);
    m_engine->updateLocations();

    EXPECT_EQ(near->displayView()->frame().size, (ui::Size{150, 75}));
    EXPECT_EQ(far->displayView()->frame().size, (ui::Size{100, 50}));
    const ui::Transform3D& t = near->displayView()->layer()->transform();
    EXPECT_EQ(t.m11, 0.75);
    EXPECT_EQ(t.m22, 0.75);
    EXPECT_EQ(t.m33, 0.75);
    EXPECT_EQ(t.m34, 0.0);
}

TEST_F(AugmentedRealityControllerTest, ScalingWithNoDistanceSeenKeepsFullSize) {
    m_engine->setScaleViewsBasedOnDistance(true);
    auto point = pointAt(0);
    m_engine->addCoordinate(point);
    m_engine->updateLocations();
    EXPECT_EQ(point->displayView()->frame().size, (ui::Size{200, 100}));
    EXPECT_TRUE(point->displayView()->layer()->transform().isIdentity());
}

TEST_F(AugmentedRealityControllerTest, MarkerIsInsertedOnceAndKeepsItsStackingPlace) {
    auto first = pointAt(0);
    auto second = pointAt(5);
    m_engine->addCoordinate(first);
    m_engine->addCoordinate(second);
    m_engine->updateLocations();

    // Each new marker goes just above the bottom view, under those inserted before it.
    const std::vector<std::shared_ptr<ui::View>> expected{
        m_bottom, second->displayView(), first->displayView(), m_engine->lblWarning()};
    EXPECT_EQ(m_view->subviews(), expected);

    for (double center : {2.0, 4.0, 6.0}) {
        lookAt(center);
        m_engine->updateLocations();
        EXPECT_EQ(m_view->subviews(), expected);
    }
}

TEST_F(AugmentedRealityControllerTest, MarkerLeavingTheWindowIsTakenOffAndComesBack) {
    auto point = pointAt(15.99);
    m_engine->addCoordinate(point);
    m_engine->updateLocations();
    EXPECT_TRUE(shown(point));

    point->setAzimuth(16.01 * degree);
    m_engine->updateLocations();
    EXPECT_EQ(point->displayView()->superview(), nullptr);

    point->setAzimuth(15.99 * degree);
    m_engine->updateLocations();
    EXPECT_TRUE(shown(point));
}

TEST_F(AugmentedRealityControllerTest, PlainPointsAreNeitherPlacedNorRecalibrated) {
    auto plain = ARCoordinate::coordinateWithRadialDistanceInclinationAzimuth(50, 0.1, 0);
    m_engine->addCoordinate(plain);
    const auto before = m_view->subviews();
    m_engine->updateLocations();
    EXPECT_EQ(m_view->subviews(), before);

    m_engine->setCenterLocation(Location{{59, 10}, 0});
    EXPECT_EQ(plain->radialDistance(), 50);
    EXPECT_EQ(plain->inclination(), 0.1);
    EXPECT_EQ(plain->azimuth(), 0);
}

TEST_F(AugmentedRealityControllerTest, NewFixRecalibratesWithoutLayingOut) {
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{{60, 10}, 0}, "");
    point->setDisplayView(BlankMarker::create());
    m_engine->addCoordinate(point);

    const Location fix{{59.99, 10}, 0};
    m_engine->setCenterLocation(fix);

    ASSERT_TRUE(m_engine->centerLocation().has_value());
    EXPECT_EQ(m_engine->centerLocation()->coordinate(), fix.coordinate());
    EXPECT_EQ(point->distanceFromOrigin(), fix.distanceFromLocation(*point->geoLocation()));
    EXPECT_EQ(point->azimuth(), 0.0);
    EXPECT_EQ(m_engine->maximumScaleDistance(), point->radialDistance());
    EXPECT_EQ(point->displayView()->superview(), nullptr);
    EXPECT_FALSE(point->displayView()->needsDisplay());
}

TEST_F(AugmentedRealityControllerTest, MaximumScaleDistanceIsNeverLowered) {
    auto far = pointAt(0);
    far->setRadialDistance(5000);
    auto near = pointAt(0);
    near->setRadialDistance(10);
    m_engine->addCoordinate(far);
    m_engine->addCoordinate(near);
    EXPECT_EQ(m_engine->maximumScaleDistance(), 5000);

    m_engine->removeAllCoordinates();
    EXPECT_EQ(m_engine->maximumScaleDistance(), 5000);

    // A recalibration that brings every point closer keeps the maximum too.
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{{60, 10}, 0}, "");
    m_engine->addCoordinate(point);
    m_engine->setCenterLocation(Location{{60.001, 10}, 0});
    EXPECT_LT(point->radialDistance(), 5000);
    EXPECT_EQ(m_engine->maximumScaleDistance(), 5000);
}

TEST_F(AugmentedRealityControllerTest, EmptyingTheListTakesEveryMarkerOff) {
    auto inView = pointAt(0);
    auto outOfView = pointAt(180);
    m_engine->addCoordinate(inView);
    m_engine->addCoordinate(outOfView);
    m_engine->updateLocations();
    ASSERT_TRUE(shown(inView));

    m_engine->removeAllCoordinates();
    EXPECT_TRUE(m_engine->coordinates().empty());
    EXPECT_EQ(inView->displayView()->superview(), nullptr);
    const std::vector<std::shared_ptr<ui::View>> remaining{m_bottom, m_engine->lblWarning()};
    EXPECT_EQ(m_view->subviews(), remaining);

    auto later = pointAt(1);
    m_engine->addCoordinate(later);
    EXPECT_FALSE(shown(later)); // not before the next pass
    m_engine->updateLocations();
    EXPECT_TRUE(shown(later));
    EXPECT_FALSE(shown(inView));
}

TEST_F(AugmentedRealityControllerTest, ListKeepsTheOrderOfAdding) {
    auto a = pointAt(1);
    auto b = pointAt(2);
    auto c = pointAt(3);
    for (const auto& point : {b, c, a}) {
        m_engine->addCoordinate(point);
    }
    const std::vector<std::shared_ptr<ARCoordinate>> expected{b, c, a};
    EXPECT_EQ(m_engine->coordinates(), expected);
}

TEST_F(AugmentedRealityControllerTest, ReleasedEngineLetsItsPointsAndMarkersGo) {
    auto point = pointAt(0);
    m_engine->addCoordinate(point);
    m_engine->updateLocations();
    std::weak_ptr<ARGeoCoordinate> pointGone = point;
    std::weak_ptr<ui::View> markerGone = point->displayView();
    point.reset();

    m_engine.reset();
    EXPECT_TRUE(pointGone.expired());
    EXPECT_TRUE(markerGone.expired());
}

} // namespace
