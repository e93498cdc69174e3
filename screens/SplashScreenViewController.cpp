#include "screens/SplashScreenViewController.h"

#include "camera/Vistrel.h"
#include "data/AWSHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr const char* loadingDataFinishedName = "loadingDataFinished";
constexpr const char* applicationResumedName = "ApplicationResumed";

bool isTablet() {
    return ui::Device::currentDevice().userInterfaceIdiom() == ui::UserInterfaceIdiom::pad;
}

std::string localized(const std::string& key) {
    return foundation::Bundle::mainBundle().localizedString(key, "");
}

// The splash picture for the device; the phone pictures other than the 736-point one are stored
// in portrait and shown a quarter turn rotated.
std::shared_ptr<ui::Image> splashPicture() {
    if (isTablet()) {
        return ui::Image::imageNamed("iPad_splash_1024x768.png");
    }
    const auto& screen = ui::Screen::mainScreen();
    const double width = screen.bounds().width();
    if (width == 736) {
        return ui::Image::imageNamed("iPhone6_splash_2208x1242@3x.png");
    }
    const char* name = width == 568   ? "iPhone5_splash_640x1136@2x.png"
                       : width == 667 ? "iPhone6_splash_750x1334@2x.png"
                                      : "iPhone4_splash_640x960@2x.png";
    return ui::Image::imageNamed(name)->withScale(screen.scale(), ui::ImageOrientation::left);
}

} // namespace

SplashScreenViewController::~SplashScreenViewController() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void SplashScreenViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The observers stop before this object goes (see the destructor), so they may use it.
    center.addObserver(this, loadingDataFinishedName,
                       [this](const foundation::Notification& notification) {
                           loadingDataFinished(notification);
                       });
    center.addObserver(this, applicationResumedName,
                       [this](const foundation::Notification&) { resumeAnimation(); });
    AWSHandler::awsConnection();

    const auto& root = view();
    const auto frame = root->frame();
    auto picture = ui::ImageView::create(ui::makeRect(0, 0, frame.width(), frame.height()));
    picture->setImage(splashPicture());
    root->addSubview(std::move(picture));
    root->setUserInteractionEnabled(true);
}

void SplashScreenViewController::viewWillAppear(bool animated) {
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    ui::ViewController::viewWillAppear(animated);
}

void SplashScreenViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    const auto& root = view();

    auto label = ui::Label::create();
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::center);
    label->setText("Loading data...");
    label->setAlpha(0);
    if (isTablet()) {
        label->setFrame(ui::makeRect(112, 344, 800, 40));
        label->setFont(label->font().fontWithSize(25));
    } else {
        const auto frame = root->frame();
        label->setFrame(ui::makeRect(frame.width() * 0.5 - 200, frame.height() - 30, 400, 20));
    }
    // An earlier appearance's label would pulse on beneath the new one.
    if (m_tapLabel) {
        m_tapLabel->removeFromSuperview();
    }
    m_tapLabel = label;
    root->addSubview(std::move(label));
    // Data that was ready before this label existed (it came before the first appearance, or
    // the screen is back from the help screen) is ready still: the prompt and its tap at once.
    if (m_dataReady) {
        offerTap();
    }
    resumeAnimation();

    auto self = std::static_pointer_cast<SplashScreenViewController>(shared_from_this());
    m_locationManager = location::LocationManager::create();
    m_locationManager->setDelegate(self);
    m_locationManager->setDesiredAccuracy(location::accuracyNearestTenMeters);
    m_locationManager->requestWhenInUseAuthorization();
    if (location::LocationManager::authorizationStatus() == location::AuthorizationStatus::denied) {
        auto alert = ui::AlertView::create(
            "Permissions alert", "In order to have full experience, turn on location in settings.",
            self, "Settings", {"Later"});
        alert->setTag(permissionAlertTag);
        alert->show();
    }
}

void SplashScreenViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    foundation::NotificationCenter::defaultCenter().removeObserver(this, applicationResumedName);
    const auto& root = view();
    const auto recognizers = root->gestureRecognizers();
    for (const auto& recognizer : recognizers) {
        if (std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer)) {
            root->removeGestureRecognizer(recognizer);
        }
    }
}

void SplashScreenViewController::loadingDataFinished(const foundation::Notification& notification) {
    if (notification.name != loadingDataFinishedName) {
        return;
    }
    // Every later check posts again; one is all this screen waits for.
    foundation::NotificationCenter::defaultCenter().removeObserver(this, loadingDataFinishedName);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        if (auto screen = std::static_pointer_cast<SplashScreenViewController>(weak.lock())) {
            screen->m_dataReady = true;
            screen->offerTap();
        }
    });
}

void SplashScreenViewController::offerTap() {
    if (m_tapLabel) {
        m_tapLabel->setText(localized("clickToContinue"));
    }
    const auto& root = view();
    for (const auto& recognizer : root->gestureRecognizers()) {
        if (std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer)) {
            return; // one tap is on offer already
        }
    }
    auto tap = ui::TapGestureRecognizer::create(shared_from_this(),
                                                &SplashScreenViewController::myTapMethod);
    tap->setNumberOfTouchesRequired(1);
    tap->setNumberOfTapsRequired(1);
    root->addGestureRecognizer(std::move(tap));
}

void SplashScreenViewController::resumeAnimation() {
    if (!m_tapLabel) {
        return;
    }
    auto pulse = ui::BasicAnimation::animationWithKeyPath("opacity");
    pulse->setTimingFunction(ui::TimingFunction::easeInEaseOut());
    pulse->setFromValue(0);
    pulse->setToValue(1);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(ui::BasicAnimation::infinity);
    pulse->setDuration(0.6);
    m_tapLabel->layer()->addAnimation(pulse);
}

void SplashScreenViewController::myTapMethod() {
    const auto& root = view();
    const auto recognizers = root->gestureRecognizers();
    for (const auto& recognizer : recognizers) {
        root->removeGestureRecognizer(recognizer);
    }
    if (Vistrel::deviceSupportsAR()) {
        performSegueWithIdentifier("mainMenuToCameraSegue");
        return;
    }
    auto alert = ui::AlertView::create(
        localized("notice"), localized("arDisabled"),
        std::static_pointer_cast<SplashScreenViewController>(shared_from_this()), "OK");
    alert->setTag(noticeAlertTag);
    alert->show();
}

void SplashScreenViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView,
                                                               int buttonIndex) {
    // "Later" is button 1; any other answer leads to the settings.
    if (alertView.tag() == permissionAlertTag && buttonIndex != 1) {
        ui::Application::sharedApplication().openURL(ui::applicationOpenSettingsURLString);
    }
}

void SplashScreenViewController::alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int) {
    if (alertView.tag() == noticeAlertTag) {
        performSegueWithIdentifier("mainMenuToMapSegue");
    }
}
