#include "platform/location/LocationManager.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"

#include <cmath>
#include <string>

namespace location {

namespace {

using ui::SimulatedDevice;

// The fixes the simulated receiver gives: metres of doubt across and up.
constexpr double fixHorizontalAccuracy = 5.0;
constexpr double fixVerticalAccuracy = 3.0;

bool mayUsePosition() {
    const auto status = LocationManager::authorizationStatus();
    return status == AuthorizationStatus::authorizedWhenInUse ||
           status == AuthorizationStatus::authorizedAlways;
}

double angleBetween(double a, double b) {
    const double difference = std::fmod(std::abs(a - b), 360.0);
    return std::min(difference, 360.0 - difference);
}

// The system's own words for the question, in the language the device speaks: its user's first
// preferred language, where the system has words for it, else English.
struct QuestionWords {
    const char* title;
    const char* dontAllow;
    const char* allow;
};

QuestionWords questionWords() {
    const auto language = foundation::primaryLanguage(foundation::preferredLanguages().front());
    if (language == "nb" || language == "no" || language == "nn") {
        return {"Vil du la \xC2\xABTransmitter Finder\xC2\xBB bruke posisjonen din mens du bruker "
                "appen?",
                "Ikke tillat", "Tillat"};
    }
    return {
        "Allow \xE2\x80\x9CTransmitter Finder\xE2\x80\x9D to access your location while you use "
        "the app?",
        "Don\xE2\x80\x99t Allow", "Allow"};
}

// The system's question, answered by its two buttons.
class PermissionQuestion final : public ui::AlertViewDelegate {
public:
    static constexpr int dontAllow = 0;
    static constexpr int allow = 1;

    explicit PermissionQuestion(bool appWasActive) : m_appWasActive{appWasActive} {}

    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override {
        SimulatedDevice::shared().setPermission(buttonIndex == allow
                                                    ? ui::LocationPermission::authorizedWhenInUse
                                                    : ui::LocationPermission::denied);
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int) override {
        if (m_appWasActive) {
            ui::Application::sharedApplication().becomeActive();
        }
        pending().reset(); // releases this object: nothing may follow
    }

    static std::shared_ptr<PermissionQuestion>& pending() {
        static std::shared_ptr<PermissionQuestion> question;
        return question;
    }

private:
    bool m_appWasActive;
};

} // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
    std::shared_ptr<LocationManager> manager{new LocationManager};
    manager->observeDevice();
    return manager;
}

LocationManager::~LocationManager() {
    SimulatedDevice::shared().removeObserver(m_deviceObserver);
}

void LocationManager::observeDevice() {
    std::weak_ptr<LocationManager> weak = shared_from_this();
    m_deviceObserver =
        SimulatedDevice::shared().addObserver([weak](SimulatedDevice::Change change) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            switch (change) {
            case SimulatedDevice::Change::position:
                self->queueLocation();
                break;
            case SimulatedDevice::Change::heading:
                self->queueHeading();
                break;
            case SimulatedDevice::Change::locationServices:
            case SimulatedDevice::Change::permission:
                self->accessChanged();
                break;
            default:
                break;
            }
        });
}

void LocationManager::accessChanged() {
    if (!mayUsePosition()) {
        m_locationDue = true;
    }
    if (!locationServicesEnabled()) {
        m_headingDue = true;
    }
    queueLocation();
    queueHeading();
}

AuthorizationStatus LocationManager::authorizationStatus() {
    const auto& device = SimulatedDevice::shared();
    if (!device.locationServicesEnabled()) {
        return AuthorizationStatus::denied;
    }
    switch (device.permission()) {
    case ui::LocationPermission::notDetermined:
        return AuthorizationStatus::notDetermined;
    case ui::LocationPermission::denied:
        return AuthorizationStatus::denied;
    case ui::LocationPermission::authorizedWhenInUse:
        return AuthorizationStatus::authorizedWhenInUse;
    }
    return AuthorizationStatus::notDetermined;
}

bool LocationManager::locationServicesEnabled() {
    return SimulatedDevice::shared().locationServicesEnabled();
}

bool LocationManager::headingAvailable() {
    return SimulatedDevice::shared().hasCompass();
}

void LocationManager::requestWhenInUseAuthorization() {
    const auto& device = SimulatedDevice::shared();
    auto& pending = PermissionQuestion::pending();
    if (!device.locationServicesEnabled() ||
        device.permission() != ui::LocationPermission::notDetermined || pending) {
        return;
    }
    auto& application = ui::Application::sharedApplication();
    const bool wasActive = application.isActive();
    pending = std::make_shared<PermissionQuestion>(wasActive);
    if (wasActive) {
        application.resignActive();
    }
    // The reason is the app's own text, in its localised words when it has them.
    const auto words = questionWords();
    auto alert =
        ui::AlertView::create(words.title,
                              foundation::Bundle::mainBundle()
                                  .objectForInfoDictionaryKey("locationWhenInUseUsageDescription")
                                  .value_or(std::string{}),
                              pending, words.dontAllow, {words.allow});
    alert->show();
}

void LocationManager::startUpdatingLocation() {
    if (!m_updatingLocation) {
        m_updatingLocation = true;
        m_locationDue = true;
        queueLocation();
    }
}

void LocationManager::stopUpdatingLocation() {
    m_updatingLocation = false;
}

void LocationManager::startUpdatingHeading() {
    if (!m_updatingHeading) {
        m_updatingHeading = true;
        m_headingDue = true;
        queueHeading();
    }
}

void LocationManager::stopUpdatingHeading() {
    m_updatingHeading = false;
}

void LocationManager::queueLocation() {
    std::weak_ptr<LocationManager> weak = shared_from_this();
    dispatch::mainQueue().async([weak] {
        if (auto self = weak.lock()) {
            self->deliverLocation();
        }
    });
}

void LocationManager::queueHeading() {
    std::weak_ptr<LocationManager> weak = shared_from_this();
    dispatch::mainQueue().async([weak] {
        if (auto self = weak.lock()) {
            self->deliverHeading();
        }
    });
}

void LocationManager::deliverLocation() {
    if (!m_updatingLocation || !mayUsePosition()) {
        return;
    }
    const auto& device = SimulatedDevice::shared();
    Location fix{device.position(), device.altitude(), fixHorizontalAccuracy, fixVerticalAccuracy};
    if (!m_locationDue && m_lastLocation) {
        const double moved = fix.distanceFromLocation(*m_lastLocation);
        if (moved == 0 || moved < m_distanceFilter) {
            return;
        }
    }
    m_locationDue = false;
    auto previous = m_lastLocation;
    m_lastLocation = fix;
    if (auto delegate = m_delegate.lock()) {
        delegate->locationManagerDidUpdateToLocationFromLocation(*this, fix, previous);
    }
}

void LocationManager::deliverHeading() {
    if (!m_updatingHeading || !headingAvailable() || !locationServicesEnabled()) {
        return;
    }
    const double heading = SimulatedDevice::shared().magneticHeading();
    if (!m_headingDue && m_lastHeading) {
        const double turned = angleBetween(heading, *m_lastHeading);
        if (turned == 0 || turned < m_headingFilter) {
            return;
        }
    }
    m_headingDue = false;
    m_lastHeading = heading;
    if (auto delegate = m_delegate.lock()) {
        delegate->locationManagerDidUpdateHeading(*this, Heading{heading});
    }
}

} // namespace location
