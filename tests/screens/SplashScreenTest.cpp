#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/screens/ScreensTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

namespace screenstest {
namespace {

std::string localized(const std::string& key) {
    return foundation::Bundle::mainBundle().localizedString(key, "");
}

std::size_t tapRecognizersOn(const ui::View& view) {
    std::size_t count = 0;
    for (const auto& recognizer : view.gestureRecognizers()) {
        count += std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer) ? 1 : 0;
    }
    return count;
}

std::size_t alertsTagged(int tag) {
    std::size_t count = 0;
    for (const auto& alert : ui::shownAlerts()) {
        count += alert->tag() == tag ? 1 : 0;
    }
    return count;
}

ui::DeviceProfile profileNamed(const std::string& name) {
    auto profile = ui::DeviceProfile::named(name);
    EXPECT_TRUE(profile) << name;
    return profile.value_or(ui::DeviceProfile::all().front());
}

ui::DeviceProfile tabletOf(double width, double height) {
    auto profile = profileNamed("tablet");
    profile.name = "small tablet";
    profile.screenSize = {width, height};
    return profile;
}

using SplashScreenTest = ScreensTest;

TEST_F(SplashScreenTest, TheStatusLabelLiesByTheDevice) {
    struct Case {
        ui::DeviceProfile profile;
        ui::Rect frame;
        double fontSize;
    };
    const Case cases[] = {
        {profileNamed("phone-568"), ui::makeRect(84, 290, 400, 20), 17},
        {profileNamed("phone"), ui::makeRect(133.5, 345, 400, 20), 17},
        {profileNamed("tablet"), ui::makeRect(112, 344, 800, 40), 25},
        {tabletOf(667, 375), ui::makeRect(112, 344, 800, 40), 25},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.profile.name);
        m_device->setProfile(each.profile);
        launch();
        const auto label = splash()->tapLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->frame(), each.frame);
        EXPECT_EQ(label->font().pointSize(), each.fontSize);
        EXPECT_EQ(label->text(), "Loading data...");
        EXPECT_EQ(label->textColor(), ui::Color::white());
        EXPECT_EQ(label->backgroundColor(), ui::Color::clear());
        EXPECT_EQ(label->textAlignment(), ui::TextAlignment::center);
        EXPECT_EQ(label->alpha(), 0.0);
        EXPECT_EQ(label->superview(), splash()->view());
    }
}

TEST_F(SplashScreenTest, TheSplashPictureGoesByIdiomAndWidth) {
    struct Case {
        ui::DeviceProfile profile;
        const char* picture;
        ui::ImageOrientation orientation;
        double scale;
    };
    const Case cases[] = {
        {profileNamed("phone"), "iPhone6_splash_750x1334@2x.png", ui::ImageOrientation::left, 2},
        {profileNamed("phone-568"), "iPhone5_splash_640x1136@2x.png", ui::ImageOrientation::left,
         2},
        {profileNamed("phone-736"), "iPhone6_splash_2208x1242@3x.png", ui::ImageOrientation::up, 3},
        {profileNamed("phone-480"), "iPhone4_splash_640x960@2x.png", ui::ImageOrientation::left, 2},
        {profileNamed("tablet"), "iPad_splash_1024x768.png", ui::ImageOrientation::up, 1},
        {tabletOf(667, 375), "iPad_splash_1024x768.png", ui::ImageOrientation::up, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.profile.name);
        m_device->setProfile(each.profile);
        launch();
        const auto& root = splash()->view();
        ASSERT_FALSE(root->subviews().empty());
        const auto picture = std::dynamic_pointer_cast<ui::ImageView>(root->subviews().front());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame(), root->bounds());
        ASSERT_TRUE(picture->image());
        EXPECT_EQ(picture->image()->path().filename(), each.picture);
        EXPECT_EQ(picture->image()->orientation(), each.orientation);
        EXPECT_EQ(picture->image()->scale(), each.scale);
        // Every picture shown fills the screen as the device is held.
        const ui::Size shown = each.profile.idiom == ui::UserInterfaceIdiom::pad
                                   ? ui::Size{1024, 768}
                                   : each.profile.screenSize;
        EXPECT_EQ(picture->image()->size(), shown);
        EXPECT_TRUE(root->isUserInteractionEnabled());
    }
}

TEST_F(SplashScreenTest, TheLabelPulsesFromTransparentToOpaqueAndBack) {
    launch();
    const auto& layer = splash()->tapLabel()->layer();
    EXPECT_EQ(layer->presentationOpacity(), 0.0);
    m_clock.advance(0.3);
    EXPECT_NEAR(layer->presentationOpacity(), 0.5, 0.02);
    m_clock.advance(0.3);
    EXPECT_NEAR(layer->presentationOpacity(), 1.0, 1e-9);
    m_clock.advance(0.6);
    EXPECT_NEAR(layer->presentationOpacity(), 0.0, 1e-9);
    m_clock.advance(60.6);
    EXPECT_NEAR(layer->presentationOpacity(), 1.0, 1e-9);
}

TEST_F(SplashScreenTest, OnlyTheFirstTapAfterThePromptLeaves) {
    struct Case {
        const char* name;
        bool camera;
        std::vector<std::string> stackAfterTaps;
    };
    const Case cases[] = {
        {"camera view", true, {"SplashScreenViewController", "ARViewController"}},
        {"no camera view", false, {"SplashScreenViewController"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        m_device->setHasCompass(each.camera);
        launch();
        ui::clearShownAlerts();

        // Taps on the status label: its place stays clear of an alert.
        const auto label = splash()->tapLabel();
        m_window->tap(label->convertPointToView({200, 10}, nullptr));
        EXPECT_EQ(stackClasses(), std::vector<std::string>{"SplashScreenViewController"})
            << "a tap while loading does nothing";
        EXPECT_TRUE(ui::shownAlerts().empty());

        dataReady();
        EXPECT_EQ(splash()->tapLabel()->text(), localized("clickToContinue"));
        EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);
        tap(*label);
        tap(*label);
        EXPECT_EQ(stackClasses(), each.stackAfterTaps);
        EXPECT_EQ(alertsTagged(SplashScreenViewController::noticeAlertTag), each.camera ? 0u : 1u);
        EXPECT_TRUE(splash()->view()->gestureRecognizers().empty());
    }
}

TEST_F(SplashScreenTest, WithoutTheCameraViewTheNoticeLeadsToTheMap) {
    m_device->setCaptureDevices({{"Microphone", false, true}});
    launch();
    dataReady();
    tapMiddleOfScreen();

    const auto alert = m_window->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), SplashScreenViewController::noticeAlertTag);
    EXPECT_EQ(alert->title(), localized("notice"));
    EXPECT_EQ(alert->message(), localized("arDisabled"));
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_EQ(topClass(), "SplashScreenViewController");

    answer(0);
    EXPECT_EQ(stackClasses(),
              (std::vector<std::string>{"SplashScreenViewController", "MapViewController"}));
}

TEST_F(SplashScreenTest, ASecondDataReadyNoticeChangesNothing) {
    launch();
    dataReady();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post("loadingDataFinished"); // as the check of a later activation ends
    dispatch::mainQueue().drain();
    EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);

    m_device->setHasCompass(false);
    tapMiddleOfScreen();
    answer(0);
    ASSERT_EQ(topClass(), "MapViewController");
    center.post("loadingDataFinished");
    dispatch::mainQueue().drain();
    EXPECT_TRUE(splash()->view()->gestureRecognizers().empty());
    EXPECT_EQ(splash()->tapLabel()->text(), localized("clickToContinue"));
}

TEST_F(SplashScreenTest, TheDataReadyStepIgnoresANoticeOfAnotherName) {
    launch();
    dataReady();
    tapMiddleOfScreen();
    ASSERT_TRUE(splash()->view()->gestureRecognizers().empty());

    splash()->loadingDataFinished({"somethingElse"});
    dispatch::mainQueue().drain();
    EXPECT_TRUE(splash()->view()->gestureRecognizers().empty());
    splash()->loadingDataFinished({"loadingDataFinished"});
    dispatch::mainQueue().drain();
    EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);
}

TEST_F(SplashScreenTest, TheCheckEndsOnAnotherThreadAndTheViewsChangeOnlyOnTheMainThread) {
    std::atomic<int> offMainPosts{0};
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(&offMainPosts, "loadingDataFinished",
                       [&](const auto&) { offMainPosts += dispatch::isMainThread() ? 0 : 1; });
    launch();
    center.removeObserver(&offMainPosts);
    ASSERT_EQ(offMainPosts.load(), 1);
    EXPECT_EQ(splash()->tapLabel()->text(), "Loading data...");
    EXPECT_TRUE(splash()->view()->gestureRecognizers().empty());

    dataReady();
    EXPECT_EQ(splash()->tapLabel()->text(), localized("clickToContinue"));
    EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);
}

TEST_F(SplashScreenTest, DataReadyBeforeTheFirstAppearanceShowsThePromptWhenTheLabelComes) {
    m_storyboard = testStoryboard();
    auto navigation = m_storyboard->instantiateInitialViewController();
    navigation->topViewController()->view(); // loaded, not yet on screen
    waitForCheckEnd();
    dataReady();

    show(navigation);
    EXPECT_EQ(splash()->tapLabel()->text(), localized("clickToContinue"));
    EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);
    tapMiddleOfScreen();
    EXPECT_EQ(topClass(), "ARViewController");
}

TEST_F(SplashScreenTest, AnActivationRestartsThePulseAndKeepsThePrompt) {
    launch();
    dataReady();
    const auto label = splash()->tapLabel();
    m_clock.advance(0.6);
    ASSERT_NEAR(label->layer()->presentationOpacity(), 1.0, 1e-9);

    foundation::NotificationCenter::defaultCenter().post("ApplicationResumed");
    EXPECT_EQ(label->layer()->presentationOpacity(), 0.0);
    m_clock.advance(0.6);
    EXPECT_NEAR(label->layer()->presentationOpacity(), 1.0, 1e-9);
    EXPECT_EQ(label->text(), localized("clickToContinue"));
    EXPECT_EQ(tapRecognizersOn(*splash()->view()), 1u);
}

TEST_F(SplashScreenTest, OnceCoveredTheSplashScreenNoLongerHearsOfActivations) {
    launch();
    dataReady();
    tapMiddleOfScreen();
    ASSERT_EQ(topClass(), "ARViewController");
    const auto pulses = splash()->tapLabel()->layer()->animationCount();
    foundation::NotificationCenter::defaultCenter().post("ApplicationResumed");
    EXPECT_EQ(splash()->tapLabel()->layer()->animationCount(), pulses);
}

TEST_F(SplashScreenTest, BackFromTheHelpScreenThePromptShowsAtOnceAndTakesOneTap) {
    m_device->setHasCompass(false);
    launch();
    dataReady();
    tapMiddleOfScreen();
    answer(0);
    ASSERT_EQ(topClass(), "MapViewController");
    tap(*buttonsOf(*barOf(*top())).front()); // the map screen's help button
    ASSERT_EQ(topClass(), "HelpView");

    m_window->tap({32, 32}); // the help scene's button back to the start
    dispatch::mainQueue().drain();
    ASSERT_EQ(stackClasses(), std::vector<std::string>{"SplashScreenViewController"});
    const auto label = splash()->tapLabel();
    EXPECT_EQ(label->text(), localized("clickToContinue"));
    std::size_t labels = 0;
    for (const auto& subview : splash()->view()->subviews()) {
        labels += std::dynamic_pointer_cast<ui::Label>(subview) ? 1 : 0;
    }
    EXPECT_EQ(labels, 1u) << "the earlier label is gone";
    EXPECT_EQ(label->layer()->presentationOpacity(), 0.0);
    m_clock.advance(0.6);
    EXPECT_NEAR(label->layer()->presentationOpacity(), 1.0, 1e-9);

    ui::clearShownAlerts();
    tap(*label);
    tap(*label);
    EXPECT_EQ(alertsTagged(SplashScreenViewController::noticeAlertTag), 1u);
    answer(0);
    EXPECT_EQ(stackClasses(),
              (std::vector<std::string>{"SplashScreenViewController", "MapViewController"}));
}

TEST_F(SplashScreenTest, ThePositionIsAskedForAndARefusalBringsThePermissionsAlert) {
    struct Case {
        ui::LocationPermission permission;
        bool question;
        bool permissionsAlert;
    };
    const Case cases[] = {
        {ui::LocationPermission::notDetermined, true, false},
        {ui::LocationPermission::denied, false, true},
        {ui::LocationPermission::authorizedWhenInUse, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.permission));
        m_device->setPermission(each.permission);
        ui::clearShownAlerts();
        launch();

        const auto manager = splash()->locationManager();
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->delegate(), splash());
        EXPECT_EQ(manager->desiredAccuracy(), location::accuracyNearestTenMeters);

        const auto alerts = ui::shownAlerts();
        ASSERT_EQ(alerts.size(), each.question || each.permissionsAlert ? 1u : 0u);
        if (each.permissionsAlert) {
            const auto& alert = alerts.front();
            EXPECT_EQ(alert->tag(), SplashScreenViewController::permissionAlertTag);
            EXPECT_EQ(alert->title(), "Permissions alert");
            EXPECT_EQ(alert->message(),
                      "In order to have full experience, turn on location in settings.");
            EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Settings", "Later"}));
            EXPECT_EQ(alert->delegate(), splash());
        }
        if (each.question) {
            EXPECT_NE(alerts.front()->tag(), SplashScreenViewController::permissionAlertTag);
            answer(1); // allow
            EXPECT_EQ(m_device->permission(), ui::LocationPermission::authorizedWhenInUse);
            EXPECT_FALSE(m_window->visibleAlert()) << "no permissions alert follows";
        }
    }
}

} // namespace
} // namespace screenstest
