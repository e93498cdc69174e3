#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "screens/SplashScreenViewController.h"
#include "screens/ZQViewController.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace screenstest {

// Stands in for the camera screen, which is built elsewhere: the base class with the camera
// screen's viewType and class name.
class TestCameraScreen final : public ZQViewController {
public:
    void viewWillAppear(bool animated) override;
    bool isKindOfClass(const std::string& className) const override {
        return className == "ARViewController" || ZQViewController::isKindOfClass(className);
    }
};

// Stands in for the map screen.
class TestMapScreen final : public ZQViewController {
public:
    void viewDidLoad() override;
    bool isKindOfClass(const std::string& className) const override {
        return className == "MapViewController" || ZQViewController::isKindOfClass(className);
    }
};

// A screen of the base class whose viewType the test sets.
class ProbeScreen final : public ZQViewController {};

// The app's screen classes as the entry point registers them, and the stand-ins above under
// "ARViewController", "MapViewController" and "ProbeScreen".
void registerScreenClasses();

// The storyboard of the tests (screens-test.storyboard).
std::shared_ptr<ui::Storyboard> testStoryboard();

// The bar of screen buttons: the topmost subview of a screen's view, and its buttons in order.
std::shared_ptr<ui::View> barOf(ui::ViewController& screen);
std::vector<std::shared_ptr<ui::Button>> buttonsOf(const ui::View& bar);
// The file name of a button's picture for a state.
std::string pictureOf(const ui::Button& button, ui::ControlState state);

// Waits, without running the main queue, until no list check runs. With no key pair the check
// ends on the storage client's threads, by an import whose notice the splash screen hears there:
// what its data-ready step sends to the main queue is then waiting.
void waitForCheckEnd();

// A window in the simulated device's screen size showing a navigation stack, with alerts on it.
// The device allows the use of the position unless a test says otherwise.
class ScreensTest : public testing::Test {
protected:
    ScreensTest();
    ~ScreensTest() override;

    // A stack with the test storyboard's splash screen at its root, on screen, once the list
    // check that the splash screen starts has ended. The main queue has not run since: what the
    // check's end sent there is still to come.
    void launch();
    void show(std::shared_ptr<ui::NavigationController> navigation);

    std::shared_ptr<ui::ViewController> top() const { return m_navigation->topViewController(); }
    std::string topClass() const { return top() ? top()->className() : std::string{}; }
    std::vector<std::string> stackClasses() const;
    std::shared_ptr<SplashScreenViewController> splash() const;

    // Taps the middle of a view, in window coordinates.
    void tap(const ui::View& view);
    void tapMiddleOfScreen();
    // Taps a button of the alert that is up; fails the test when none is.
    void answer(int buttonIndex);
    // The main queue's turn after the list check's end: the splash screen's data-ready step.
    static void dataReady();

    testsupport::ScopedHome m_home;
    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Storyboard> m_storyboard;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_navigation;
};

} // namespace screenstest
