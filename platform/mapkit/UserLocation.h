#pragma once

#include "platform/location/Location.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/ObservableAnnotation.h"

#include <optional>

namespace mapkit {

// The map's own annotation for the user's position, on the map while it shows the position and
// has had a fix.
class UserLocation final : public ObservableAnnotation {
public:
    location::Coordinate2D coordinate() const override {
        return m_location ? m_location->coordinate() : kInvalidCoordinate;
    }

private:
    friend class MapView;

    void setLocation(const location::Location& location) {
        willChangeValueForKey("coordinate");
        m_location = location;
        didChangeValueForKey("coordinate");
    }

    std::optional<location::Location> m_location;
};

} // namespace mapkit
