#include "camera/ARViewController.h"

#include "camera/ARGeoCoordinate.h"
#include "camera/CameraScreens.h"
#include "camera/MarkerView.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "tests/camera/CameraScreenTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using cameratest::CameraScreenTest;

std::string text(const std::string& key) {
    return foundation::Bundle::mainBundle().localizedString(key);
}

TEST(CameraScreensTest, TheAppsStoryboardMakesTheCameraScreen) {
    testsupport::FakeClock clock;
    registerCameraScreenClasses();
    auto storyboard = ui::Storyboard::storyboardWithName("Main");
    ASSERT_TRUE(storyboard);
    auto screen = std::dynamic_pointer_cast<ARViewController>(
        storyboard->instantiateViewControllerWithIdentifier("camera"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "ARViewController");
    EXPECT_TRUE(screen->isKindOfClass("ARViewController"));
    EXPECT_TRUE(screen->isKindOfClass("ZQViewController"));
    EXPECT_FALSE(screen->isKindOfClass("MapViewController"));
}

using ARViewControllerTest = CameraScreenTest;

TEST_F(ARViewControllerTest, FirstAppearanceMakesTheEngineOverTheScreensOwnView) {
    auto camera = openCamera();
    ASSERT_TRUE(camera);
    const auto& engine = camera->arController();
    ASSERT_TRUE(engine);
    EXPECT_EQ(camera->viewType(), ViewTypeCamera);
    EXPECT_EQ(engine->displayView(), camera->view());
    EXPECT_EQ(engine->parentViewController(), camera);
    EXPECT_EQ(engine->delegate(), camera);
    EXPECT_FALSE(engine->scaleViewsBasedOnDistance());
    EXPECT_TRUE(engine->rotateViewsBasedOnPerspective());
    EXPECT_TRUE(engine->debugMode());
    EXPECT_TRUE(engine->captureSession()->isRunning());
    EXPECT_EQ(engine->degreeRange(), camera->view()->frame().width() / 30);
    EXPECT_TRUE(camera->locations().empty());
    EXPECT_FALSE(camera->userLocation().has_value());
    // The bar of screen buttons lies over the engine's roll warning.
    const auto& subviews = camera->view()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews.front(), engine->lblWarning());
}

TEST_F(ARViewControllerTest, CoveredScreenKeepsItsEngineRunningAndTheReturnLaysOutAgain) {
    auto camera = openCamera();
    auto engine = camera->arController();
    auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
        location::Location{{m_device->position().latitude + 0.01, m_device->position().longitude},
                           0},
        "North");
    point->setDisplayView(MarkerView::initWithCoordinateDelegate(point, camera));
    engine->addCoordinate(point);

    coverWithHelp();
    ASSERT_EQ(top()->className(), "HelpView");
    engine->setScaleViewsBasedOnDistance(true);
    engine->setRotateViewsBasedOnPerspective(false);
    engine->setDebugMode(false);

    // The sensors go on under the help screen.
    m_device->setCameraHeading(40);
    m_device->setTilt(5);
    m_clock.advance(1);
    EXPECT_DOUBLE_EQ(engine->latestHeading(),
                     m_device->magneticHeading() * 3.141592653589793 / 180);
    EXPECT_NEAR(engine->viewAngle(), -85 * 0.017453292519943295, 1e-6);
    EXPECT_TRUE(engine->captureSession()->isRunning());

    m_device->setCameraHeading(0);
    m_clock.advance(1);
    point->displayView()->clearNeedsDisplay();
    returnToCamera();
    EXPECT_EQ(camera->arController(), engine);
    EXPECT_FALSE(engine->scaleViewsBasedOnDistance());
    EXPECT_TRUE(engine->rotateViewsBasedOnPerspective());
    EXPECT_TRUE(engine->debugMode());
    EXPECT_TRUE(point->displayView()->needsDisplay()); // laid out at the return
}

TEST_F(ARViewControllerTest, DescriptionShowsOnceForEachNewCameraScreen) {
    openCamera();
    EXPECT_EQ(noticeMessages(), std::vector<std::string>{text("arDescription")});
    EXPECT_NE(text("arDescription"), "arDescription");

    coverWithHelp();
    returnToCamera();
    EXPECT_EQ(noticeMessages().size(), 1u);

    popToRoot();
    openCamera();
    EXPECT_EQ(noticeMessages(),
              (std::vector<std::string>{text("arDescription"), text("arDescription")}));
}

TEST_F(ARViewControllerTest, GpsNoticeShowsWhenServicesWentOffSinceTheLastCheck) {
    enum Step { open, cover, back, pop, off, on };
    struct Case {
        const char* story;
        std::vector<Step> steps;
        int notices;
    };
    const Case cases[] = {
        {"off at the first appearance of the process", {off, open}, 0},
        {"on, then off at the next appearance", {open, cover, off, back}, 1},
        {"still off at the appearance after a notice", {open, cover, off, back, cover, back}, 1},
        {"on again, then off again",
         {open, cover, off, back, cover, on, back, cover, off, back},
         2},
        {"off while on screen: the disappearance saw it", {open, off, cover, back}, 0},
        {"off before a new camera screen", {open, pop, off, open}, 1},
        {"on at every check", {open, cover, back, pop, open}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        ARViewController::setLocationServicesWereEnabled(false);
        m_device->setLocationServicesEnabled(true);
        popToRoot();
        ui::clearShownAlerts();
        for (Step step : c.steps) {
            switch (step) {
            case open:
                openCamera();
                break;
            case cover:
                coverWithHelp();
                break;
            case back:
                returnToCamera();
                break;
            case pop:
                popToRoot();
                break;
            case off:
                m_device->setLocationServicesEnabled(false);
                break;
            case on:
                m_device->setLocationServicesEnabled(true);
                break;
            }
        }
        int notices = 0;
        for (const auto& message : noticeMessages()) {
            notices += message == text("gpsDisabled") ? 1 : 0;
        }
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(ARViewControllerTest, RollWarningStaysAboveEveryMarkerInEveryOrientationItShowsIn) {
    const ui::DeviceOrientation orientations[] = {
        ui::DeviceOrientation::landscapeLeft, ui::DeviceOrientation::landscapeRight,
        ui::DeviceOrientation::portrait,      ui::DeviceOrientation::portraitUpsideDown,
        ui::DeviceOrientation::faceUp,        ui::DeviceOrientation::faceDown,
    };
    for (const auto orientation : orientations) {
        SCOPED_TRACE(static_cast<int>(orientation));
        popToRoot();
        m_device->setOrientation(orientation);
        m_device->setRoll(40);
        auto camera = openCamera();
        auto engine = camera->arController();
        // Markers all around, so that some are in sight whichever way the device is held.
        std::vector<std::shared_ptr<ui::View>> markers;
        for (int k = 0; k < 24; ++k) {
            const double bearing = k * 15 * 0.017453292519943295;
            const location::Location here{m_device->position(), m_device->altitude()};
            auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
                location::Location{{here.coordinate().latitude + 0.01 * std::cos(bearing),
                                    here.coordinate().longitude + 0.02 * std::sin(bearing)},
                                   0},
                "Mast " + std::to_string(k));
            point->calibrateUsingOrigin(here);
            auto marker = MarkerView::initWithCoordinateDelegate(point, camera);
            point->setDisplayView(marker);
            markers.push_back(marker);
            engine->addCoordinate(point);
        }
        // Six samples decide; a turn lays the markers out.
        m_clock.advance(6 * 0.75);
        m_device->setCameraHeading(m_device->cameraHeading() + 3);
        m_clock.advance(0.75);
        ASSERT_EQ(engine->lblWarning()->alpha(), 1);

        const auto& subviews = camera->view()->subviews();
        const auto warning = std::find(subviews.begin(), subviews.end(), engine->lblWarning());
        ASSERT_NE(warning, subviews.end());
        int shown = 0;
        for (const auto& marker : markers) {
            const auto place = std::find(subviews.begin(), subviews.end(), marker);
            if (place != subviews.end()) {
                ++shown;
                EXPECT_LT(place, warning) << "a marker lies over the warning";
            }
        }
        EXPECT_GT(shown, 0);
    }
}

TEST_F(ARViewControllerTest, PoppedCameraScreenTakesItsEngineAndSensorsWithIt) {
    auto camera = openCamera();
    m_clock.advance(1.5); // headings and samples have reached the engine
    std::weak_ptr<ARViewController> screenGone = camera;
    std::weak_ptr<AugmentedRealityController> engineGone = camera->arController();
    std::weak_ptr<location::LocationManager> locationGone =
        camera->arController()->locationManager();
    auto motion = camera->arController()->accelerometerManager();
    auto session = camera->arController()->captureSession();
    camera.reset();

    testing::internal::CaptureStderr();
    popToRoot();
    const std::string console = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(screenGone.expired());
    EXPECT_TRUE(engineGone.expired());
    EXPECT_TRUE(locationGone.expired());
    EXPECT_FALSE(motion->isAccelerometerActive());
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(console, "STOP LISTENING\n");

    // Nothing is left to call back.
    m_device->setCameraHeading(120);
    m_device->setOrientation(ui::DeviceOrientation::landscapeRight);
    m_clock.advance(1.5);
}

} // namespace
