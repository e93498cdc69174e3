#include "camera/ARViewController.h"
#include "camera/CameraScreens.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The app quits with the camera screen on its stack: the window, and with it the screen,
// goes when the process ends, and the engine gives back its sensors' timers and observers
// then. Nothing here may touch the clock or the device before the application exists, as the
// app does not either.
TEST(CameraScreenAtExitTest, AppEndsWithTheCameraScreenOnItsStack) {
    dispatch::claimMainThread();
    registerCameraScreenClasses();
    auto& application = ui::Application::sharedApplication();
    ASSERT_TRUE(application.launch());
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
        application.window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto camera = ARViewController::create();
    navigation->pushViewController(camera, false);
    dispatch::mainQueue().drain();
    ASSERT_TRUE(camera->arController());
    EXPECT_TRUE(camera->arController()->accelerometerManager()->isAccelerometerActive());
}

} // namespace
