#include "camera/SatelliteMarkerView.h"

#include "camera/MarkerParts.h"

SatelliteMarkerView::SatelliteMarkerView()
    : ui::View{ui::makeRect(0, 0, markerparts::markerWidth, markerparts::markerHeight)} {}

std::shared_ptr<SatelliteMarkerView>
SatelliteMarkerView::initWithCoordinateDelegate(const std::shared_ptr<ARGeoCoordinate>& coordinate,
                                                std::weak_ptr<MarkerViewDelegate> delegate) {
    std::shared_ptr<SatelliteMarkerView> marker{new SatelliteMarkerView};
    marker->m_coordinate = coordinate;
    marker->m_delegate = std::move(delegate);
    const ui::Size icon = markerparts::setUpMarker(*marker, "icon_satellite.png");
    marker->addSubview(markerparts::makeLabel(icon.width, icon.height, coordinate->title()));
    return marker;
}
