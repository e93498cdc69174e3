#pragma once

#include "camera/ARCoordinate.h"
#include "platform/location/Coordinate2D.h"
#include "platform/location/Location.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

// A camera-view point at a geographic position, with the marker view that shows it. The point
// owns its marker; a marker refers back to its point weakly, so the pair goes as soon as the
// last owner of the point lets go.
class ARGeoCoordinate : public ARCoordinate {
public:
    // Uncalibrated: every number is 0 and no marker is attached.
    static std::shared_ptr<ARGeoCoordinate>
    coordinateWithLocationLocationTitle(std::optional<location::Location> location,
                                        std::string title);
    // A marker outlives its point only in the hands of someone else: it leaves the picture
    // with the point, so nothing on screen shows a point that is gone.
    ~ARGeoCoordinate() override;

    // Works out the distances, inclination and azimuth as seen from the origin. A point
    // without a position keeps its numbers.
    void calibrateUsingOrigin(const location::Location& origin);

    // The direction of `to` as seen from `from`: the initial bearing of the geodesic on WGS84,
    // radians clockwise from true north in [0, 2pi), in single precision.
    static float angleFromCoordinateToCoordinate(const location::Coordinate2D& from,
                                                 const location::Coordinate2D& to);

    // Metres along the Earth's surface at the last calibration.
    double distanceFromOrigin() const { return m_distanceFromOrigin; }
    void setDistanceFromOrigin(double distance) { m_distanceFromOrigin = distance; }
    const std::optional<location::Location>& geoLocation() const { return m_geoLocation; }
    void setGeoLocation(std::optional<location::Location> location) {
        m_geoLocation = std::move(location);
    }
    const std::shared_ptr<ui::View>& displayView() const { return m_displayView; }
    void setDisplayView(std::shared_ptr<ui::View> view) { m_displayView = std::move(view); }

private:
    ARGeoCoordinate() = default;

    double m_distanceFromOrigin{0.0};
    std::optional<location::Location> m_geoLocation;
    std::shared_ptr<ui::View> m_displayView;
};
