// A small app for trying the shell by hand or by script: a home screen whose button opens a
// detail screen; a tap on the detail screen asks a question in an alert, whose answer goes
// back home. The camera picture of the simulated device fills the home screen.
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/shell/Shell.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::shared_ptr<ui::Label> title(const std::string& text, const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::center);
    return label;
}

class DemoHomeScreen final : public ui::ViewController {
public:
    void viewDidLoad() override {
        const auto bounds = view()->bounds();
        m_session = capture::CaptureSession::create();
        m_session->addInput(capture::CaptureDeviceInput::deviceInputWithDevice(
            capture::CaptureDevice::defaultDeviceWithMediaType(capture::MediaType::video)));
        auto preview = capture::VideoPreviewLayer::create(m_session);
        preview->setFrame(bounds);
        view()->layer()->insertSublayerBelow(preview, nullptr);
        m_session->startRunning();
        view()->addSubview(title("Home", ui::makeRect(0, 20, bounds.width(), 30)));
    }
    void openDetail(ui::View&) { performSegueWithIdentifier("homeToDetail"); }

private:
    std::shared_ptr<capture::CaptureSession> m_session;
};

class DemoDetailScreen final : public ui::ViewController, public ui::AlertViewDelegate {
public:
    void viewDidLoad() override {
        view()->addSubview(title("Detail: tap anywhere", ui::makeRect(0, 20, 667, 30)));
        auto tap = ui::TapGestureRecognizer::create(shared_from_this(), &DemoDetailScreen::tapped);
        view()->addGestureRecognizer(tap);
    }
    void tapped() {
        m_self = std::dynamic_pointer_cast<DemoDetailScreen>(shared_from_this());
        ui::AlertView::create("Go back?", "The home screen is one tap away.", m_self, "Stay",
                              {"Home"})
            ->show();
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int index) override {
        auto self = std::move(m_self);
        if (index == 1 && navigationController()) {
            navigationController()->popToRootViewControllerAnimated(true);
        }
    }

private:
    // Held while the alert is up, since alerts hold their delegate weakly.
    std::shared_ptr<DemoDetailScreen> m_self;
};

class DemoDelegate final : public ui::ApplicationDelegate {};

} // namespace

int main(int argc, char** argv) {
    setenv("TRANSMITTER_FINDER_BUNDLE", TF_DEMO_BUNDLE_DIR, 0);
    std::vector<std::string> arguments{argv + 1, argv + argc};
    std::string error;
    if (!shell::installHost(arguments, error)) {
        std::fprintf(stderr, "%s\nFlags:\n%s", error.c_str(), shell::flagsHelp().c_str());
        return 2;
    }
    ui::registerViewControllerClass(
        "DemoHomeScreen", {[] { return std::shared_ptr<ui::ViewController>{new DemoHomeScreen}; },
                           {{"openDetail:", ui::storyboardAction(&DemoHomeScreen::openDetail)}}});
    ui::registerViewControllerClass(
        "DemoDetailScreen",
        {[] { return std::shared_ptr<ui::ViewController>{new DemoDetailScreen}; }});
    ui::registerApplicationDelegateClass("DemoDelegate",
                                         [] { return std::make_shared<DemoDelegate>(); });
    return ui::applicationMain(argc, argv, "DemoDelegate");
}
