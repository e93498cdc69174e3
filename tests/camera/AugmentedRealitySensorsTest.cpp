/*
 * Checks how AugmentedRealityController turns sensor readings into a centre direction, a tilt, a
 * camera picture and marker layout. Headings, fixes and tilts set on the simulated device arrive
 * once m_clock.advance runs, while a change of orientation arrives at once. heading() and sample()
 * instead hand a reading straight to the engine, past the sensors' filters and timers. Results are
 * read from the engine, from the host that records its reports, and from a marker whose redraw
 * mark tells whether a layout pass ran. The closing tests release the engine, its host screen or
 * its delegate and check what goes with them.
 */
#include "camera/ARGeoCoordinate.h"
#include "camera/AugmentedRealityController.h"
#include "camera/MarkerView.h"
#include "camera/RollSampleQueue.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/location/Location.h"
#include "platform/ui/Clock.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/View.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using location::Location;
using ui::DeviceOrientation;

constexpr double pi = std::numbers::pi;
// Radians in one degree. x * degree and x * pi / 180 can differ in the last bit, so the exact
// checks on headings spell out the second form and this one serves where a tolerance is allowed or
// only test input is built.
constexpr double degree = 0.017453292519943295;

// What the engine tells its host, with what the engine had done by then.
class RecordingHost final : public ARDelegate {
public:
    // The centre is read during the call, so centreAtHeading shows whether the engine had already
    // recentred when it reported. It grows only while the engine can be locked and may be shorter
    // than headings, so compare the last entries instead of pairing the two by index.
    void didUpdateHeading(const location::Heading& heading) override {
        headings.push_back(heading.magneticHeading());
        if (auto strong = engine.lock()) {
            centreAtHeading.push_back(strong->centerCoordinate()->azimuth());
        }
    }
    void didUpdateLocation(const Location& location) override {
        fixes.push_back(location.coordinate());
        if (auto strong = engine.lock()) {
            // The centre location may still be unset, so it is tested before it is read; an unset
            // one is recorded as false.
            const auto& centre = strong->centerLocation();
            centreSetAtFix.push_back(centre && centre->coordinate() == location.coordinate());
        }
    }
    void didUpdateOrientation(int orientation) override { orientations.push_back(orientation); }

    // Weak, so that the fixture's m_engine stays the owner: a strong pointer here would keep the
    // engine alive after m_engine.reset() and defeat the release tests.
    std::weak_ptr<AugmentedRealityController> engine;
    std::vector<double> headings;
    std::vector<double> centreAtHeading;
    std::vector<location::Coordinate2D> fixes;
    std::vector<bool> centreSetAtFix;
    std::vector<int> orientations;
};

// An engine over a 480 x 320 view on the simulated device (held upright in landscape left,
// the position allowed), with a host that records its reports and one transmitter marker at
// the view's first subview's place.
class EngineSensorsTest : public testing::Test {
protected:
    void SetUp() override {
        // The permission and the first subview must be in place before the engine is built, since
        // it starts its sensors and adds its own views while it is being created.
        m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
        m_view->addSubview(ui::View::create(m_view->bounds()));
        m_engine = makeEngine();
    }

    std::shared_ptr<AugmentedRealityController> makeEngine() {
        auto engine = AugmentedRealityController::initWithViewParentViewControllerWithDelgate(
            m_view, {}, m_host);
        // Set only once the engine exists, so a report made during creation would find no engine
        // to lock. A test that calls this again points the shared host at the newer engine, while
        // the fixture's first engine goes on reporting to the same host.
        m_host->engine = engine;
        return engine;
    }

    // A marked point on the horizon, due north of the simulated device's position.
    std::shared_ptr<ARGeoCoordinate> addPointNorth() {
        const auto& here = m_device->position();
        // 0.01 degrees of latitude is about 1.1 km. The longitude and altitude are those of the
        // device, which gives the point an azimuth of 0 and no inclination, so a heading or tilt
        // moves its marker by a predictable amount.
        auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
            Location{{here.latitude + 0.01, here.longitude}, m_device->altitude()}, "North");
        point->calibrateUsingOrigin(Location{here, m_device->altitude()});
        point->setDisplayView(MarkerView::initWithCoordinateDelegate(point, {}));
        m_engine->addCoordinate(point);
        return point;
    }

    // Whether a layout pass has run since the last ask: it marks every shown marker.
    static bool laidOut(const ARGeoCoordinate& point) {
        const auto& marker = point.displayView();
        const bool marked = marker->needsDisplay();
        marker->clearNeedsDisplay();
        return marked;
    }

    // Skips the location manager, whose own filter of one degree would hold back the half-degree
    // steps that test the engine's threshold.
    void heading(double degrees) {
        m_engine->locationManagerDidUpdateHeading(*m_engine->locationManager(),
                                                  location::Heading{degrees});
    }

    // Skips the accelerometer's 0.75 s timer, so a test can feed exact axis values one after
    // another without moving the clock.
    void sample(double x, double y, double z) {
        m_engine->accelerometerUpdateHandler({{x, y, z}, m_clock.now()});
    }

    // Members are destroyed in reverse order, so the engine goes first, while the host, view,
    // clock and device it works with still exist. Keep m_engine last.
    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::View> m_view = ui::View::create(ui::makeRect(0, 0, 480, 320));
    std::shared_ptr<RecordingHost> m_host = std::make_shared<RecordingHost>();
    std::shared_ptr<AugmentedRealityController> m_engine;
};

TEST_F(EngineSensorsTest, StartsTheCameraBeneathEverythingInTheView) {
    const auto& session = m_engine->captureSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(session->isDeliveringVideo());
    EXPECT_EQ(session->sessionPreset(), capture::SessionPreset::high);

    const auto& preview = m_engine->previewLayer();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->session(), session);
    EXPECT_EQ(preview->frame(), m_view->bounds());
    EXPECT_EQ(preview->videoGravity(), capture::VideoGravity::resizeAspectFill);
    // Device landscape left is the capture's landscape right: the same number.
    EXPECT_EQ(preview->connection()->videoOrientation(), capture::VideoOrientation::landscapeRight);
    EXPECT_TRUE(m_view->clipsToBounds());
    // The first sublayer is the lowest one drawn, so the preview has to be at the front of the
    // list to lie beneath the rest.
    ASSERT_FALSE(m_view->layer()->sublayers().empty());
    EXPECT_EQ(m_view->layer()->sublayers().front(), preview);
}

TEST_F(EngineSensorsTest, PreviewGoesBelowTheLayersAlreadyInTheView) {
    auto view = ui::View::create(ui::makeRect(0, 0, 480, 320));
    auto drawn = ui::Layer::create();
    view->layer()->addSublayer(drawn);
    // Both the parent screen and the delegate are left null here; the engine must start without
    // either.
    auto engine =
        AugmentedRealityController::initWithViewParentViewControllerWithDelgate(view, {}, {});
    const std::vector<std::shared_ptr<ui::Layer>> expected{engine->previewLayer(), drawn};
    EXPECT_EQ(view->layer()->sublayers(), expected);
}

TEST_F(EngineSensorsTest, WithoutACameraTheCaptureRunsWithNoInput) {
    // The camera is looked up while an engine is being created, so the device list is changed
    // first and a second engine is built. The fixture's own engine already has its camera and
    // would show nothing.
    m_device->setCaptureDevices({{"Microphone", false, true}});
    auto engine = makeEngine();
    EXPECT_TRUE(engine->captureSession()->isRunning());
    EXPECT_TRUE(engine->captureSession()->inputs().empty());
    EXPECT_FALSE(engine->captureSession()->isDeliveringVideo());
}

TEST_F(EngineSensorsTest, ListensWithTheEnginesFiltersAndIntervals) {
    const auto& manager = m_engine->locationManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->headingFilter(), 1.0);
    EXPECT_EQ(manager->distanceFilter(), 2.0);
    EXPECT_EQ(manager->desiredAccuracy(), location::accuracyNearestTenMeters);
    EXPECT_EQ(manager->delegate(), m_engine);
    EXPECT_TRUE(m_engine->locationManagerShouldDisplayHeadingCalibration(*manager));

    const auto& motion = m_engine->accelerometerManager();
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->accelerometerUpdateInterval(), 0.75);
    EXPECT_TRUE(motion->isAccelerometerActive());
}

TEST_F(EngineSensorsTest, RollWarningIsALocalisedWhiteCentredLabel) {
    const auto& label = m_engine->lblWarning();
    EXPECT_EQ(label->text(), foundation::Bundle::mainBundle().localizedString("rollWarning"));
    // Rules out a label that merely shows the lookup key, which the comparison above would accept
    // if the string were absent from the bundle and the lookup gave back the key.
    EXPECT_NE(label->text(), "rollWarning");
    EXPECT_EQ(label->textColor(), ui::Color::white());
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::center);
    EXPECT_EQ(m_view->subviews().back(), label);
}

TEST_F(EngineSensorsTest, HeadingRecentresOnlyAfterADegreeWithNoWrapAtNorth) {
    struct Step {
        double heading; // degrees
        bool recentres;
    };
    // Each row is measured from the last heading that recentred, not from the row before. 12.6
    // therefore passes because it is 1.1 from 11.5, though only 0.2 from 12.4, and the rejected
    // 12.4 must leave the reference where it was.
    const Step steps[] = {
        {10.0, true},   // the first always does
        {10.5, false},  // half a degree from the last recentring
        {11.5, true},   // a degree and a half
        {12.4, false},  // 0.9 from 11.5, although 1.9 from 10.5
        {12.6, true},   //
        {359.5, true},  //
        {0.5, true},    // one degree across north, but 359 by the engine's count
        {0.5, false},   //
        {359.9, true},  //
        {359.95, false} //
    };
    auto point = addPointNorth();
    // In portrait the centre is the heading itself, so the point stays in view throughout.
    m_engine->setCameraOrientation(1);
    std::size_t reports = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.heading << " degrees");
        const double before = m_engine->centerCoordinate()->azimuth();
        heading(step.heading);
        // latestHeading follows every reading, including those too close to recentre; only
        // prevHeading and the centre wait for the threshold.
        EXPECT_EQ(m_engine->latestHeading(), step.heading * pi / 180);
        EXPECT_EQ(laidOut(*point), step.recentres);
        if (step.recentres) {
            ++reports;
            // prevHeading is a float, so the expected value is narrowed in the same way. Compared
            // as a double it would differ for most headings.
            EXPECT_EQ(m_engine->prevHeading(), static_cast<float>(step.heading * pi / 180));
            EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), step.heading * pi / 180);
        } else {
            EXPECT_EQ(m_engine->centerCoordinate()->azimuth(), before);
        }
        ASSERT_EQ(m_host->headings.size(), reports);
        if (step.recentres) {
            EXPECT_EQ(m_host->headings.back(), step.heading);
            // The host hears after the recentring.
            EXPECT_EQ(m_host->centreAtHeading.back(), m_engine->centerCoordinate()->azimuth());
        }
    }
}

TEST_F(EngineSensorsTest, CompassHeadingPointsTheCentreWhereTheCameraLooks) {
    struct Case {
        DeviceOrientation orientation;
        double cameraHeading;
    };
    const Case cases[] = {
        {DeviceOrientation::landscapeLeft, 123}, {DeviceOrientation::landscapeRight, 123},
        {DeviceOrientation::landscapeLeft, 0},   {DeviceOrientation::landscapeRight, 359},
        {DeviceOrientation::portrait, 45},       {DeviceOrientation::portraitUpsideDown, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.orientation) << " at " << c.cameraHeading);
        m_device->setOrientation(c.orientation);
        m_device->setCameraHeading(c.cameraHeading);
        m_clock.advance(0);
        const double centre = m_engine->centerCoordinate()->azimuth() / degree;
        // Shortest way round the circle: 359 against 1 gives 358, and the smaller of 358 and 2 is
        // 2. The remainder also lets a centre of 360 match 0, or -1 match 359, so the check does
        // not depend on how the engine wraps an angle after adding the offset for a landscape
        // hold.
        const double apart = std::fmod(std::fabs(centre - c.cameraHeading), 360);
        EXPECT_NEAR(std::min(apart, 360 - apart), 0, 1e-9);
    }
}

// What the arrow keys do: a press turns or tilts the simulated device by one key step. From
// headings and tilts that lie between whole degrees, every press must pass the engine's
// one-degree tests and move the markers with the compass scale.
TEST_F(EngineSensorsTest, EveryKeyStepTurnsOrTiltsTheViewAndMovesItsMarkers) {
    auto point = addPointNorth();
    const auto& marker = point->displayView();
    // The view is 480 points wide and spans 16 degrees, so one degree is 30 points across.
    // Vertically one degree is a thirtieth of the height, 320 / 30 or about 10.7 points.
    const double across = ui::SimulatedDevice::keyStep * 30;                             // points
    const double upDown = ui::SimulatedDevice::keyStep * m_view->bounds().height() / 30; // points

    for (const double start : {0.3, 17.7, 89.95, 123.45, 271.9, 359.2}) {
        m_device->setCameraHeading(start);
        m_clock.advance(0);
        for (const int direction : {1, -1}) {
            for (int press = 0; press < 120; ++press) {
                SCOPED_TRACE(testing::Message()
                             << "from " << start << ", at " << m_device->cameraHeading() << " by "
                             << direction);
                const std::size_t recentred = m_host->headings.size();
                const bool shown = marker->superview() != nullptr;
                const double x = marker->frame().midX();
                m_device->turnByKeySteps(direction);
                m_clock.advance(0);
                // Exactly one report for a press: none would mean that the step fell within a
                // threshold, and two that it was handled twice.
                ASSERT_EQ(m_host->headings.size(), recentred + 1);
                const double centre = m_engine->centerCoordinate()->azimuth() / degree;
                const double apart = std::fmod(std::fabs(centre - m_device->cameraHeading()), 360);
                EXPECT_NEAR(std::min(apart, 360 - apart), 0, 1e-9);
                // A marker that is out of view before or after the press has no position to
                // compare, so only the centre is checked then. Turning right moves the marker
                // left, hence old minus new.
                if (shown && marker->superview()) {
                    EXPECT_NEAR(x - marker->frame().midX(), direction * across, 0.01);
                }
            }
        }
    }

    // Faces north again so that the marker is on screen for the tilts, which require it to stay
    // there on each press.
    m_device->setCameraHeading(0);
    for (const double start : {-0.3, 0.7, 12.34, -45.6}) {
        m_device->setTilt(start);
        // 0.8 s is longer than the 0.75 s interval, so at least one sample falls within it. Now
        // and then two do, but the second reads the same tilt and changes nothing.
        m_clock.advance(0.8);
        for (const int direction : {1, -1}) {
            for (int press = 0; press < 30; ++press) {
                SCOPED_TRACE(testing::Message() << "from " << start << ", at " << m_device->tilt()
                                                << " by " << direction);
                const float before = m_engine->latestAngle();
                const double y = marker->frame().minY();
                m_device->tiltByKeySteps(direction);
                m_clock.advance(0.8); // the next accelerometer sample
                ASSERT_NE(m_engine->latestAngle(), before);
                ASSERT_EQ(marker->superview(), m_view);
                // Raising the camera moves the marker down, so y grows with an upward press: new
                // minus old, the reverse of the order used for turns.
                EXPECT_NEAR(marker->frame().minY() - y, direction * upDown, 0.01);
            }
        }
    }
}

TEST_F(EngineSensorsTest, EveryFixIsRecalibratedAndForwardedWithoutALayoutPass) {
    auto point = addPointNorth();
    m_clock.advance(0); // the first heading and the first fix
    ASSERT_EQ(m_host->fixes.size(), 1u);
    // Clears the mark left by the first heading, which would otherwise be mistaken for a layout
    // pass caused by a fix.
    laidOut(*point);
    const double before = point->distanceFromOrigin();

    // Steps of 3 m: each one passes the location manager's filter of 2 m, and the engine
    // adds no threshold of its own.
    for (int step = 1; step <= 5; ++step) {
        m_device->moveBy(3, 0);
        m_clock.advance(0);
        ASSERT_EQ(m_host->fixes.size(), static_cast<std::size_t>(step) + 1);
        EXPECT_EQ(m_host->fixes.back(), m_device->position());
        // The engine must have stored the new centre location before it tells the host, as a host
        // may read it back during the call.
        EXPECT_TRUE(m_host->centreSetAtFix.back());
        EXPECT_FALSE(laidOut(*point));
    }
    // Five steps of 3 m towards the point take 15 m off its distance, which shows that it was
    // recalibrated even though no layout pass ran.
    EXPECT_NEAR(point->distanceFromOrigin(), before - 15, 0.1);
}

TEST_F(EngineSensorsTest, TiltLaysOutOnlyAfterADegree) {
    auto point = addPointNorth();
    struct Step {
        double tilt; // degrees above the horizon
        bool laysOut;
    };
    // As with headings, the reference is the last tilt that laid out: 2.4 is only 0.9 from 1.5,
    // while -0.5 is 2 away. The first row passes because latestAngle starts at -1 radian and a
    // level camera reads -pi/2, some 33 degrees off.
    const Step steps[] = {{0, true}, {0.5, false}, {1.5, true}, {2.4, false}, {-0.5, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.tilt << " degrees");
        const double e = step.tilt * degree;
        sample(-std::cos(e), 0, std::sin(e)); // upright in landscape left, camera raised by e
        // Level gives atan2(-1, 0), or -90 degrees, and raising the camera by e gives e - 90.
        // viewAngle takes this value from every sample, latestAngle only from those that lay out.
        const float expected = static_cast<float>(std::atan2(-std::cos(e), std::sin(e)));
        EXPECT_EQ(m_engine->viewAngle(), expected);
        EXPECT_EQ(laidOut(*point), step.laysOut);
        if (step.laysOut) {
            EXPECT_EQ(m_engine->latestAngle(), expected);
        }
    }
}

TEST_F(EngineSensorsTest, TiltIsReadAlongTheAxisThatPointsUpAsTheDeviceIsHeld) {
    const double x = 0.3, y = -0.5, z = 0.8;
    struct Case {
        int orientation;
        float viewAngle;
    };
    // The row for orientation 0 must come straight after the one for 4, because it expects the
    // angle that row left behind.
    const Case cases[] = {
        {1, static_cast<float>(std::atan2(y, z))},  {2, static_cast<float>(std::atan2(-y, z))},
        {3, static_cast<float>(std::atan2(x, z))},  {4, static_cast<float>(std::atan2(-x, z))},
        {0, static_cast<float>(std::atan2(-x, z))}, // unknown: the last tilt stays
    };
    for (const auto& c : cases) {
        m_engine->setCameraOrientation(c.orientation);
        sample(x, y, z);
        EXPECT_EQ(m_engine->viewAngle(), c.viewAngle) << c.orientation;
    }
}

TEST_F(EngineSensorsTest, AccelerometerIsSampledEveryThreeQuartersOfASecond) {
    m_device->setTilt(10);
    m_clock.advance(0.7);
    // No sample has been taken at 0.7 s, so latestAngle still holds its starting value of -1.
    EXPECT_EQ(m_engine->latestAngle(), -1.0f);
    m_clock.advance(0.1);
    // A tilt of 10 degrees above the horizon reads as 10 - 90 = -80.
    EXPECT_NEAR(m_engine->viewAngle(), -80 * degree, 1e-6);
    EXPECT_EQ(m_engine->latestAngle(), m_engine->viewAngle());
    EXPECT_EQ(rollSampleQueue().count(), 1u);
}

TEST_F(EngineSensorsTest, RolledDeviceShowsTheWarningAtTheSixthSample) {
    m_device->setRoll(45);
    // Five intervals make 3.75 s, which a double holds exactly, so the fifth sample has been taken
    // and the sixth has not.
    m_clock.advance(5 * 0.75);
    EXPECT_EQ(m_engine->lblWarning()->alpha(), 0);
    m_clock.advance(0.75);
    EXPECT_EQ(m_engine->lblWarning()->alpha(), 1);
    EXPECT_EQ(m_engine->lblWarning()->frame(), ui::makeRect(40, 160, 400, 100));
}

TEST_F(EngineSensorsTest, UprightOrientationsTurnThePictureAndReachTheHost) {
    struct Case {
        DeviceOrientation orientation;
        int cameraOrientation;
        capture::VideoOrientation picture;
        bool reported;
    };
    // The order of the rows matters: those for a device lying flat or unknown expect the camera
    // orientation and picture left by the upright row before them.
    const Case cases[] = {
        {DeviceOrientation::landscapeRight, 4, capture::VideoOrientation::landscapeLeft, true},
        {DeviceOrientation::faceUp, 4, capture::VideoOrientation::landscapeLeft, false},
        {DeviceOrientation::portrait, 1, capture::VideoOrientation::portrait, true},
        {DeviceOrientation::faceDown, 1, capture::VideoOrientation::portrait, false},
        {DeviceOrientation::portraitUpsideDown, 2, capture::VideoOrientation::portraitUpsideDown,
         true},
        {DeviceOrientation::unknown, 2, capture::VideoOrientation::portraitUpsideDown, false},
        {DeviceOrientation::landscapeLeft, 3, capture::VideoOrientation::landscapeRight, true},
    };
    auto point = addPointNorth();
    double width = 480;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        // Gives prevHeading a real value, so that the reset to -1 below is seen to come from the
        // turn.
        heading(10);
        ASSERT_GE(m_engine->prevHeading(), 0.0f);
        laidOut(*point);
        const auto previewBefore = m_engine->previewLayer()->frame();
        const auto reportsBefore = m_host->orientations.size();
        // The platform turns the host screen, and with it the view, before the engine hears.
        width = width == 480 ? 320 : 480;
        m_view->setFrame(ui::makeRect(0, 0, width, 800 - width));

        m_device->setOrientation(c.orientation);

        // Headings in radians are never negative, so -1 lies at least one radian, about 57
        // degrees, from any of them. That is why the next heading recentres even when it equals
        // the last.
        EXPECT_EQ(m_engine->prevHeading(), -1.0f);
        EXPECT_EQ(m_engine->cameraOrientation(), c.cameraOrientation);
        EXPECT_EQ(m_engine->previewLayer()->connection()->videoOrientation(), c.picture);
        EXPECT_FALSE(laidOut(*point));
        if (c.reported) {
            ASSERT_EQ(m_host->orientations.size(), reportsBefore + 1);
            EXPECT_EQ(m_host->orientations.back(), static_cast<int>(c.orientation));
            EXPECT_EQ(m_engine->previewLayer()->frame(), m_view->bounds());
            EXPECT_EQ(m_engine->degreeRange(), width / 30);
        } else {
            EXPECT_EQ(m_host->orientations.size(), reportsBefore);
            EXPECT_EQ(m_engine->previewLayer()->frame(), previewBefore);
        }
        // The same heading as before recentres after any turn.
        const auto headingsBefore = m_host->headings.size();
        heading(10);
        EXPECT_EQ(m_host->headings.size(), headingsBefore + 1);
    }
}

TEST_F(EngineSensorsTest, DeviceLyingFlatAtTheStartLeavesTiltAndOffsetAlone) {
    m_device->setOrientation(DeviceOrientation::faceUp);
    auto engine = makeEngine();
    EXPECT_EQ(engine->cameraOrientation(), 0);
    // No picture orientation to follow yet: the preview keeps its own.
    EXPECT_EQ(engine->previewLayer()->connection()->videoOrientation(),
              capture::VideoOrientation::landscapeRight);

    // Whatever the sign of the zero, atan2 of it with -1 is pi or -pi, so an angle still at 0
    // shows that the sample left the tilt alone.
    engine->accelerometerUpdateHandler({{0, 0, -1}, 0});
    EXPECT_EQ(engine->viewAngle(), 0.0f);
    engine->locationManagerDidUpdateHeading(*engine->locationManager(), location::Heading{30});
    EXPECT_EQ(engine->centerCoordinate()->azimuth(), 30 * pi / 180); // no offset

    m_device->setOrientation(DeviceOrientation::landscapeRight);
    EXPECT_EQ(engine->cameraOrientation(), 4);
}

TEST_F(EngineSensorsTest, ReleasedEngineStopsEverySensorAndTheCamera) {
    m_clock.advance(1.5); // the engine has had a heading, a fix and samples
    // The engine and its location manager are watched through weak pointers, as they must be
    // destroyed. The motion manager, session and preview are held strongly so that their stopped
    // state can be read afterwards.
    std::weak_ptr<AugmentedRealityController> engineGone = m_engine;
    std::weak_ptr<location::LocationManager> locationGone = m_engine->locationManager();
    auto motion = m_engine->accelerometerManager();
    auto session = m_engine->captureSession();
    auto preview = m_engine->previewLayer();
    const auto warning = m_engine->lblWarning();
    const std::size_t samples = rollSampleQueue().count();
    const auto headings = m_host->headings.size();
    const auto fixes = m_host->fixes.size();
    ASSERT_GT(samples, 0u);
    ASSERT_GT(headings, 0u);
    ASSERT_GT(fixes, 0u);

    // Capture covers the release alone, so the exact comparison of the console text sees just what
    // the engine prints as it is destroyed.
    testing::internal::CaptureStderr();
    m_engine.reset();
    const std::string console = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(engineGone.expired());
    EXPECT_TRUE(locationGone.expired());
    EXPECT_EQ(console, "STOP LISTENING\n");
    EXPECT_FALSE(motion->isAccelerometerActive());
    EXPECT_FALSE(session->isRunning());
    EXPECT_TRUE(session->inputs().empty());
    EXPECT_EQ(preview->superlayer(), nullptr);
    // This list does not include the layers of subviews: it is empty here while the warning label
    // is still in the view.
    EXPECT_TRUE(m_view->layer()->sublayers().empty());
    EXPECT_EQ(warning->superview(), m_view);

    // Nothing reaches the host any more.
    m_device->setCameraHeading(90);
    m_device->setOrientation(DeviceOrientation::portrait);
    m_device->moveBy(50, 0);
    m_clock.advance(3);
    EXPECT_EQ(m_host->fixes.size(), fixes);
    EXPECT_TRUE(m_host->orientations.empty());
    EXPECT_EQ(m_host->headings.size(), headings);
    EXPECT_EQ(rollSampleQueue().count(), samples);
}

TEST_F(EngineSensorsTest, SampleQueuedWhenTheEngineGoesFindsNothing) {
    const std::size_t samples = rollSampleQueue().count();
    // The motion manager's timer fires and queues the sample; the main queue has not run.
    ui::Clock::shared().advance(0.75);
    m_engine.reset();
    dispatch::mainQueue().drain();
    EXPECT_EQ(rollSampleQueue().count(), samples);
}

TEST_F(EngineSensorsTest, EngineKeepsNeitherItsHostScreenNorItsDelegateAlive) {
    auto host = ui::ViewController::create();
    auto delegate = std::make_shared<RecordingHost>();
    auto engine = AugmentedRealityController::initWithViewParentViewControllerWithDelgate(
        m_view, host, delegate);
    delegate->engine = engine;
    // Lets the sensors report once while the delegate is alive, so the release below happens on an
    // engine already in use.
    m_clock.advance(1.5);
    EXPECT_EQ(engine->parentViewController(), host);
    EXPECT_EQ(engine->delegate(), delegate);

    std::weak_ptr<ui::ViewController> hostGone = host;
    std::weak_ptr<RecordingHost> delegateGone = delegate;
    host.reset();
    delegate.reset();
    // The test held the last strong pointers, so both objects go at the reset, while the engine
    // lives on.
    EXPECT_TRUE(hostGone.expired());
    EXPECT_TRUE(delegateGone.expired());
    EXPECT_EQ(engine->parentViewController(), nullptr);
    m_clock.advance(1.5); // reports to a delegate that has gone are dropped
}

} // namespace
