#include "camera/ARGeoCoordinate.h"
#include "camera/ARViewController.h"
#include "camera/MarkerView.h"
#include "camera/SatelliteLookAngle.h"
#include "camera/SatelliteMarkerView.h"
#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/location/Location.h"
#include "tests/camera/CameraScreenTestSupport.h"
#include "tests/data/DataTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using location::Coordinate2D;
using location::Location;

struct Row {
    std::string name;
    double latitude;
    double longitude;
    double altitude;
    std::int64_t range;
};

// The two neighbouring latitudes due north of `from` of which the first lies at most, the
// second more than `metres` away, by the given measure of distance from a latitude.
std::pair<double, double> boundaryNorth(Coordinate2D from, double metres,
                                        const std::function<double(double)>& distanceAt) {
    double within = from.latitude;
    double beyond = from.latitude + metres / 50000; // about twice as far
    while (true) {
        const double middle = within + (beyond - within) / 2;
        if (middle <= within || middle >= beyond) {
            return {within, beyond};
        }
        (distanceAt(middle) <= metres ? within : beyond) = middle;
    }
}

Location north(const Location& from, double metres) {
    return Location{{from.coordinate().latitude + metres / 111412.0, from.coordinate().longitude},
                    from.altitude()};
}

// The store launched from the seed in a scoped home, before any screen is made and gone only
// after them.
struct LaunchedStore {
    LaunchedStore() { EXPECT_TRUE(m_app.launch()); }
    datatest::LaunchedApp m_app;
};

// A camera screen on screen over a store of the test's own rows. Fixes are handed to the
// engine as its location manager would (the device has not allowed the position), and the
// compass has pointed the view due north.
class ARViewControllerQueryTest : public LaunchedStore, public cameratest::CameraScreenTest {
protected:
    void SetUp() override {
        m_camera = openCamera();
        ASSERT_TRUE(m_camera);
        m_engine = m_camera->arController();
    }
    // No step may be left for the store's teardown.
    void TearDown() override { finishQueries(); }

    static void store(const std::vector<Row>& rows) {
        datatest::executeOnStore("DELETE FROM ZTRANSMITTERS");
        auto connection = datatest::openStore();
        ASSERT_TRUE(connection);
        auto insert = connection->prepare("INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME, "
                                          "ZLATITUDE, ZLONGITUDE, ZALTITUDE, ZRANGE) VALUES (1, "
                                          "1, ?, ?, ?, ?, ?)");
        ASSERT_TRUE(insert);
        for (const auto& row : rows) {
            ASSERT_TRUE(insert->bindText(1, row.name) && insert->bindDouble(2, row.latitude) &&
                        insert->bindDouble(3, row.longitude) &&
                        insert->bindDouble(4, row.altitude) && insert->bindInt64(5, row.range));
            ASSERT_EQ(insert->step(), persistence::sqlite::StepResult::Done);
            insert->reset();
        }
    }

    void fix(const Location& at) {
        m_engine->locationManagerDidUpdateToLocationFromLocation(*m_engine->locationManager(), at,
                                                                 std::nullopt);
    }

    // Waits for every query sent so far, then runs their hand-overs.
    static void finishQueries() {
        datatest::onMyQ([] {});
        dispatch::mainQueue().drain();
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& entry : m_camera->locations()) {
            result.push_back(entry->title().value_or(""));
        }
        return result;
    }

    std::vector<std::shared_ptr<ARGeoCoordinate>> points() const {
        std::vector<std::shared_ptr<ARGeoCoordinate>> result;
        for (const auto& coordinate : m_engine->coordinates()) {
            result.push_back(std::dynamic_pointer_cast<ARGeoCoordinate>(coordinate));
        }
        return result;
    }

    // Whether a layout pass has run since the last ask: it marks the shown markers.
    bool laidOut() const {
        bool marked = false;
        for (const auto& point : points()) {
            marked = marked || point->displayView()->needsDisplay();
            point->displayView()->clearNeedsDisplay();
        }
        return marked;
    }

    // Holds "myQ" until released, so that what is sent there waits.
    class QueueHold {
    public:
        QueueHold() {
            TransmittersDatabase::transmittersDatabase()->getQueue()->async(
                [released = m_release.get_future().share()] { released.wait(); });
        }
        ~QueueHold() { release(); }
        void release() {
            if (!m_released) {
                m_released = true;
                m_release.set_value();
            }
        }

    private:
        std::promise<void> m_release;
        bool m_released{false};
    };

    const Location m_user{{60.0, 10.0}, 0};
    std::shared_ptr<ARViewController> m_camera;
    std::shared_ptr<AugmentedRealityController> m_engine;
};

TEST_F(ARViewControllerQueryTest, FirstFixStartsAQueryWhoseMarkersAreLaidOutWhenShown) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    ASSERT_NEAR(m_engine->centerCoordinate()->azimuth(), 0, 1e-6); // looking north
    fix(m_user);
    ASSERT_TRUE(m_camera->lastUpdateLocation().has_value());
    EXPECT_EQ(m_camera->lastUpdateLocation()->coordinate(), m_user.coordinate());
    EXPECT_EQ(m_camera->userLocation()->coordinate(), m_user.coordinate());
    EXPECT_TRUE(m_camera->locations().empty()); // not before the hand-over
    EXPECT_TRUE(points().empty());

    finishQueries();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Near", "Satellite"}));
    ASSERT_EQ(points().size(), 2u);
    // No sensor has moved since: the hand-over itself puts the north marker on the picture.
    const auto near = points().front()->displayView();
    EXPECT_EQ(near->superview(), m_camera->view());
    EXPECT_NEAR(near->frame().midX(), m_camera->view()->bounds().width() / 2, 0.01);
    EXPECT_TRUE(laidOut());
    EXPECT_EQ(points().back()->displayView()->superview(), nullptr); // the satellite is south
}

TEST_F(ARViewControllerQueryTest, NewQueryOnlyAfterMovingMoreThan100MetresFromTheLastOne) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    fix(m_user);
    finishQueries();

    const Coordinate2D origin = m_user.coordinate();
    // Measured as the screen measures: from the new fix to where the last query started.
    const auto [within, beyond] = boundaryNorth(origin, 100.0, [&](double latitude) {
        return Location{latitude, origin.longitude}.distanceFromLocation(m_user);
    });
    struct Step {
        const char* what;
        Location at;
        bool queries;
    };
    const Location farthest{{beyond, origin.longitude}, 0};
    const Step steps[] = {
        {"60 m on", north(m_user, 60), false},
        {"100 m on, to the last bit", Location{{within, origin.longitude}, 0}, false},
        {"a bit beyond 100 m", farthest, true},
        {"back to 60 m: 40 m from the new query", north(m_user, 60), false},
        {"20 m south: 120 m from the new query", north(m_user, -20), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = *m_camera->lastUpdateLocation();
        laidOut();
        fix(step.at);
        EXPECT_EQ(m_camera->userLocation()->coordinate(), step.at.coordinate());
        if (step.queries) {
            EXPECT_EQ(m_camera->lastUpdateLocation()->coordinate(), step.at.coordinate());
            EXPECT_FALSE(laidOut());
        } else {
            EXPECT_EQ(m_camera->lastUpdateLocation()->coordinate(), before.coordinate());
            EXPECT_TRUE(laidOut()); // the north marker is in view
        }
        finishQueries();
    }
}

TEST_F(ARViewControllerQueryTest, FixExactly100MetresFromTheLastQueryOnlyLaysOut) {
    // Near a 100 m line the geodesic distance moves in steps much coarser than a metre's last
    // bit; this pair, north-east of (0, 0), lies 100.0 m apart to the last bit.
    const Location origin{{0, 0}, 0};
    const Location exactly{{0.00063948578990697877, 0.00063520482907063083}, 0};
    ASSERT_EQ(exactly.distanceFromLocation(origin), 100.0);
    store({{"North", 0.05, 0, 0, 50}});
    fix(origin);
    finishQueries();

    struct Step {
        const char* what;
        Location at;
        bool queries;
    };
    const Step steps[] = {
        {"exactly 100.0 m", exactly, false},
        {"back where the query started", origin, false},
        {"exactly 100.0 m again", exactly, false},
        {"a few centimetres more", Location{{0.00064, 0.000636}, 0}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        laidOut();
        fix(step.at);
        EXPECT_EQ(m_camera->lastUpdateLocation()->coordinate(),
                  (step.queries ? step.at : origin).coordinate());
        EXPECT_EQ(laidOut(), !step.queries);
        if (step.queries) {
            EXPECT_GT(step.at.distanceFromLocation(origin), 100.0);
        }
    }
}

TEST_F(ARViewControllerQueryTest, SmallStepsAddUpToAQuery) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    fix(m_user);
    finishQueries();
    for (int step = 1; step <= 60; ++step) {
        const Location at = north(m_user, 2.5 * step);
        fix(at);
        const bool farEnough = at.distanceFromLocation(m_user) > 100.0;
        EXPECT_EQ(m_camera->lastUpdateLocation()->coordinate(),
                  farEnough ? at.coordinate() : m_user.coordinate())
            << step;
        if (farEnough) {
            EXPECT_LE(at.distanceFromLocation(m_user), 102.5);
            break;
        }
    }
}

TEST_F(ARViewControllerQueryTest, EntriesAreTheRowsWhoseRangeReachesTheUserThenTheSatellite) {
    const Coordinate2D user = m_user.coordinate();
    // Measured as the filter measures: from the transmitter to the fix.
    const auto [covers, misses] = boundaryNorth(user, 10000.0, [&](double latitude) {
        return Location{latitude, user.longitude}.distanceFromLocation(m_user);
    });
    store({
        {"covers just", covers, user.longitude, 265.7, 10},
        {"misses just", misses, user.longitude, 100, 10},
        {"range 0 where the user stands", user.latitude, user.longitude, 10, 0},
        {"range 0 a metre away", user.latitude + 0.00001, user.longitude, 10, 0},
        {"beyond the box, whatever its range", user.latitude + 0.2000001, user.longitude, 10,
         100000},
        {"on the box's corner", user.latitude - 0.2, user.longitude + 0.3, 10, 100},
        {"a range no metre count holds", user.latitude + 0.1, user.longitude + 0.1, 10,
         10000000000000000},
        {"a negative range", user.latitude, user.longitude, 10, -1},
    });
    const std::set<std::string> passing{"covers just", "range 0 where the user stands",
                                        "on the box's corner", "a range no metre count holds"};
    // The entries keep the order in which the store returns the rows.
    std::vector<std::string> expected;
    datatest::onMyQ([&] {
        for (const auto& name : datatest::names(
                 TransmittersDatabase::transmittersDatabase()->getTransmittersAroundLocation(
                     user))) {
            if (passing.contains(name)) {
                expected.push_back(name);
            }
        }
    });
    expected.push_back("Satellite");

    fix(m_user);
    finishQueries();
    ASSERT_EQ(titles(), expected);
    const auto& entries = m_camera->locations();
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->type(), 0);
        EXPECT_TRUE(std::dynamic_pointer_cast<MarkerView>(points()[i]->displayView()));
        if (entries[i]->title() == "covers just") {
            EXPECT_EQ(entries[i]->coordinate(), (Coordinate2D{covers, user.longitude}));
            EXPECT_EQ(entries[i]->altitude(), 265.0);
            EXPECT_EQ(entries[i]->range(), 10);
        }
    }
}

TEST_F(ARViewControllerQueryTest, SatelliteEntryStandsAtItsLookAngleWithItsLocalisedName) {
    store({{"Tryvann", 59.98, 10.67, 118, 60}});
    struct Case {
        const char* language;
        const char* label;
        Location at;
    };
    const Case cases[] = {
        {"en", "Satellite", Location{{59.91, 10.75}, 0}},
        {"nb", "Satellitt", Location{{59.95, 10.75}, 350}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        foundation::setPreferredLanguagesOverride({c.language});
        fix(c.at);
        finishQueries();
        ASSERT_EQ(titles(), (std::vector<std::string>{"Tryvann", c.label}));
        const auto& satellite = m_camera->locations().back();
        EXPECT_EQ(satellite->type(), 1);
        EXPECT_EQ(satellite->coordinate(), (Coordinate2D{0.0, 9.0}));
        EXPECT_EQ(satellite->range(), std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(satellite->altitude(), satelliteMarkerAltitude(c.at));

        const auto point = points().back();
        EXPECT_EQ(point->title(), c.label);
        EXPECT_TRUE(std::dynamic_pointer_cast<SatelliteMarkerView>(point->displayView()));
        // Seen from the fix, the point stands at the satellite's apparent elevation: the
        // entry's ground position lies a little west of the one the height was worked out for.
        const double elevation =
            satelliteLookElevation(c.at.coordinate().latitude, c.at.coordinate().longitude,
                                   c.at.altitude()) *
            std::numbers::pi / 180;
        EXPECT_NEAR(point->inclination(), elevation, 1e-4);
        EXPECT_GT(point->inclination(), 20 * std::numbers::pi / 180);
    }
}

TEST_F(ARViewControllerQueryTest, EmptyStoreGivesTheSatelliteAlone) {
    store({});
    fix(m_user);
    finishQueries();
    EXPECT_EQ(titles(), std::vector<std::string>{"Satellite"});
    ASSERT_EQ(points().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SatelliteMarkerView>(points().front()->displayView()));
}

TEST_F(ARViewControllerQueryTest, EachQueryReplacesEveryPointAndMarker) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    fix(m_user);
    finishQueries();
    m_engine->updateLocations();
    std::vector<std::weak_ptr<ARGeoCoordinate>> oldPoints;
    std::vector<std::weak_ptr<ui::View>> oldMarkers;
    for (const auto& point : points()) {
        oldPoints.push_back(point);
        oldMarkers.push_back(point->displayView());
    }
    ASSERT_EQ(oldPoints.size(), 2u);
    ASSERT_EQ(oldMarkers.front().lock()->superview(), m_camera->view());
    const std::size_t oldViews = m_camera->view()->subviews().size();

    fix(north(m_user, 150)); // the same transmitters
    finishQueries();
    ASSERT_EQ(titles(), (std::vector<std::string>{"Near", "Satellite"}));
    // Nothing holds the old points or markers, not even the screen's view.
    for (std::size_t i = 0; i < oldPoints.size(); ++i) {
        EXPECT_TRUE(oldPoints[i].expired());
        EXPECT_TRUE(oldMarkers[i].expired());
    }
    // The new markers take the old ones' place at once.
    ASSERT_EQ(points().size(), 2u);
    EXPECT_EQ(points().front()->displayView()->superview(), m_camera->view());
    EXPECT_EQ(m_camera->view()->subviews().size(), oldViews);
}

TEST_F(ARViewControllerQueryTest, QueryUsesTheFixItWasSentWithAndTheLastOneSentStays) {
    const Location oslo{{59.91, 10.75}, 0};
    const Location bergen{{60.39, 5.32}, 0};
    store({{"Tryvann", 59.98, 10.67, 118, 60}, {"Ulriken", 60.38, 5.38, 600, 60}});

    fix(oslo);
    datatest::onMyQ([] {}); // Oslo's list is made and waits for the main queue
    QueueHold hold;
    fix(bergen); // its query waits behind the hold
    dispatch::mainQueue().drain();

    EXPECT_EQ(titles(), (std::vector<std::string>{"Tryvann", "Satellite"}));
    EXPECT_EQ(m_camera->locations().back()->altitude(), satelliteMarkerAltitude(oslo));
    // The points are calibrated against the latest fix, newer than the query's.
    const Location tryvann{59.98, 10.67};
    EXPECT_EQ(points().front()->distanceFromOrigin(), bergen.distanceFromLocation(tryvann));

    hold.release();
    finishQueries();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Ulriken", "Satellite"}));
    EXPECT_EQ(m_camera->locations().back()->altitude(), satelliteMarkerAltitude(bergen));
}

TEST_F(ARViewControllerQueryTest, MarkersShowNameAndDistanceFromTheLatestFix) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    fix(m_user);
    finishQueries();
    const auto point = points().front();
    const auto marker = std::dynamic_pointer_cast<MarkerView>(point->displayView());
    ASSERT_TRUE(marker);
    const Location near{60.05, 10.0};
    EXPECT_EQ(marker->lblDistance()->text(),
              MarkerView::distanceText(m_user.distanceFromLocation(near)));
    EXPECT_EQ(marker->lblDistance()->text(), "5.57 km");
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(marker->subviews().at(1))->text(), "Near");

    const Location closer = north(m_user, 90);
    fix(closer); // within 100 m: recalibrated and laid out
    m_window->displayIfNeeded();
    EXPECT_EQ(marker->lblDistance()->text(),
              MarkerView::distanceText(closer.distanceFromLocation(near)));
    EXPECT_EQ(marker->lblDistance()->text(), "5.48 km");
}

TEST_F(ARViewControllerQueryTest, QueryOnItsWayKeepsTheScreenUntilItHasBeenShown) {
    store({{"Near", 60.05, 10.0, 120, 50}});
    std::weak_ptr<ARViewController> screenGone = m_camera;
    std::weak_ptr<AugmentedRealityController> engineGone = m_engine;
    QueueHold hold;
    fix(m_user);
    m_camera.reset();
    m_engine.reset();

    popToRoot();
    EXPECT_FALSE(screenGone.expired()); // the query step holds it

    hold.release();
    datatest::onMyQ([] {});
    EXPECT_FALSE(screenGone.expired()); // now the hand-over does
    dispatch::mainQueue().drain();
    EXPECT_TRUE(screenGone.expired());
    EXPECT_TRUE(engineGone.expired());
}

TEST_F(ARViewControllerQueryTest, QueryDoneWhileTheDeviceIsHeldStillPutsItsMarkersOnThePicture) {
    const Coordinate2D here = m_device->position();
    m_device->setPosition(here, 0);
    store({{"North", here.latitude + 0.05, here.longitude, 0, 50}});
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    m_clock.advance(1); // the first heading and tilt sample: nothing after this turns the view
    const auto bounds = m_camera->view()->bounds();
    // The north marker of each completed query, where it stands on the picture.
    const auto shownMarker = [&]() -> std::shared_ptr<ui::View> {
        const auto marker = points().front()->displayView();
        EXPECT_EQ(marker->superview(), m_camera->view());
        EXPECT_FALSE(marker->isHidden());
        EXPECT_GE(marker->frame().minX(), 0);
        EXPECT_LE(marker->frame().maxX(), bounds.width());
        EXPECT_NEAR(marker->frame().midX(), bounds.width() / 2, 0.01);
        EXPECT_NEAR(marker->frame().minY(), bounds.height() / 2, 0.5);
        EXPECT_LE(marker->frame().maxY(), bounds.height());
        return marker;
    };

    ASSERT_TRUE(dispatch::mainQueue().runUntil([&] { return !m_camera->locations().empty(); },
                                               std::chrono::seconds{10}));
    const std::weak_ptr<ui::View> first = shownMarker();

    // A walk of 150 m north: only the position changes, and the next query's markers replace
    // the first ones on the picture.
    m_device->moveBy(150, 0);
    ASSERT_TRUE(dispatch::mainQueue().runUntil(
        [&] {
            datatest::onMyQ([] {});
            return first.expired();
        },
        std::chrono::seconds{10}));
    ASSERT_EQ(titles(), (std::vector<std::string>{"North", "Satellite"}));
    shownMarker();
}

TEST_F(ARViewControllerQueryTest, SimulatedDeviceLeadsToAMarkerWhereTheCameraLooks) {
    const Coordinate2D here = m_device->position();
    m_device->setPosition(here, 0);
    const Coordinate2D eastward{here.latitude, here.longitude + 0.05};
    store({{"East", eastward.latitude, eastward.longitude, 0, 50}});
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    m_clock.advance(0);
    ASSERT_TRUE(dispatch::mainQueue().runUntil([&] { return !m_camera->locations().empty(); },
                                               std::chrono::seconds{10}));
    ASSERT_EQ(titles(), (std::vector<std::string>{"East", "Satellite"}));

    // Along the parallel, a shade north of due east: where the geodesic to it sets out.
    m_device->setCameraHeading(location::geodesicInitialBearing(here, eastward));
    m_clock.advance(1); // the heading, and a tilt sample
    const auto east = points().front()->displayView();
    ASSERT_EQ(east->superview(), m_camera->view());
    const auto bounds = m_camera->view()->bounds();
    EXPECT_NEAR(east->frame().midX(), bounds.width() / 2, 0.01);
    EXPECT_NEAR(east->frame().minY(), bounds.height() / 2, 0.5);     // on the horizon
    EXPECT_EQ(points().back()->displayView()->superview(), nullptr); // the satellite is south

    std::weak_ptr<ARViewController> screenGone = m_camera;
    m_camera.reset();
    m_engine.reset();
    popToRoot();
    EXPECT_TRUE(screenGone.expired());
    // Fixes have nowhere to go any more.
    m_device->moveBy(500, 0);
    m_clock.advance(1);
}

} // namespace
