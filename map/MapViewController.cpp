#include "map/MapViewController.h"

#include "data/TransmitterAnnotation.h"
#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/mapkit/Region.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <charconv>

namespace {

using Annotations = std::vector<std::shared_ptr<mapkit::Annotation>>;

// The leading decimal number of a version: "8.1.2" reads as 8.1, and text without one as 0.
double leadingNumber(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return value;
}

// The view's count label, made once per view: found again by its tag.
std::shared_ptr<ui::Label> countLabel(mapkit::AnnotationView& view, double fontSize) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(
            view.viewWithTag(MapViewController::countLabelTag))) {
        return label;
    }
    auto label = ui::Label::create();
    label->setFont(label->font().fontWithSize(fontSize));
    label->setTextColor(ui::Color::white());
    label->setBackgroundColor(ui::Color::clear());
    label->setTag(MapViewController::countLabelTag);
    view.addSubview(label);
    return label;
}

// Centred on the icon.
void placeCountLabel(const mapkit::AnnotationView& view, ui::Label& label) {
    label.sizeToFit();
    const auto icon = view.image() ? view.image()->size() : ui::Size{};
    const auto size = label.frame().size;
    label.setFrame(ui::makeRect((icon.width - size.width) / 2, (icon.height - size.height) / 2,
                                size.width, size.height));
}

} // namespace

void MapViewController::viewDidLoad() {
    ZQViewController::viewDidLoad();
    setViewType(ViewTypeMap);

    auto database = TransmittersDatabase::transmittersDatabase();
    auto queue = database->getQueue();
    auto self = std::static_pointer_cast<MapViewController>(shared_from_this());
    // The stored rows stay on "myQ"; the list goes to the main queue once it is whole. The
    // screen rides along both ways and is let go on the main thread.
    queue->async([database, self = std::move(self)]() mutable {
        // loadAllTransmitters. Each row is let go as soon as its annotation is made: with all
        // the rows held until the last annotation, the annotations would lie scattered among
        // the rows' freed memory, which the heap could then not give back.
        Annotations transmitters;
        database->getAllTransmitters([&transmitters](std::shared_ptr<Transmitters> row) {
            transmitters.push_back(TransmitterAnnotation::initWithTransmitter(*row));
        });
        dispatch::mainQueue().async(
            [self = std::move(self), transmitters = std::move(transmitters)]() mutable {
                // showAllTransmitters
                auto screen = std::move(self);
                if (auto map = screen->mapView()) {
                    map->setAnnotations(std::move(transmitters));
                }
            });
    });
}

void MapViewController::viewDidAppear(bool animated) {
    ZQViewController::viewDidAppear(animated);
    // The new bar lies over the map's right-hand side; a callout keeps left of it.
    const auto map = mapView();
    if (const auto shown = bar(); map && shown) {
        const double barLeft = shown->convertPointToView({}, map.get()).x;
        map->setObscuredInsets({0, 0, 0, std::max(0.0, map->bounds().width() - barLeft)});
    }
    m_locationManager = location::LocationManager::create();
    m_locationManager->setDelegate(std::static_pointer_cast<MapViewController>(shared_from_this()));
    m_locationManager->setDesiredAccuracy(location::accuracyNearestTenMeters);
    if (leadingNumber(ui::Device::currentDevice().systemVersion()) >= permissionRequestVersion) {
        m_locationManager->requestWhenInUseAuthorization();
    }
    m_locationManager->startUpdatingLocation();
}

void MapViewController::viewWillDisappear(bool animated) {
    ZQViewController::viewWillDisappear(animated);
    if (m_locationManager) {
        m_locationManager->stopUpdatingLocation();
    }
}

void MapViewController::locationManagerDidUpdateToLocationFromLocation(
    location::LocationManager&, const location::Location& newLocation,
    const std::optional<location::Location>&) {
    if (auto map = mapView()) {
        map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(newLocation.coordinate(),
                                                                        regionMeters, regionMeters),
                               true);
    }
    // One centring per appearance.
    if (m_locationManager) {
        m_locationManager->stopUpdatingLocation();
    }
}

bool MapViewController::responds(mapkit::MapViewDelegate::Op op) const {
    return op == mapkit::MapViewDelegate::Op::viewForAnnotation;
}

bool MapViewController::responds(ClusterOp op) const {
    switch (op) {
    case ClusterOp::numberOfClustersInMapView:
    case ClusterOp::mapViewViewForClusterAnnotation:
    case ClusterOp::clusterTitleForMapView:
    case ClusterOp::clusterAnimationDidStopForMapView:
        return true;
    case ClusterOp::shouldShowSubtitleForClusterAnnotationsInMapView:
    case ClusterOp::clusterDiscriminationPowerForMapView:
    case ClusterOp::mapViewDidFinishClustering:
        break;
    }
    return false;
}

std::int64_t MapViewController::numberOfClustersInMapView(KQClusterMapView&) {
    return numberOfClusters;
}

std::string MapViewController::clusterTitleForMapView(KQClusterMapView&) {
    return foundation::Bundle::mainBundle().localizedString("numberOfElements");
}

std::shared_ptr<mapkit::AnnotationView>
MapViewController::mapViewViewForAnnotation(mapkit::MapView&,
                                            const std::shared_ptr<mapkit::Annotation>& annotation) {
    auto pooled = std::dynamic_pointer_cast<KQClusterAnnotation>(annotation);
    auto map = mapView();
    if (!pooled || !pooled->cluster() || !map) {
        return nullptr;
    }
    const auto transmitters = pooled->originalAnnotations();
    if (transmitters.empty()) {
        return nullptr;
    }
    const auto& transmitter = transmitters.front();
    static const std::string identifier = "transmitter";
    auto view = map->dequeueReusableAnnotationViewWithIdentifier(identifier);
    if (!view) {
        view = mapkit::AnnotationView::create(transmitter, identifier);
    }
    view->setCanShowCallout(true);
    // The callout tells of the transmitter itself: its name and its range.
    view->setAnnotation(transmitter);
    view->setImage(ui::Image::imageNamed("icon_singleTransmitter.png"));
    return view;
}

std::shared_ptr<mapkit::AnnotationView> MapViewController::mapViewViewForClusterAnnotation(
    mapkit::MapView&, const std::shared_ptr<mapkit::Annotation>& annotation) {
    auto pooled = std::dynamic_pointer_cast<KQClusterAnnotation>(annotation);
    auto map = mapView();
    if (!pooled || !map) {
        return nullptr;
    }
    static const std::string identifier = "cluster";
    auto view = map->dequeueReusableAnnotationViewWithIdentifier(identifier);
    if (!view) {
        view = mapkit::AnnotationView::create(pooled, identifier);
    }
    view->setCanShowCallout(true);
    view->setImage(ui::Image::imageNamed("icon_cluster.png"));
    if (!pooled->cluster()) {
        return view;
    }
    auto label = countLabel(*view, clusterCountFontSize);
    // The node's own count: the list of a big cluster's transmitters is not built to count it.
    label->setText(std::to_string(pooled->cluster()->numberOfChildren()));
    placeCountLabel(*view, *label);
    return view;
}

void MapViewController::clusterAnimationDidStopForMapView(KQClusterMapView& mapView) {
    for (const auto& annotation : mapView.displayedAnnotations()) {
        const auto cluster = annotation->cluster();
        if (!cluster) {
            continue;
        }
        const auto count = cluster->numberOfChildren();
        auto view = mapView.viewForAnnotation(*annotation);
        if (!view) {
            continue;
        }
        auto label = countLabel(*view, refreshedCountFontSize);
        // Three digits do not fit the icon.
        label->setText(count >= 2 && count <= 99 ? std::to_string(count) : std::string{});
        placeCountLabel(*view, *label);
    }
}
