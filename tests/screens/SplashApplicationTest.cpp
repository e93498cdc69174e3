// The application launched on the app's own storyboard, with stand-ins for the camera and map
// screens: what the permission alert's two answers do.
#include "data/AWSHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/SettingsPanel.h"
#include "tests/screens/ScreensTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>

namespace screenstest {
namespace {

void tapAt(ui::Window& window, ui::Point point) {
    window.tap(point);
    dispatch::mainQueue().drain();
}

void answer(ui::Window& window, int buttonIndex) {
    auto alert = window.visibleAlert();
    ASSERT_TRUE(alert);
    const auto button =
        window.alertLayout(*alert).buttons.at(static_cast<std::size_t>(buttonIndex));
    tapAt(window, {button.midX(), button.midY()});
}

std::string topClass(ui::Window& window) {
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(window.rootViewController());
    return navigation ? navigation->topViewController()->className() : std::string{};
}

TEST(SplashApplicationTest, SettingsOpensTheSettingsAndLaterLetsBe) {
    testsupport::ScopedHome home;
    testsupport::ScopedDevice device;
    testsupport::FakeClock clock;
    registerScreenClasses();
    device->setPermission(ui::LocationPermission::denied);

    auto& application = ui::Application::sharedApplication();
    ASSERT_TRUE(application.launch());
    application.becomeActive();
    auto& window = *application.window();
    ASSERT_EQ(topClass(window), "SplashScreenViewController");
    ASSERT_TRUE(window.visibleAlert());
    EXPECT_EQ(window.visibleAlert()->title(), "Permissions alert");

    answer(window, 1); // Later
    EXPECT_FALSE(window.isSettingsPanelShown());
    EXPECT_FALSE(window.visibleAlert());
    EXPECT_TRUE(application.isActive());

    // To the help screen through the camera screen, and back to the start.
    waitForCheckEnd();
    dispatch::mainQueue().drain();
    const auto size = window.bounds().size;
    tapAt(window, {size.width / 2, size.height / 2});
    ASSERT_EQ(topClass(window), "ARViewController");
    tapAt(window, {size.width - 30, size.height * 0.25 + 10}); // the bar's help button
    ASSERT_EQ(topClass(window), "HelpView");
    tapAt(window, {32, 32});
    ASSERT_EQ(topClass(window), "SplashScreenViewController");

    ASSERT_TRUE(window.visibleAlert()) << "asked again while the position is refused";
    EXPECT_EQ(window.visibleAlert()->title(), "Permissions alert");
    answer(window, 0); // Settings
    EXPECT_TRUE(window.isSettingsPanelShown());
    EXPECT_FALSE(application.isActive());

    const auto back = ui::SettingsPanel::backButton(size);
    tapAt(window, {back.midX(), back.midY()});
    EXPECT_FALSE(window.isSettingsPanelShown());
    EXPECT_TRUE(application.isActive());
    application.terminate();
    // The activation started a check; it ends before the process does.
    EXPECT_TRUE(AWSHandler::resetForTesting(std::chrono::seconds{10}));
}

} // namespace
} // namespace screenstest
