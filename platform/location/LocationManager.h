#pragma once

#include "platform/location/Heading.h"
#include "platform/location/Location.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace location {

// Whether the app may use the position. Location services switched off for the whole device
// read as denied.
enum class AuthorizationStatus {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

// Metres; the best the device can do.
inline constexpr double accuracyBest = -1.0;
inline constexpr double accuracyNearestTenMeters = 10.0;
// Every move, and every turn, is reported.
inline constexpr double distanceFilterNone = -1.0;
inline constexpr double headingFilterNone = -1.0;

class LocationManager;

// What a location manager reports, on the main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // A new fix, with the one reported before it (none for the first).
    virtual void
    locationManagerDidUpdateToLocationFromLocation(LocationManager& /*manager*/,
                                                   const Location& /*newLocation*/,
                                                   const std::optional<Location>& /*oldLocation*/) {
    }
    virtual void locationManagerDidUpdateHeading(LocationManager& /*manager*/,
                                                 const Heading& /*heading*/) {}
    // Whether the platform may show its compass calibration.
    virtual bool locationManagerShouldDisplayHeadingCalibration(LocationManager& /*manager*/) {
        return false;
    }
};

// Position fixes and compass headings from the device, delivered to the delegate in steps
// sent to the main queue. A fix comes when updates start and then after each move of at least
// the distance filter, while location services are on and the app may use the position; a
// heading comes when updates start and then after each turn of at least the heading filter,
// while the device has a compass and location services are on. Main thread only.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();
    static bool headingAvailable();

    std::shared_ptr<LocationManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    // Metres.
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }
    // Degrees.
    double headingFilter() const { return m_headingFilter; }
    void setHeadingFilter(double degrees) { m_headingFilter = degrees; }

    // While the user has not decided, asks whether the app may use the position while in use;
    // the app resigns active while the question is up. Otherwise does nothing.
    void requestWhenInUseAuthorization();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();

    // The last fix reported, if any.
    const std::optional<Location>& location() const { return m_lastLocation; }

private:
    LocationManager() = default;
    void observeDevice();
    void accessChanged();
    // Sends a delivery step to the main queue.
    void queueLocation();
    void queueHeading();
    void deliverLocation();
    void deliverHeading();

    std::weak_ptr<LocationManagerDelegate> m_delegate;
    double m_desiredAccuracy{accuracyBest};
    double m_distanceFilter{distanceFilterNone};
    double m_headingFilter{1.0};
    bool m_updatingLocation{false};
    bool m_updatingHeading{false};
    std::optional<Location> m_lastLocation;
    std::optional<double> m_lastHeading;
    // The next report goes out whatever the filters: after a start, or once reports may flow
    // again after location services or the permission stopped them.
    bool m_locationDue{false};
    bool m_headingDue{false};
    std::uint64_t m_deviceObserver{0};
};

} // namespace location
