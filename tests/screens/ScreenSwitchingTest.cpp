#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

namespace screenstest {
namespace {

using Strings = std::vector<std::string>;

class ScreenSwitchingTest : public ScreensTest {
protected:
    // The bar button of the top screen: 0 help, then camera (when offered), then map.
    void tapBarButton(std::size_t index) {
        const auto buttons = buttonsOf(*barOf(*top()));
        ASSERT_LT(index, buttons.size());
        tap(*buttons[index]);
    }
    void tapHelp() { tapBarButton(0); }
    void tapCamera() { tapBarButton(1); }
    void tapMap() { tapBarButton(buttonsOf(*barOf(*top())).size() - 1); }

    void leaveSplash() {
        dataReady();
        tapMiddleOfScreen();
    }
};

TEST_F(ScreenSwitchingTest, StackSplashMapCameraGoesBackToTheMapInsteadOfMakingASecond) {
    launch();
    splash()->performSegueWithIdentifier("mainMenuToMapSegue");
    const auto map = top();
    tapCamera();
    ASSERT_EQ(stackClasses(),
              (Strings{"SplashScreenViewController", "MapViewController", "ARViewController"}));
    std::weak_ptr<ui::ViewController> camera = top();

    tapMap();
    EXPECT_EQ(stackClasses(), (Strings{"SplashScreenViewController", "MapViewController"}));
    EXPECT_EQ(top(), map);
    EXPECT_TRUE(camera.expired());
}

TEST_F(ScreenSwitchingTest, StackSplashCameraHelpPushesTheMapThenPopsBackToTheCamera) {
    launch();
    leaveSplash();
    const auto camera = top();
    tapHelp();
    ASSERT_EQ(stackClasses(),
              (Strings{"SplashScreenViewController", "ARViewController", "HelpView"}));
    std::weak_ptr<ui::ViewController> help = top();

    tapMap();
    ASSERT_EQ(stackClasses(), (Strings{"SplashScreenViewController", "ARViewController", "HelpView",
                                       "MapViewController"}));
    std::weak_ptr<ui::ViewController> map = top();

    tapCamera();
    EXPECT_EQ(stackClasses(), (Strings{"SplashScreenViewController", "ARViewController"}));
    EXPECT_EQ(top(), camera);
    EXPECT_TRUE(help.expired());
    EXPECT_TRUE(map.expired());
}

TEST_F(ScreenSwitchingTest, AReturnByAPopBuildsANewBarThatAsksTheDeviceAgain) {
    launch();
    leaveSplash();
    const auto camera = top();
    const auto firstBar = barOf(*camera);
    EXPECT_EQ(buttonsOf(*firstBar).size(), 3u);
    tapMap();
    ASSERT_EQ(topClass(), "MapViewController");

    m_device->setHasCompass(false);
    tapCamera(); // the map's bar was built while the compass was there
    ASSERT_EQ(top(), camera);
    const auto bar = barOf(*camera);
    EXPECT_NE(bar, firstBar);
    EXPECT_FALSE(firstBar->superview()) << "the earlier bar is gone";
    const auto buttons = buttonsOf(*bar);
    ASSERT_EQ(buttons.size(), 2u);
    const int unit = static_cast<int>(camera->view()->frame().height() * 0.25);
    EXPECT_EQ(buttons[0]->frame().minY(), unit);
    EXPECT_EQ(buttons[1]->frame().minY(), 3 * unit);
}

TEST_F(ScreenSwitchingTest, FindPreviousViewOfClassTakesTheFirstOfThatKindFromTheRoot) {
    launch();
    leaveSplash();
    tapHelp();
    auto help = std::dynamic_pointer_cast<ZQViewController>(top());
    ASSERT_TRUE(help);
    const auto& stack = m_navigation->viewControllers();
    EXPECT_EQ(help->findPreviousViewOfClass("ARViewController"), stack[1]);
    EXPECT_EQ(help->findPreviousViewOfClass("HelpView"), stack[2]);
    EXPECT_EQ(help->findPreviousViewOfClass("ZQViewController"), stack[1]) << "a base class";
    EXPECT_EQ(help->findPreviousViewOfClass("MapViewController"), nullptr);
    EXPECT_EQ(help->findPreviousViewOfClass("SplashScreenViewController"), nullptr)
        << "not a screen the bar switches to";

    auto loose = m_storyboard->instantiateViewControllerWithIdentifier("help");
    EXPECT_EQ(
        std::dynamic_pointer_cast<ZQViewController>(loose)->findPreviousViewOfClass("HelpView"),
        nullptr)
        << "on no stack";
}

// Pictures and actions of the bar by viewType: each screen's own button shows its down picture
// in both states and sends nothing; the others show their up picture and take their segue.
TEST_F(ScreenSwitchingTest, TheBarsPicturesAndActionsGoByViewType) {
    struct Button {
        const char* normal;
        const char* segue; // empty: sends nothing
    };
    struct Case {
        long viewType;
        Button help;
        Button camera;
        Button map;
    };
    const Case cases[] = {
        {ViewTypeHelp,
         {"icon_help_down.png", ""},
         {"icon_ar_up.png", "helpToAr"},
         {"icon_map_up.png", "helpToMap"}},
        {ViewTypeCamera,
         {"icon_help_up.png", "arToHelp"},
         {"icon_ar_down.png", ""},
         {"icon_map_up.png", "arToMap"}},
        {ViewTypeMap,
         {"icon_help_up.png", "mapToHelp"},
         {"icon_ar_up.png", "mapToAr"},
         {"icon_map_down.png", ""}},
        {3,
         {"icon_help_up.png", "mapToHelp"},
         {"icon_ar_up.png", "mapToAr"},
         {"icon_map_down.png", ""}},
        {-1,
         {"icon_help_up.png", "mapToHelp"},
         {"icon_ar_up.png", "mapToAr"},
         {"icon_map_down.png", ""}},
    };
    const char* downPictures[] = {"icon_help_down.png", "icon_ar_down.png", "icon_map_down.png"};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.viewType);
        m_storyboard = testStoryboard();
        auto probe = std::dynamic_pointer_cast<ZQViewController>(
            m_storyboard->instantiateViewControllerWithIdentifier("probe"));
        ASSERT_TRUE(probe);
        probe->setViewType(each.viewType);
        show(ui::NavigationController::create(probe));

        const Button* expected[] = {&each.help, &each.camera, &each.map};
        for (std::size_t index = 0; index < 3; ++index) {
            SCOPED_TRACE(downPictures[index]);
            const auto buttons = buttonsOf(*barOf(*probe));
            ASSERT_EQ(buttons.size(), 3u);
            const auto& button = *buttons[index];
            EXPECT_EQ(pictureOf(button, ui::ControlState::normal), expected[index]->normal);
            EXPECT_EQ(pictureOf(button, ui::ControlState::highlighted), downPictures[index]);

            tap(button);
            const std::string segue = expected[index]->segue;
            if (segue.empty()) {
                EXPECT_EQ(top(), probe);
            } else {
                EXPECT_EQ(top()->sceneName(), segue);
                m_navigation->popToRootViewControllerAnimated(false);
            }
        }
    }
}

TEST_F(ScreenSwitchingTest, WithoutTheCameraViewNoScreenOffersTheCamera) {
    m_device->setCaptureDevices({});
    launch();
    leaveSplash();
    answer(0);
    ASSERT_EQ(topClass(), "MapViewController");
    EXPECT_EQ(buttonsOf(*barOf(*top())).size(), 2u);
    tapHelp();
    ASSERT_EQ(topClass(), "HelpView");
    const auto buttons = buttonsOf(*barOf(*top()));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(pictureOf(*buttons[0], ui::ControlState::normal), "icon_help_down.png");
    EXPECT_EQ(pictureOf(*buttons[1], ui::ControlState::normal), "icon_map_up.png");
}

TEST_F(ScreenSwitchingTest, TheScreensTurnWithTheDeviceOnlyBetweenTheLandscapes) {
    launch();
    leaveSplash();
    ASSERT_TRUE(std::dynamic_pointer_cast<ZQViewController>(top()));
    EXPECT_TRUE(top()->shouldAutorotate());
    EXPECT_EQ(top()->supportedInterfaceOrientations(), 24u);

    struct Case {
        ui::DeviceOrientation device;
        ui::InterfaceOrientation shown;
    };
    const Case cases[] = {
        {ui::DeviceOrientation::landscapeRight, ui::InterfaceOrientation::landscapeLeft},
        {ui::DeviceOrientation::portrait, ui::InterfaceOrientation::landscapeLeft},
        {ui::DeviceOrientation::portraitUpsideDown, ui::InterfaceOrientation::landscapeLeft},
        {ui::DeviceOrientation::landscapeLeft, ui::InterfaceOrientation::landscapeRight},
        {ui::DeviceOrientation::faceUp, ui::InterfaceOrientation::landscapeRight},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.device));
        m_device->setOrientation(each.device);
        dispatch::mainQueue().drain();
        EXPECT_EQ(m_window->interfaceOrientation(), each.shown);
    }
}

} // namespace
} // namespace screenstest
