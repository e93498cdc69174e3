#include "map/KQClusterAnnotation.h"

std::shared_ptr<KQClusterAnnotation> KQClusterAnnotation::init() {
    return std::shared_ptr<KQClusterAnnotation>{new KQClusterAnnotation};
}

void KQClusterAnnotation::setCoordinate(location::Coordinate2D coordinate) {
    willChangeValueForKey("coordinate");
    m_coordinate = coordinate;
    didChangeValueForKey("coordinate");
}

void KQClusterAnnotation::setCluster(const std::shared_ptr<const KQMapCluster>& cluster) {
    willChangeValueForKey("title");
    willChangeValueForKey("subtitle");
    m_cluster = cluster;
    didChangeValueForKey("subtitle");
    didChangeValueForKey("title");
}

void KQClusterAnnotation::reset() {
    // One announcement for both changes: the map puts the view away once, rather than dressing
    // it for no node first.
    willChangeValueForKey("coordinate");
    setCluster(nullptr);
    setCoordinate(offscreenCoordinate);
    didChangeValueForKey("coordinate");
}

std::optional<std::string> KQClusterAnnotation::title() const {
    auto node = cluster();
    return node ? node->title() : std::nullopt;
}

std::optional<std::string> KQClusterAnnotation::subtitle() const {
    auto node = cluster();
    return node ? node->subtitle() : std::nullopt;
}

std::vector<std::shared_ptr<mapkit::Annotation>> KQClusterAnnotation::originalAnnotations() const {
    auto node = cluster();
    return node ? node->originalAnnotations() : std::vector<std::shared_ptr<mapkit::Annotation>>{};
}
