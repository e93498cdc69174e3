#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SettingsPanel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> g_events;

// The bundle this process reads: a storyboard whose root is the screen below. Set before
// anything asks for the main bundle.
struct TestBundle {
    TestBundle() {
        std::ofstream{folder.path() / "Main.storyboard"}
            << "root = start\nnavigationBarHidden = yes\nscene start\n  class = StartScreen\n";
        setenv("TRANSMITTER_FINDER_BUNDLE", folder.path().c_str(), 1);
    }
    testsupport::ScopedDirectory folder;
} g_bundle;

class StartScreen final : public ui::ViewController {
public:
    void viewDidLoad() override { g_events.push_back("root.didLoad"); }
    void viewWillAppear(bool) override { g_events.push_back("root.willAppear"); }
    void viewDidAppear(bool) override { g_events.push_back("root.didAppear"); }
};

class Delegate final : public ui::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application&,
                                                  const ui::LaunchOptions&) override {
        g_events.push_back("didFinishLaunching");
        return true;
    }
    void applicationDidBecomeActive(ui::Application&) override {
        g_events.push_back("didBecomeActive");
    }
    void applicationWillResignActive(ui::Application&) override {
        g_events.push_back("willResignActive");
    }
    void applicationDidEnterBackground(ui::Application&) override {
        g_events.push_back("didEnterBackground");
    }
    void applicationWillEnterForeground(ui::Application&) override {
        g_events.push_back("willEnterForeground");
    }
    void applicationWillTerminate(ui::Application&) override {
        g_events.push_back("willTerminate");
    }
};

TEST(ApplicationTest, LaunchShowsTheStoryboardsRootBeforeTheFirstActivation) {
    testsupport::ScopedDevice device;
    testsupport::FakeClock clock;
    ui::registerViewControllerClass(
        "StartScreen", {[] { return std::shared_ptr<ui::ViewController>{new StartScreen}; }});
    foundation::NotificationCenter::defaultCenter().addObserver(
        &g_events, ui::applicationDidBecomeActiveNotification,
        [](const auto&) { g_events.push_back("notification"); });

    auto& application = ui::Application::sharedApplication();
    application.setDelegate(std::make_shared<Delegate>());
    ASSERT_TRUE(application.launch());
    application.becomeActive();
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"didFinishLaunching", "root.didLoad", "root.willAppear",
                                        "root.didAppear", "didBecomeActive", "notification"}));

    const auto& window = application.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame(), ui::makeRect(0, 0, 667, 375));
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->topViewController()->className(), "StartScreen");

    // The settings page sends the app to the background until the user comes back.
    g_events.clear();
    EXPECT_FALSE(application.openURL("https://example.org/"));
    ASSERT_TRUE(application.openURL(ui::applicationOpenSettingsURLString));
    EXPECT_TRUE(window->isSettingsPanelShown());
    EXPECT_FALSE(application.isActive());
    const ui::Size screen = window->frame().size;
    const auto servicesRow = ui::SettingsPanel::rows(screen)[0].frame;
    window->tap({servicesRow.midX(), servicesRow.midY()});
    EXPECT_FALSE(device->locationServicesEnabled());
    const auto back = ui::SettingsPanel::backButton(screen);
    window->tap({back.midX(), back.midY()});
    EXPECT_FALSE(window->isSettingsPanelShown());
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"willResignActive", "didEnterBackground",
                                        "willEnterForeground", "didBecomeActive", "notification"}));

    g_events.clear();
    application.terminate();
    application.terminate();
    EXPECT_EQ(g_events, (std::vector<std::string>{"willResignActive", "willTerminate"}));
    foundation::NotificationCenter::defaultCenter().removeObserver(&g_events);
}

} // namespace
