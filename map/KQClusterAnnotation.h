#pragma once

#include "map/KQMapCluster.h"
#include "platform/location/Coordinate2D.h"
#include "platform/mapkit/ObservableAnnotation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One of the clustering map view's pooled annotations: it shows one node of the view's cluster
// tree (a leaf, or a cluster of leaves), or stands parked at offscreenCoordinate without one.
// Its title, subtitle and original annotations are its node's, asked afresh at every read.
//
// The node is referred to, not owned: the tree owns its nodes. The reference lapses when the
// tree goes, so an annotation that outlives its tree (kept by someone after the view let go of
// it) reads as holding no node rather than reading freed memory. Main thread only.
class KQClusterAnnotation final : public mapkit::ObservableAnnotation {
public:
    static constexpr location::Coordinate2D offscreenCoordinate{85.0, 179.0};

    // The pool a view's annotation belongs to.
    static constexpr std::int32_t singleType = 1;
    static constexpr std::int32_t clusterType = 2;

    // No node, at offscreenCoordinate, type 0.
    static std::shared_ptr<KQClusterAnnotation> init();

    location::Coordinate2D coordinate() const override { return m_coordinate; }
    // Announced to the map, which moves the annotation's view.
    void setCoordinate(location::Coordinate2D coordinate);

    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }

    // The node shown, or null; a node of a tree that has gone reads as null.
    std::shared_ptr<const KQMapCluster> cluster() const { return m_cluster.lock(); }
    // Announces the change of title and subtitle to the map.
    void setCluster(const std::shared_ptr<const KQMapCluster>& cluster);

    bool shouldBeRemovedAfterAnimation() const { return m_shouldBeRemovedAfterAnimation; }
    void setShouldBeRemovedAfterAnimation(bool remove) { m_shouldBeRemovedAfterAnimation = remove; }

    // Leaves the node and goes back to offscreenCoordinate, as one change.
    void reset();

    std::optional<std::string> title() const override;
    std::optional<std::string> subtitle() const override;
    std::vector<std::shared_ptr<mapkit::Annotation>> originalAnnotations() const;

private:
    KQClusterAnnotation() = default;

    location::Coordinate2D m_coordinate{offscreenCoordinate};
    std::int32_t m_type{0};
    std::weak_ptr<const KQMapCluster> m_cluster;
    bool m_shouldBeRemovedAfterAnimation{false};
};
