#include "camera/ARViewController.h"

#include "camera/ARGeoCoordinate.h"
#include "camera/MarkerView.h"
#include "camera/SatelliteLookAngle.h"
#include "camera/SatelliteMarkerView.h"
#include "camera/Vistrel.h"
#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/AlertView.h"

#include <cstdint>
#include <limits>

namespace {

// A query starts only once the user is farther than this from where the last one started.
constexpr double requeryDistance = 100.0; // metres
// The satellite's entry stands here; its height comes from the look angle.
constexpr location::Coordinate2D satellitePosition{0.0, 9.0};

bool g_locationServicesWereEnabled = false;

std::string localized(const std::string& key) {
    return foundation::Bundle::mainBundle().localizedString(key);
}

// Dismissing a notice does nothing more.
void showNotice(const std::string& key) {
    ui::AlertView::create(localized("notice"), localized(key), {}, "OK")->show();
}

} // namespace

bool ARViewController::locationServicesWereEnabled() {
    return g_locationServicesWereEnabled;
}

void ARViewController::setLocationServicesWereEnabled(bool enabled) {
    g_locationServicesWereEnabled = enabled;
}

void ARViewController::viewDidLoad() {
    ZQViewController::viewDidLoad();
    showNotice("arDescription");
}

void ARViewController::viewWillAppear(bool animated) {
    ZQViewController::viewWillAppear(animated);
    setViewType(ViewTypeCamera);
    if (!m_arController) {
        auto self = std::static_pointer_cast<ARViewController>(shared_from_this());
        m_arController = AugmentedRealityController::initWithViewParentViewControllerWithDelgate(
            view(), self, self);
    }
    m_arController->setScaleViewsBasedOnDistance(false);
    m_arController->setRotateViewsBasedOnPerspective(true);
    m_arController->setDebugMode(true);
    m_arController->updateLocations();
}

void ARViewController::viewDidAppear(bool animated) {
    ZQViewController::viewDidAppear(animated);
    const bool enabled = Vistrel::deviceSupportsGPS();
    if (g_locationServicesWereEnabled && !enabled) {
        showNotice("gpsDisabled");
    }
    g_locationServicesWereEnabled = enabled;
}

void ARViewController::viewWillDisappear(bool animated) {
    ZQViewController::viewWillDisappear(animated);
    g_locationServicesWereEnabled = Vistrel::deviceSupportsGPS();
}

void ARViewController::didUpdateLocation(const location::Location& location) {
    m_userLocation = location;
    // Measured from where the last query started, so that small steps add up.
    if (m_lastUpdateLocation &&
        location.distanceFromLocation(*m_lastUpdateLocation) <= requeryDistance) {
        m_arController->updateLocations();
        return;
    }
    m_lastUpdateLocation = location;
    auto results = std::make_shared<Entries>();
    auto screen = std::static_pointer_cast<ARViewController>(shared_from_this());
    TransmittersDatabase::transmittersDatabase()->getQueue()->async(
        [fix = location, results = std::move(results), screen = std::move(screen)]() mutable {
            loadTransmittersAroundUser(fix, std::move(results), std::move(screen));
        });
}

void ARViewController::loadTransmittersAroundUser(const location::Location& fix,
                                                  std::shared_ptr<Entries> results,
                                                  std::shared_ptr<ARViewController> screen) {
    // Every number here comes from the fix the step was sent with: the main thread replaces
    // the screen's own latest fix meanwhile.
    for (const auto& row :
         TransmittersDatabase::transmittersDatabase()->getTransmittersAroundLocation(
             fix.coordinate())) {
        const location::Location position{row->latitude().doubleValue(),
                                          row->longitude().doubleValue()};
        const double distance = position.distanceFromLocation(fix);
        // In double: a range from the list large enough to overflow the metres still covers
        // the user, where a 64-bit product would not be defined.
        const double reach = static_cast<double>(row->range().longLongValue()) * 1000;
        if (distance <= reach) {
            auto entry = TransmitterAnnotation::initWithTransmitter(*row);
            entry->setType(0);
            results->push_back(std::move(entry));
        }
    }
    auto satellite = TransmitterAnnotation::initWithNameCoordinatesAltitudeRange(
        localized("satelliteLabel"), satellitePosition, satelliteMarkerAltitude(fix),
        std::numeric_limits<std::int32_t>::max());
    satellite->setType(1);
    results->push_back(std::move(satellite));

    // The screen goes with the hand-over, so that it is released on the main thread.
    dispatch::mainQueue().async([screen = std::move(screen), results = std::move(results)] {
        showLoadedTransmitters(*screen, *results);
    });
}

void ARViewController::showLoadedTransmitters(ARViewController& screen, const Entries& results) {
    screen.m_locations = results;
    screen.generateGeoLocations();
}

void ARViewController::generateGeoLocations() {
    m_arController->removeAllCoordinates();
    const auto now = location::Location::Clock::now();
    const auto self = std::static_pointer_cast<ARViewController>(shared_from_this());
    for (const auto& entry : m_locations) {
        const location::Location position{entry->coordinate(), entry->altitude(),
                                          location::accuracyBest, location::accuracyBest, now};
        auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
            position, entry->title().value_or(""));
        // The latest fix, which may be newer than the query's.
        if (m_userLocation) {
            point->calibrateUsingOrigin(*m_userLocation);
        }
        if (entry->type() == 1) {
            point->setDisplayView(SatelliteMarkerView::initWithCoordinateDelegate(point, self));
        } else {
            point->setDisplayView(MarkerView::initWithCoordinateDelegate(point, self));
        }
        m_arController->addCoordinate(std::move(point));
    }
    // Held still, the device sends neither a heading nor a tilt change that would lay the new
    // markers out: without this pass the picture stays empty until the user turns.
    m_arController->updateLocations();
}
