#include "camera/MarkerView.h"

#include "camera/MarkerParts.h"

#include <array>
#include <charconv>
#include <string>

MarkerView::MarkerView()
    : ui::View{ui::makeRect(0, 0, markerparts::markerWidth, markerparts::markerHeight)} {}

std::shared_ptr<MarkerView>
MarkerView::initWithCoordinateDelegate(const std::shared_ptr<ARGeoCoordinate>& coordinate,
                                       std::weak_ptr<MarkerViewDelegate> delegate) {
    std::shared_ptr<MarkerView> marker{new MarkerView};
    marker->m_coordinate = coordinate;
    marker->m_delegate = std::move(delegate);
    const ui::Size icon = markerparts::setUpMarker(*marker, "icon_transmitter.png");
    auto name = markerparts::makeLabel(icon.width, icon.height, coordinate->title());
    marker->m_lblDistance = markerparts::makeLabel(icon.width, name->frame().maxY(),
                                                   distanceText(coordinate->distanceFromOrigin()));
    marker->addSubview(std::move(name));
    marker->addSubview(marker->m_lblDistance);
    return marker;
}

void MarkerView::drawRect(const ui::Rect& rect) {
    ui::View::drawRect(rect);
    if (auto point = m_coordinate.lock()) {
        m_lblDistance->setText(distanceText(point->distanceFromOrigin()));
    }
}

std::string MarkerView::distanceText(double metres) {
    // Formatted without the C locale, which a desktop session may have set to a decimal comma.
    // Room for every double: a sign, 309 digits, the point and two decimals.
    std::array<char, 320> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), metres / 1000,
                                       std::chars_format::fixed, 2);
    return std::string{digits.data(), written.ptr} + " km";
}
