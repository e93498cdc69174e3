#include "platform/mapkit/MapView.h"

#include "platform/dispatch/Queue.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/Clock.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TimingFunction.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace mapkit {

namespace {

bool isFinite(MapPoint point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Frame changes made while this lives take effect at once, also inside a view animation: a
// block of its own without duration.
class WithoutAnimation {
public:
    WithoutAnimation() {
        ui::ViewAnimation::beginAnimations({});
        ui::ViewAnimation::setAnimationDuration(0.0);
    }
    ~WithoutAnimation() { ui::ViewAnimation::commitAnimations(); }
    WithoutAnimation(const WithoutAnimation&) = delete;
    WithoutAnimation& operator=(const WithoutAnimation&) = delete;
};

} // namespace

// The map's own location manager reports to it without owning it.
class MapView::LocationListener final : public location::LocationManagerDelegate {
public:
    explicit LocationListener(std::weak_ptr<MapView> map) : m_map{std::move(map)} {}

    void locationManagerDidUpdateToLocationFromLocation(
        location::LocationManager&, const location::Location& newLocation,
        const std::optional<location::Location>&) override {
        if (auto map = m_map.lock()) {
            map->userLocationDidUpdate(newLocation);
        }
    }

private:
    std::weak_ptr<MapView> m_map;
};

std::shared_ptr<MapView> MapView::create(const ui::Rect& frame) {
    return std::shared_ptr<MapView>{new MapView{frame}};
}

MapView::MapView(const ui::Rect& frame) : ui::View{frame} {
    setClipsToBounds(true);
    m_scale = clampedScale(m_scale);
}

MapView::~MapView() {
    if (m_regionMove) {
        ui::Clock::shared().removeTickObserver(m_regionMove->tickObserver);
    }
    for (const auto& annotation : m_annotations) {
        if (auto* observable = dynamic_cast<ObservableAnnotation*>(annotation.get())) {
            observable->removeObserver(this);
        }
    }
}

void MapView::didMoveToSuperview() {
    // Taps beside every pin need the map as a shared object, which it is once it is in a view.
    if (!m_tapRecognizerAdded && superview()) {
        m_tapRecognizerAdded = true;
        auto self = std::static_pointer_cast<MapView>(shared_from_this());
        addGestureRecognizer(ui::TapGestureRecognizer::create(self, &MapView::mapTapped));
    }
}

// Region

ui::Size MapView::viewSize() const {
    // A view not laid out yet still has a shape to fit regions to.
    return ui::Size{std::max(bounds().width(), 1.0), std::max(bounds().height(), 1.0)};
}

double MapView::clampedScale(double scale) const {
    const auto size = viewSize();
    const double widest = std::min(kWorldSize / size.width, kWorldSize / size.height);
    return std::clamp(scale, std::min(minimumScale, widest), widest);
}

MapPoint MapView::clampedCentre(MapPoint centre, double scale) const {
    const auto size = viewSize();
    const double halfWidth = size.width * scale / 2;
    const double halfHeight = size.height * scale / 2;
    return MapPoint{std::clamp(centre.x, halfWidth, kWorldSize - halfWidth),
                    std::clamp(centre.y, halfHeight, kWorldSize - halfHeight)};
}

double MapView::shownScale() const {
    if (!m_regionMove) {
        return m_scale;
    }
    const double linear =
        (ui::Clock::shared().now() - m_regionMove->start) / regionAnimationDuration;
    const double t = ui::TimingFunction::easeInEaseOut().valueAt(std::clamp(linear, 0.0, 1.0));
    // Zooming evenly in the logarithm of the scale reads as a steady zoom.
    return std::exp(std::log(m_regionMove->fromScale) +
                    (std::log(m_scale) - std::log(m_regionMove->fromScale)) * t);
}

MapPoint MapView::shownCentre() const {
    if (!m_regionMove) {
        return m_centre;
    }
    const double linear =
        (ui::Clock::shared().now() - m_regionMove->start) / regionAnimationDuration;
    const double t = ui::TimingFunction::easeInEaseOut().valueAt(std::clamp(linear, 0.0, 1.0));
    return clampedCentre(
        MapPoint{m_regionMove->fromCentre.x + (m_centre.x - m_regionMove->fromCentre.x) * t,
                 m_regionMove->fromCentre.y + (m_centre.y - m_regionMove->fromCentre.y) * t},
        shownScale());
}

MapRect MapView::visibleMapRect() const {
    const auto size = bounds().size;
    const double scale = shownScale();
    const MapPoint centre = shownCentre();
    const MapSize shown{size.width * scale, size.height * scale};
    return MapRect{{centre.x - shown.width / 2, centre.y - shown.height / 2}, shown};
}

ui::Point MapView::pointForMapPoint(MapPoint point) const {
    const double scale = shownScale();
    const MapPoint centre = shownCentre();
    return ui::Point{(point.x - centre.x) / scale + bounds().width() / 2,
                     (point.y - centre.y) / scale + bounds().height() / 2};
}

MapPoint MapView::mapPointForPoint(ui::Point point) const {
    const double scale = shownScale();
    const MapPoint centre = shownCentre();
    return MapPoint{centre.x + (point.x - bounds().width() / 2) * scale,
                    centre.y + (point.y - bounds().height() / 2) * scale};
}

std::optional<double> MapView::scaleToShow(const MapRect& rect) const {
    const bool finite =
        isFinite(rect.origin) && std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
    if (!finite || (rect.size.width <= 0 && rect.size.height <= 0)) {
        return std::nullopt;
    }
    const auto size = viewSize();
    return clampedScale(std::max(rect.size.width / size.width, rect.size.height / size.height));
}

void MapView::setVisibleMapRectAnimated(const MapRect& rect, bool animated) {
    if (const auto scale = scaleToShow(rect)) {
        moveTo(MapPoint{rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2},
               *scale, animated);
    }
}

void MapView::setRegionAnimated(const CoordinateRegion& region, bool animated) {
    // About the centre's own map point: in the Mercator plane the middle of a region's edges
    // lies a little off its centre.
    if (const auto scale = scaleToShow(mapRectForCoordinateRegion(region))) {
        moveTo(mapPointForCoordinate(region.center), *scale, animated);
    }
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    const MapRect rect = mapRectForCoordinateRegion(region);
    const bool finite =
        isFinite(rect.origin) && std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
    if (!finite) {
        return region;
    }
    const auto size = viewSize();
    const double scale =
        clampedScale(std::max(rect.size.width / size.width, rect.size.height / size.height));
    const MapPoint centre = clampedCentre(mapPointForCoordinate(region.center), scale);
    const MapSize shown{size.width * scale, size.height * scale};
    return coordinateRegionForMapRect(
        MapRect{{centre.x - shown.width / 2, centre.y - shown.height / 2}, shown});
}

void MapView::moveTo(MapPoint centre, double scale, bool animated) {
    if (m_regionMove) {
        // The move under way ends where it stands; the new one starts from there.
        const MapPoint shown = shownCentre();
        const double shownZoom = shownScale();
        m_centre = shown;
        m_scale = shownZoom;
        finishRegionMove();
    }
    endDragging();
    tellRegionWillChange(animated);
    const MapPoint fromCentre = m_centre;
    const double fromScale = m_scale;
    m_scale = clampedScale(scale);
    m_centre = clampedCentre(centre, m_scale);
    if (!animated) {
        layoutAnnotationViews();
        tellRegionDidChange(false);
        return;
    }
    std::weak_ptr<MapView> weak = std::static_pointer_cast<MapView>(shared_from_this());
    m_regionMove = RegionMove{fromCentre, fromScale, ui::Clock::shared().now(), 0};
    m_regionMove->tickObserver = ui::Clock::shared().addTickObserver([weak] {
        if (auto map = weak.lock()) {
            map->regionMoveTick();
        }
    });
}

void MapView::regionMoveTick() {
    if (!m_regionMove) {
        return;
    }
    if (ui::Clock::shared().now() - m_regionMove->start < regionAnimationDuration) {
        layoutAnnotationViews();
        return;
    }
    finishRegionMove();
}

void MapView::finishRegionMove() {
    ui::Clock::shared().removeTickObserver(m_regionMove->tickObserver);
    m_regionMove.reset();
    layoutAnnotationViews();
    tellRegionDidChange(true);
}

void MapView::dragBy(ui::Point delta) {
    if (!m_dragging) {
        if (m_regionMove) {
            m_centre = shownCentre();
            m_scale = shownScale();
            finishRegionMove();
        }
        m_dragging = true;
        tellRegionWillChange(false);
    }
    m_centre = clampedCentre(
        MapPoint{m_centre.x - delta.x * m_scale, m_centre.y - delta.y * m_scale}, m_scale);
    layoutAnnotationViews();
}

void MapView::endDragging() {
    if (m_dragging) {
        m_dragging = false;
        tellRegionDidChange(false);
    }
}

void MapView::zoomBy(double factor, ui::Point anchor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        return;
    }
    const MapPoint fixed = mapPointForPoint(anchor);
    const double scale = clampedScale(shownScale() / factor);
    const MapPoint centre{fixed.x - (anchor.x - bounds().width() / 2) * scale,
                          fixed.y - (anchor.y - bounds().height() / 2) * scale};
    moveTo(centre, scale, false);
}

void MapView::tellRegionWillChange(bool animated) {
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(MapViewDelegate::Op::regionWillChangeAnimated)) {
        delegate->mapViewRegionWillChangeAnimated(*this, animated);
    }
}

void MapView::tellRegionDidChange(bool animated) {
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(MapViewDelegate::Op::regionDidChangeAnimated)) {
        delegate->mapViewRegionDidChangeAnimated(*this, animated);
    }
}

// Annotations and their views

std::shared_ptr<Annotation> MapView::findAnnotation(const Annotation& annotation) const {
    const auto found =
        std::find_if(m_annotations.begin(), m_annotations.end(),
                     [&](const std::shared_ptr<Annotation>& a) { return a.get() == &annotation; });
    return found == m_annotations.end() ? nullptr : *found;
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    assert(dispatch::isMainThread() && "maps live on the main thread");
    if (!annotation || findAnnotation(*annotation)) {
        return;
    }
    m_annotations.push_back(annotation);
    if (auto* observable = dynamic_cast<ObservableAnnotation*>(annotation.get())) {
        observable->addObserver(this);
    }
    if (isInSight(*annotation)) {
        showView(annotation);
    }
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    for (const auto& annotation : annotations) {
        MapView::addAnnotation(annotation);
    }
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    if (!annotation) {
        return;
    }
    auto kept = findAnnotation(*annotation);
    if (!kept) {
        return;
    }
    putAwayView(*kept);
    std::erase(m_annotations, kept);
    if (auto* observable = dynamic_cast<ObservableAnnotation*>(kept.get())) {
        observable->removeObserver(this);
    }
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    for (const auto& annotation : annotations) {
        removeAnnotation(annotation);
    }
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const Annotation& annotation) const {
    const auto found = m_views.find(&annotation);
    return found == m_views.end() ? nullptr : found->second;
}

std::shared_ptr<AnnotationView>
MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    auto found = m_reusableViews.find(identifier);
    if (found == m_reusableViews.end() || found->second.empty()) {
        return nullptr;
    }
    auto view = std::move(found->second.back());
    found->second.pop_back();
    return view;
}

ui::Point MapView::pointForAnnotation(const Annotation& annotation) const {
    return pointForMapPoint(mapPointForCoordinate(annotation.coordinate()));
}

// The pins stand on a layer that a drag moves as a whole, so that a pin on its way somewhere
// keeps going while the map is dragged. Only a change of zoom places them anew. The layer
// reaches far beyond the view on every side, so that it takes the taps on any pin in sight.

const std::shared_ptr<ui::View>& MapView::pinLayer() {
    if (!m_pinLayer) {
        m_pinLayer = ui::View::create();
        m_anchorCentre = shownCentre();
        m_anchorScale = shownScale();
        m_anchorSize = bounds().size;
        placePinLayer();
        insertSubview(m_pinLayer, 0);
    }
    return m_pinLayer;
}

void MapView::placePinLayer() {
    const double scale = shownScale();
    const MapPoint centre = shownCentre();
    m_pinLayer->setFrame(ui::makeRect((m_anchorCentre.x - centre.x) / scale - pinLayerReach,
                                      (m_anchorCentre.y - centre.y) / scale - pinLayerReach,
                                      m_anchorSize.width + 2 * pinLayerReach,
                                      m_anchorSize.height + 2 * pinLayerReach));
}

ui::Point MapView::pinPosition(const Annotation& annotation) const {
    const MapPoint point = mapPointForCoordinate(annotation.coordinate());
    return ui::Point{
        (point.x - m_anchorCentre.x) / m_anchorScale + m_anchorSize.width / 2 + pinLayerReach,
        (point.y - m_anchorCentre.y) / m_anchorScale + m_anchorSize.height / 2 + pinLayerReach};
}

ui::Rect MapView::presentationFrameOfView(const AnnotationView& view) const {
    auto frame = view.presentationFrame();
    if (auto layer = view.superview()) {
        const auto origin = layer->presentationFrame().origin;
        frame.origin.x += origin.x;
        frame.origin.y += origin.y;
    }
    return frame;
}

bool MapView::isInSight(const Annotation& annotation) const {
    const ui::Point point = pointForAnnotation(annotation);
    const auto size = bounds().size;
    // NaN, for a coordinate that is no place, fails every comparison.
    return point.x >= -sightMargin && point.x <= size.width + sightMargin &&
           point.y >= -sightMargin && point.y <= size.height + sightMargin;
}

void MapView::layoutAnnotationViews() {
    pinLayer();
    const double scale = shownScale();
    const MapPoint centre = shownCentre();
    const bool rescaled = scale != m_anchorScale || bounds().size != m_anchorSize;
    const bool farOff = std::abs(m_anchorCentre.x - centre.x) / scale > pinLayerReach / 2 ||
                        std::abs(m_anchorCentre.y - centre.y) / scale > pinLayerReach / 2;
    if (rescaled || farOff) {
        m_anchorCentre = centre;
        m_anchorScale = scale;
        m_anchorSize = bounds().size;
    }
    placePinLayer();
    const auto annotations = m_annotations;
    for (const auto& annotation : annotations) {
        const bool inSight = isInSight(*annotation);
        auto view = viewForAnnotation(*annotation);
        if (view && inSight) {
            if (rescaled || farOff) {
                view->setCenter(pinPosition(*annotation));
            }
        } else if (view) {
            putAwayView(*annotation);
        } else if (inSight) {
            showView(annotation);
        }
    }
}

std::shared_ptr<AnnotationView> MapView::askForView(const std::shared_ptr<Annotation>& annotation) {
    std::shared_ptr<AnnotationView> view;
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(MapViewDelegate::Op::viewForAnnotation)) {
        view = delegate->mapViewViewForAnnotation(*this, annotation);
    }
    if (!view) {
        view = AnnotationView::createMarker(annotation, annotation == m_userLocation
                                                            ? AnnotationView::Marker::userLocation
                                                            : AnnotationView::Marker::pin);
    }
    if (!view->annotation()) {
        view->setAnnotation(annotation);
    }
    return view;
}

void MapView::bindView(const std::shared_ptr<Annotation>& annotation,
                       const std::shared_ptr<AnnotationView>& view, ui::Point centre) {
    // A view is shown for one annotation at a time: handed back for another, it leaves that one.
    for (auto entry = m_views.begin(); entry != m_views.end(); ++entry) {
        if (entry->second == view && entry->first != annotation.get()) {
            m_views.erase(entry);
            break;
        }
    }
    m_views[annotation.get()] = view;
    view->m_map = std::static_pointer_cast<MapView>(shared_from_this());
    AnnotationView::addTapRecognizer(view);
    view->setCenter(centre);
    const auto& layer = pinLayer();
    if (view->superview() != layer) {
        layer->addSubview(view);
    }
}

void MapView::showView(const std::shared_ptr<Annotation>& annotation) {
    WithoutAnimation placed;
    auto view = askForView(annotation);
    bindView(annotation, view, pinPosition(*annotation));
}

void MapView::refreshView(const std::shared_ptr<Annotation>& annotation) {
    auto old = viewForAnnotation(*annotation);
    const bool wasSelected = m_selected == annotation;
    const ui::Point centre = old->center();
    // The old view waits in the queue, so that the delegate may take it again.
    old->m_annotation.reset();
    old->m_selected = false;
    m_views.erase(annotation.get());
    if (!old->reuseIdentifier().empty()) {
        m_reusableViews[old->reuseIdentifier()].push_back(old);
    }
    WithoutAnimation placed;
    auto view = askForView(annotation);
    if (view != old) {
        // A new view takes the old one's place, and the old one leaves the map.
        bindView(annotation, view, centre);
        old->removeFromSuperview();
        old->m_map.reset();
    } else {
        // The same view keeps its frame, and with it a move under way.
        if (auto queue = m_reusableViews.find(old->reuseIdentifier());
            queue != m_reusableViews.end()) {
            std::erase(queue->second, old);
        }
        m_views[annotation.get()] = view;
    }
    view->m_selected = wasSelected;
}

void MapView::putAwayView(const Annotation& annotation) {
    auto found = m_views.find(&annotation);
    if (found == m_views.end()) {
        return;
    }
    auto view = found->second;
    m_views.erase(found);
    if (m_selected.get() == &annotation) {
        m_selected.reset();
        view->m_selected = false;
        auto delegate = m_delegate.lock();
        if (delegate && delegate->responds(MapViewDelegate::Op::didDeselectAnnotationView)) {
            delegate->mapViewDidDeselectAnnotationView(*this, view);
        }
    }
    view->removeFromSuperview();
    view->m_annotation.reset();
    view->m_selected = false;
    view->m_map.reset();
    if (!view->reuseIdentifier().empty()) {
        m_reusableViews[view->reuseIdentifier()].push_back(view);
    }
}

std::shared_ptr<Annotation> MapView::annotationOfView(const AnnotationView& view) const {
    for (const auto& [annotation, shown] : m_views) {
        if (shown.get() == &view) {
            return findAnnotation(*annotation);
        }
    }
    return nullptr;
}

void MapView::annotationDidChangeValuesForKeys(ObservableAnnotation& changed,
                                               const std::vector<std::string>& keys) {
    auto annotation = findAnnotation(changed);
    if (!annotation) {
        return;
    }
    auto has = [&](const char* key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (has("coordinate")) {
        auto view = viewForAnnotation(*annotation);
        if (!view) {
            if (isInSight(*annotation)) {
                showView(annotation);
            }
            return; // a new view shows what the annotation stands for now
        }
        view->setCenter(pinPosition(*annotation));
        // A view that moves out of sight within a view animation stays until it is out of
        // sight when the map next lays its views out.
        const bool moving = view->presentationFrame() != view->frame();
        if (!moving && !isInSight(*annotation)) {
            putAwayView(*annotation);
            return;
        }
    }
    if ((has("title") || has("subtitle")) && viewForAnnotation(*annotation)) {
        refreshView(annotation);
    }
}

// Selection

std::vector<std::shared_ptr<Annotation>> MapView::selectedAnnotations() const {
    if (!m_selected) {
        return {};
    }
    return {m_selected};
}

void MapView::selectAnnotationAnimated(const std::shared_ptr<Annotation>& annotation,
                                       bool /*animated*/) {
    if (!annotation || m_selected == annotation) {
        return;
    }
    auto kept = findAnnotation(*annotation);
    auto view = kept ? viewForAnnotation(*kept) : nullptr;
    if (!view) {
        return;
    }
    if (m_selected) {
        deselectAnnotationAnimated(m_selected, false);
    }
    m_selected = kept;
    view->m_selected = true;
    pinLayer()->bringSubviewToFront(view);
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(MapViewDelegate::Op::didSelectAnnotationView)) {
        delegate->mapViewDidSelectAnnotationView(*this, view);
    }
}

void MapView::deselectAnnotationAnimated(const std::shared_ptr<Annotation>& annotation,
                                         bool /*animated*/) {
    if (!annotation || m_selected != annotation) {
        return;
    }
    // The argument may be m_selected itself.
    const auto deselected = std::move(m_selected);
    m_selected.reset();
    auto view = viewForAnnotation(*deselected);
    if (!view) {
        return;
    }
    view->m_selected = false;
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(MapViewDelegate::Op::didDeselectAnnotationView)) {
        delegate->mapViewDidDeselectAnnotationView(*this, view);
    }
}

void MapView::annotationViewTapped(AnnotationView& view) {
    if (auto annotation = annotationOfView(view)) {
        // The map's own selection, whatever a derived map makes of the public one.
        MapView::selectAnnotationAnimated(annotation, true);
    }
}

void MapView::mapTapped() {
    if (m_selected) {
        deselectAnnotationAnimated(m_selected, true);
    }
}

// The user's position

void MapView::setShowsUserLocation(bool shows) {
    if (shows == m_showsUserLocation) {
        return;
    }
    m_showsUserLocation = shows;
    if (shows) {
        m_locationListener = std::make_shared<LocationListener>(
            std::static_pointer_cast<MapView>(shared_from_this()));
        m_locationManager = location::LocationManager::create();
        m_locationManager->setDelegate(m_locationListener);
        m_locationManager->startUpdatingLocation();
        return;
    }
    m_locationManager->stopUpdatingLocation();
    m_locationManager.reset();
    m_locationListener.reset();
    removeAnnotation(m_userLocation);
}

void MapView::userLocationDidUpdate(const location::Location& location) {
    if (!m_showsUserLocation) {
        return;
    }
    m_userLocation->setLocation(location);
    if (!findAnnotation(*m_userLocation)) {
        MapView::addAnnotation(m_userLocation);
    }
}

} // namespace mapkit
