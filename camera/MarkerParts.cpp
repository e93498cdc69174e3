#include "camera/MarkerParts.h"

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace markerparts {

ui::Size setUpMarker(ui::View& marker, const std::string& imageName) {
    // A touch on a marker goes to the camera picture behind it.
    marker.setUserInteractionEnabled(false);
    auto icon = ui::ImageView::createWithImage(ui::Image::imageNamed(imageName));
    const ui::Size size = icon->frame().size;
    marker.addSubview(std::move(icon));
    return size;
}

std::shared_ptr<ui::Label> makeLabel(double iconWidth, double y, std::string text) {
    auto label = ui::Label::create(
        ui::makeRect(iconWidth / 2 - markerWidth / 2, y, markerWidth, labelHeight));
    label->setBackgroundColor(ui::Color::rgba(0.3, 0.3, 0.3, 0.7));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::center);
    label->setText(std::move(text));
    return label;
}

} // namespace markerparts
