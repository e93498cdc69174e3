#include "tests/screens/ScreensTestSupport.h"

#include "data/AWSHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "screens/HelpView.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace screenstest {

void TestCameraScreen::viewWillAppear(bool animated) {
    ZQViewController::viewWillAppear(animated);
    setViewType(ViewTypeCamera);
}

void TestMapScreen::viewDidLoad() {
    ZQViewController::viewDidLoad();
    setViewType(ViewTypeMap);
}

void registerScreenClasses() {
    ui::registerViewControllerClass("SplashScreenViewController",
                                    {[]() -> std::shared_ptr<ui::ViewController> {
                                        return SplashScreenViewController::create();
                                    }});
    ui::registerViewControllerClass(
        "HelpView", {[]() -> std::shared_ptr<ui::ViewController> { return HelpView::create(); },
                     {{"goToRoot:", ui::storyboardAction(&HelpView::goToRoot)}}});
    ui::registerViewControllerClass(
        "ARViewController",
        {[] { return std::shared_ptr<ui::ViewController>{new TestCameraScreen}; }});
    ui::registerViewControllerClass(
        "MapViewController",
        {[] { return std::shared_ptr<ui::ViewController>{new TestMapScreen}; }});
    ui::registerViewControllerClass(
        "ProbeScreen", {[] { return std::shared_ptr<ui::ViewController>{new ProbeScreen}; }});
}

std::shared_ptr<ui::Storyboard> testStoryboard() {
    std::ifstream in{TF_SCREENS_TEST_STORYBOARD};
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto storyboard = ui::Storyboard::fromText(text.str(), error);
    EXPECT_TRUE(storyboard) << error;
    return storyboard;
}

std::shared_ptr<ui::View> barOf(ui::ViewController& screen) {
    const auto& subviews = screen.view()->subviews();
    return subviews.empty() ? nullptr : subviews.back();
}

std::vector<std::shared_ptr<ui::Button>> buttonsOf(const ui::View& bar) {
    std::vector<std::shared_ptr<ui::Button>> buttons;
    for (const auto& subview : bar.subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
            buttons.push_back(std::move(button));
        }
    }
    return buttons;
}

std::string pictureOf(const ui::Button& button, ui::ControlState state) {
    const auto image = button.backgroundImageForState(state);
    return image ? image->path().filename().string() : std::string{};
}

ScreensTest::ScreensTest() {
    // The splash screen's list check runs for real, in the scoped home: with no key pair the
    // storage client refuses at once, and the check ends on the seed's rows.
    for (const char* variable :
         {"TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID", "TRANSMITTER_FINDER_AWS_SECRET_ACCESS_KEY",
          "TRANSMITTER_FINDER_S3_ENDPOINT"}) {
        unsetenv(variable);
    }
    registerScreenClasses();
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    ui::clearShownAlerts();
}

ScreensTest::~ScreensTest() {
    EXPECT_TRUE(AWSHandler::resetForTesting(std::chrono::seconds{10}));
    ui::setAlertPresenter(nullptr);
    ui::clearShownAlerts();
}

void ScreensTest::launch() {
    m_storyboard = testStoryboard();
    ASSERT_TRUE(m_storyboard);
    show(m_storyboard->instantiateInitialViewController());
    waitForCheckEnd();
}

void waitForCheckEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (AWSHandler::isCloudCheckRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    ASSERT_FALSE(AWSHandler::isCloudCheckRunning()) << "the list check did not end";
}

void ScreensTest::show(std::shared_ptr<ui::NavigationController> navigation) {
    m_window = ui::Window::create(ui::Screen::mainScreen().bounds());
    std::weak_ptr<ui::Window> window = m_window;
    ui::setAlertPresenter([window](const std::shared_ptr<ui::AlertView>& alert) {
        if (auto strong = window.lock()) {
            strong->presentAlert(alert);
        }
    });
    m_navigation = std::move(navigation);
    m_window->setRootViewController(m_navigation);
    m_window->makeKeyAndVisible();
}

std::vector<std::string> ScreensTest::stackClasses() const {
    std::vector<std::string> classes;
    for (const auto& screen : m_navigation->viewControllers()) {
        classes.push_back(screen->className());
    }
    return classes;
}

std::shared_ptr<SplashScreenViewController> ScreensTest::splash() const {
    return std::dynamic_pointer_cast<SplashScreenViewController>(
        m_navigation->viewControllers().front());
}

void ScreensTest::tap(const ui::View& view) {
    const auto bounds = view.bounds();
    m_window->tap(view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr));
    dispatch::mainQueue().drain();
}

void ScreensTest::tapMiddleOfScreen() {
    const auto bounds = m_window->bounds();
    m_window->tap({bounds.midX(), bounds.midY()});
    dispatch::mainQueue().drain();
}

void ScreensTest::answer(int buttonIndex) {
    auto alert = m_window->visibleAlert();
    ASSERT_TRUE(alert) << "no alert is up";
    const auto buttons = m_window->alertLayout(*alert).buttons;
    ASSERT_LT(static_cast<std::size_t>(buttonIndex), buttons.size());
    const auto& button = buttons[static_cast<std::size_t>(buttonIndex)];
    m_window->tap({button.midX(), button.midY()});
    dispatch::mainQueue().drain();
}

void ScreensTest::dataReady() {
    dispatch::mainQueue().drain();
}

} // namespace screenstest
