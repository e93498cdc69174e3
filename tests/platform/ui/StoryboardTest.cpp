#include "platform/ui/Storyboard.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>

namespace {

class Widget final : public ui::View {
public:
    static std::shared_ptr<Widget> create(const ui::Rect& frame) {
        return std::shared_ptr<Widget>{new Widget{frame}};
    }
    std::weak_ptr<ui::ViewController> owner;

private:
    using View::View;
};

class HomeScreen final : public ui::ViewController {
public:
    void goHome(ui::View& sender) {
        ++homeCalls;
        lastSender = &sender;
    }
    void setWidget(std::shared_ptr<Widget> widget) { this->widget = std::move(widget); }
    // What the outlet held when the view had loaded.
    void viewDidLoad() override { widgetAtLoad = widget; }

    int homeCalls{0};
    ui::View* lastSender{nullptr};
    std::shared_ptr<Widget> widget;
    std::shared_ptr<Widget> widgetAtLoad;
};

class StoryboardTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::registerViewControllerClass(
            "HomeScreen", {[] { return std::shared_ptr<ui::ViewController>{new HomeScreen}; },
                           {{"goHome:", ui::storyboardAction(&HomeScreen::goHome)}},
                           {{"widget", ui::storyboardOutlet(&HomeScreen::setWidget)}}});
        ui::registerViewClass(
            "Widget", {[](const ui::Rect& frame) { return Widget::create(frame); },
                       [](ui::View& view, const std::shared_ptr<ui::ViewController>& owner) {
                           dynamic_cast<Widget&>(view).owner = owner;
                       }});
    }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
};

TEST_F(StoryboardTest, ASceneBuildsItsViewsOutletsAndActionsBeforeItsViewHasLoaded) {
    std::string error;
    auto storyboard = ui::Storyboard::fromText(R"(# the home scene
root = home
navigationBarHidden = yes

scene home
  class = HomeScreen
  background = 0,0,1
  view Widget frame=fill outlet=widget delegate=owner
  button frame=10,20,44,30 normal=up.png highlighted=down.png action=goHome:
)",
                                               error);
    ASSERT_TRUE(storyboard) << error;
    auto window = ui::Window::create(ui::makeRect(0, 0, 667, 375));
    auto navigation = storyboard->instantiateInitialViewController();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    auto home = std::dynamic_pointer_cast<HomeScreen>(navigation->topViewController());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->view()->backgroundColor(), ui::Color::rgba(0, 0, 1));
    ASSERT_TRUE(home->widgetAtLoad);
    EXPECT_EQ(home->widget->frame(), home->view()->bounds());
    EXPECT_EQ(home->widget->owner.lock(), home);
    ASSERT_EQ(home->view()->subviews().size(), 2u);
    auto button = std::dynamic_pointer_cast<ui::Button>(home->view()->subviews()[1]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), ui::makeRect(10, 20, 44, 30));

    window->tap({20, 30});
    EXPECT_EQ(home->homeCalls, 1);
    EXPECT_EQ(home->lastSender, button.get());
}

TEST_F(StoryboardTest, ARootOfAnUnregisteredClassGivesAnEmptyScreen) {
    std::string error;
    auto storyboard =
        ui::Storyboard::fromText("root = splash\nscene splash\n class = Nowhere\n", error);
    ASSERT_TRUE(storyboard) << error;
    testing::internal::CaptureStderr();
    auto navigation = storyboard->instantiateInitialViewController();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("Nowhere"), std::string::npos);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(navigation->topViewController()->view()->subviews().empty());
}

TEST_F(StoryboardTest, MalformedTextIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"scene a\n class = A\n", "root scene"},
        {"root = a\nscene a\n", "has no class"},
        {"root = a\nscene a\n class = A\n segue s -> b\n", "leads to no scene"},
        {"root = a\nsegue s -> b\n", "line 2"},
        {"root = a\nscene a\n class = A\n button frame=1,2,3\n", "line 4"},
        {"root = a\nscene a\n class = A\n background = purple\n", "line 4"},
        {"root = a\nscene a\nscene a\n", "line 3"},
        {"root = a\nscene a\n class = A\n view\n", "line 4"},
        {"root = a\nscene a\n class = A\n button sparkle=yes\n", "line 4"},
    };
    for (const auto& each : cases) {
        std::string error;
        EXPECT_FALSE(ui::Storyboard::fromText(each.text, error)) << each.text;
        EXPECT_NE(error.find(each.message), std::string::npos) << each.text << ": " << error;
    }
}

} // namespace
