#pragma once

#include "camera/ARGeoCoordinate.h"
#include "camera/MarkerViewDelegate.h"
#include "platform/ui/View.h"

#include <memory>

// The satellite's marker over the camera picture: its icon and its name, no distance. The
// point owns the marker; the marker looks back at its point weakly. Main thread only.
class SatelliteMarkerView final : public ui::View {
public:
    // 200 x 100, named by the point's title.
    static std::shared_ptr<SatelliteMarkerView>
    initWithCoordinateDelegate(const std::shared_ptr<ARGeoCoordinate>& coordinate,
                               std::weak_ptr<MarkerViewDelegate> delegate);

    std::shared_ptr<ARGeoCoordinate> coordinate() const { return m_coordinate.lock(); }
    void setCoordinate(std::weak_ptr<ARGeoCoordinate> coordinate) {
        m_coordinate = std::move(coordinate);
    }
    std::shared_ptr<MarkerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MarkerViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    SatelliteMarkerView();

    std::weak_ptr<ARGeoCoordinate> m_coordinate;
    std::weak_ptr<MarkerViewDelegate> m_delegate;
};
