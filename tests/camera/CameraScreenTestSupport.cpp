#include "tests/camera/CameraScreenTestSupport.h"

#include "camera/CameraScreens.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/Storyboard.h"

namespace cameratest {

namespace {

constexpr const char* storyboardText = R"(root = start
navigationBarHidden = yes

scene start
  class = CameraTestStart
  segue toCamera -> camera

scene camera
  class = ARViewController
  background = black
  segue arToHelpSegue -> help

scene help
  class = HelpView
)";

class StartScreen final : public ui::ViewController {};

} // namespace

void HelpStandIn::viewDidLoad() {
    ZQViewController::viewDidLoad();
    setViewType(ViewTypeHelp);
}

CameraScreenTest::CameraScreenTest() {
    registerCameraScreenClasses();
    ui::registerViewControllerClass(
        "CameraTestStart", {[] { return std::shared_ptr<ui::ViewController>{new StartScreen}; }});
    ui::registerViewControllerClass(
        "HelpView", {[] { return std::shared_ptr<ui::ViewController>{new HelpStandIn}; }});
    foundation::setPreferredLanguagesOverride({"en"});
    ARViewController::setLocationServicesWereEnabled(false);
    ui::clearShownAlerts();

    std::string error;
    auto storyboard = ui::Storyboard::fromText(storyboardText, error);
    EXPECT_TRUE(storyboard) << error;
    m_navigation = storyboard->instantiateInitialViewController();
    m_window = ui::Window::create(ui::Screen::mainScreen().bounds());
    m_window->setRootViewController(m_navigation);
    m_window->makeKeyAndVisible();
    dispatch::mainQueue().drain();
}

CameraScreenTest::~CameraScreenTest() {
    m_window.reset();
    m_navigation.reset();
    dispatch::mainQueue().drain();
    ui::clearShownAlerts();
}

std::shared_ptr<ARViewController> CameraScreenTest::openCamera() {
    m_navigation->viewControllers().front()->performSegueWithIdentifier("toCamera");
    dispatch::mainQueue().drain();
    auto camera = std::dynamic_pointer_cast<ARViewController>(top());
    EXPECT_TRUE(camera) << "the segue opened no camera screen";
    return camera;
}

void CameraScreenTest::coverWithHelp() {
    top()->performSegueWithIdentifier("arToHelpSegue");
    dispatch::mainQueue().drain();
}

void CameraScreenTest::returnToCamera() {
    m_navigation->popToViewController(cameraOnStack(), false);
    dispatch::mainQueue().drain();
}

void CameraScreenTest::popToRoot() {
    m_navigation->popToRootViewControllerAnimated(false);
    dispatch::mainQueue().drain();
}

std::shared_ptr<ARViewController> CameraScreenTest::cameraOnStack() const {
    for (const auto& screen : m_navigation->viewControllers()) {
        if (auto camera = std::dynamic_pointer_cast<ARViewController>(screen)) {
            return camera;
        }
    }
    return nullptr;
}

std::vector<std::string> CameraScreenTest::noticeMessages() const {
    dispatch::mainQueue().drain();
    std::vector<std::string> messages;
    for (const auto& alert : ui::shownAlerts()) {
        EXPECT_EQ(alert->title(), "Notice");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
        messages.push_back(alert->message());
    }
    return messages;
}

} // namespace cameratest
