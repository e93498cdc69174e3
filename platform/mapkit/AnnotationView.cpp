#include "platform/mapkit/AnnotationView.h"

#include "platform/mapkit/MapView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace mapkit {

namespace {

// The platform's own markers: a pin standing on its place, and a dot for the user.
constexpr ui::Size kPinSize{22.0, 36.0};
constexpr ui::Size kUserLocationSize{18.0, 18.0};

} // namespace

std::shared_ptr<AnnotationView> AnnotationView::create(std::shared_ptr<Annotation> annotation,
                                                       std::string reuseIdentifier) {
    return std::shared_ptr<AnnotationView>{
        new AnnotationView{std::move(annotation), std::move(reuseIdentifier)}};
}

std::shared_ptr<AnnotationView> AnnotationView::createMarker(std::shared_ptr<Annotation> annotation,
                                                             Marker marker) {
    auto view = create(std::move(annotation), {});
    view->m_marker = marker;
    const auto size = marker == Marker::userLocation ? kUserLocationSize : kPinSize;
    view->setFrame(ui::Rect{ui::Point{}, size});
    view->setCanShowCallout(true);
    return view;
}

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : ui::View{ui::Rect{}}, m_annotation{std::move(annotation)}, m_reuseIdentifier{
                                                                     std::move(reuseIdentifier)} {}

void AnnotationView::addTapRecognizer(const std::shared_ptr<AnnotationView>& view) {
    if (!view->m_tapRecognizerAdded) {
        view->m_tapRecognizerAdded = true;
        view->addGestureRecognizer(ui::TapGestureRecognizer::create(view, &AnnotationView::tapped));
    }
}

void AnnotationView::setImage(std::shared_ptr<ui::Image> image) {
    m_image = std::move(image);
    const auto centre = center();
    const auto size = m_image ? m_image->size() : ui::Size{};
    setFrame(ui::Rect{ui::Point{centre.x - size.width / 2, centre.y - size.height / 2}, size});
}

bool AnnotationView::showsCallout() const {
    return m_selected && m_canShowCallout && m_annotation && m_annotation->title() &&
           !m_annotation->title()->empty();
}

void AnnotationView::tapped() {
    if (auto map = m_map.lock()) {
        map->annotationViewTapped(*this);
    }
}

} // namespace mapkit
