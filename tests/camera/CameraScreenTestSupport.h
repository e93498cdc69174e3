#pragma once

#include "camera/ARViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZQViewController.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cameratest {

// Stands in for the help screen, which the camera screen's bar leads to.
class HelpStandIn final : public ZQViewController {
public:
    void viewDidLoad() override;
    bool isKindOfClass(const std::string& className) const override {
        return className == "HelpView" || ZQViewController::isKindOfClass(className);
    }
};

// A window in the simulated device's screen size with a navigation stack whose root screen
// leads to the camera screen (segue "toCamera"); the camera screen leads on to a stand-in help
// screen. The clock is driven by hand and the device is the simulated one with its defaults,
// in English.
class CameraScreenTest : public testing::Test {
protected:
    CameraScreenTest();
    ~CameraScreenTest() override;

    // A new camera screen pushed over the root, on screen.
    std::shared_ptr<ARViewController> openCamera();
    // Another screen over the camera screen, and back to it.
    void coverWithHelp();
    void returnToCamera();
    // Back to the root: the screens above it are released.
    void popToRoot();

    std::shared_ptr<ui::ViewController> top() const { return m_navigation->topViewController(); }
    std::shared_ptr<ARViewController> cameraOnStack() const;
    // The messages of the notices shown so far (the main queue has run).
    std::vector<std::string> noticeMessages() const;

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_navigation;
};

} // namespace cameratest
