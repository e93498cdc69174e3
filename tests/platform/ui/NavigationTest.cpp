#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::NavigationController;
using ui::ViewController;

std::vector<std::string> g_events;

// Writes each step of its life, with its name, into g_events.
class Screen : public ViewController {
public:
    static std::shared_ptr<Screen> create(std::string name) {
        return std::shared_ptr<Screen>{new Screen{std::move(name)}};
    }
    void viewDidLoad() override { g_events.push_back(m_name + ".didLoad"); }
    void viewWillAppear(bool) override { g_events.push_back(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { g_events.push_back(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { g_events.push_back(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { g_events.push_back(m_name + ".didDisappear"); }

protected:
    explicit Screen(std::string name) : m_name{std::move(name)} {}

private:
    std::string m_name;
};

class NavigationTest : public testing::Test {
protected:
    void SetUp() override { g_events.clear(); }

    // A window showing a stack with the root screen on it.
    std::shared_ptr<NavigationController> show(std::shared_ptr<ViewController> root) {
        return showStack(NavigationController::create(std::move(root)));
    }
    std::shared_ptr<NavigationController>
    showStack(std::shared_ptr<NavigationController> navigation) {
        m_window->setRootViewController(navigation);
        m_window->makeKeyAndVisible();
        return navigation;
    }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(ui::makeRect(0, 0, 667, 375))};
};

TEST_F(NavigationTest, ShowingTheWindowLoadsAndShowsTheRootOnce) {
    auto navigation = show(Screen::create("root"));
    m_window->makeKeyAndVisible();
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"root.didLoad", "root.willAppear", "root.didAppear"}));
    // The top screen's view fills the stack's view, which fills the window.
    EXPECT_EQ(navigation->topViewController()->view()->frame(), m_window->bounds());
    EXPECT_EQ(navigation->topViewController()->view()->superview(), navigation->view());
}

TEST_F(NavigationTest, PushLoadsTheNewScreenThenSwapsAppearanceInOrder) {
    auto navigation = show(Screen::create("root"));
    g_events.clear();
    navigation->pushViewController(Screen::create("second"), true);
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"second.didLoad", "root.willDisappear", "second.willAppear",
                                        "root.didDisappear", "second.didAppear"}));
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->navigationController(), navigation);
    EXPECT_FALSE(navigation->viewControllers()[0]->view()->superview());
}

TEST_F(NavigationTest, PopToAScreenReleasesThoseAboveAndTellsOnlyTheTwoThatSwap) {
    auto root = Screen::create("root");
    auto navigation = show(root);
    auto second = Screen::create("second");
    navigation->pushViewController(second, true);
    std::weak_ptr<ViewController> third = [&] {
        auto screen = Screen::create("third");
        navigation->pushViewController(screen, true);
        return screen;
    }();
    auto fourth = Screen::create("fourth");
    navigation->pushViewController(fourth, true);
    std::weak_ptr<ViewController> weakFourth = fourth;
    fourth.reset();
    g_events.clear();

    navigation->popToViewController(second, true);

    EXPECT_EQ(g_events, (std::vector<std::string>{"fourth.willDisappear", "second.willAppear",
                                                  "fourth.didDisappear", "second.didAppear"}));
    EXPECT_TRUE(third.expired());
    EXPECT_TRUE(weakFourth.expired());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(second->view()->superview(), navigation->view());
}

TEST_F(NavigationTest, PopToRootShowsTheRootAgainWithoutLoadingIt) {
    auto navigation = show(Screen::create("root"));
    auto second = Screen::create("second");
    navigation->pushViewController(second, true);
    std::weak_ptr<ViewController> weakSecond = second;
    second.reset();
    g_events.clear();

    navigation->popToRootViewControllerAnimated(true);

    EXPECT_EQ(g_events, (std::vector<std::string>{"second.willDisappear", "root.willAppear",
                                                  "second.didDisappear", "root.didAppear"}));
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_FALSE(second);
}

TEST_F(NavigationTest, PoppingToTheTopOrToAStrangerChangesNothing) {
    auto root = Screen::create("root");
    auto navigation = show(root);
    g_events.clear();
    EXPECT_TRUE(navigation->popToViewController(root, true).empty());
    EXPECT_TRUE(navigation->popToViewController(Screen::create("stranger"), true).empty());
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, AStackOffScreenChangesWithoutAppearanceSteps) {
    auto navigation = NavigationController::create(Screen::create("root"));
    navigation->pushViewController(Screen::create("second"), false);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(NavigationTest, TheInterfaceTurnsOnlyToOrientationsTheTopScreenAllows) {
    class LandscapeScreen final : public ViewController {
    public:
        ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
            return ui::orientationMask::landscape;
        }
    };
    show(std::shared_ptr<ViewController>{new LandscapeScreen});
    EXPECT_EQ(m_window->interfaceOrientation(), ui::InterfaceOrientation::landscapeRight);

    m_device->setOrientation(ui::DeviceOrientation::landscapeRight);
    EXPECT_EQ(m_window->interfaceOrientation(), ui::InterfaceOrientation::landscapeLeft);
    m_device->setOrientation(ui::DeviceOrientation::portrait);
    m_device->setOrientation(ui::DeviceOrientation::faceUp);
    EXPECT_EQ(m_window->interfaceOrientation(), ui::InterfaceOrientation::landscapeLeft);
}

// Segues through a storyboard whose classes are registered here.
class SegueTest : public NavigationTest {
protected:
    static void SetUpTestSuite() {
        ui::registerViewControllerClass("FirstScreen", {[] { return Screen::create("first"); }});
        ui::registerViewControllerClass("SecondScreen", {[] { return Screen::create("second"); }});
    }

    std::shared_ptr<ui::Storyboard> storyboard() {
        std::string error;
        auto storyboard = ui::Storyboard::fromText(R"(
root = first
scene first
  class = FirstScreen
  segue toSecond -> second
  segue toMissing -> missing
scene second
  class = SecondScreen
scene missing
  class = NoSuchScreen
)",
                                                   error);
        EXPECT_TRUE(storyboard) << error;
        return storyboard;
    }
};

TEST_F(SegueTest, PerformingASegueMakesAndPushesItsTarget) {
    auto navigation = showStack(storyboard()->instantiateInitialViewController());
    auto first = navigation->topViewController();
    EXPECT_EQ(first->className(), "FirstScreen");
    g_events.clear();

    first->performSegueWithIdentifier("toSecond");

    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->className(), "SecondScreen");
    EXPECT_EQ(navigation->topViewController()->sceneName(), "second");
    EXPECT_EQ(g_events, (std::vector<std::string>{"second.didLoad", "first.willDisappear",
                                                  "second.willAppear", "first.didDisappear",
                                                  "second.didAppear"}));
}

TEST_F(SegueTest, ASegueThatCannotBeMadeWritesOneLineAndDoesNothing) {
    auto navigation = showStack(storyboard()->instantiateInitialViewController());
    auto first = navigation->topViewController();
    for (const char* identifier : {"toMissing", "noSuchSegue"}) {
        g_events.clear();
        testing::internal::CaptureStderr();
        first->performSegueWithIdentifier(identifier);
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_TRUE(g_events.empty());
    }
}

TEST_F(SegueTest, AScreenOnNoStackCannotSegue) {
    auto lone = storyboard()->instantiateViewControllerWithIdentifier("first");
    ASSERT_TRUE(lone);
    testing::internal::CaptureStderr();
    lone->performSegueWithIdentifier("toSecond");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(lone->navigationController());
}

} // namespace
