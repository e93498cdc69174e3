#pragma once

#include "map/KQMapPointAnnotation.h"
#include "platform/location/Coordinate2D.h"
#include "platform/mapkit/Annotation.h"
#include "platform/mapkit/MapGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One node of a cluster tree: a leaf (one point), a cluster (two or more points, split along
// their principal axis into two children) or the empty root of a tree without points.
//
// A tree is built whole by one call and never changes afterwards, so it may be built on one
// thread and read on another once handed over. The caller owns the root; every other node,
// whether reached through children() or returned by the selection, is a reference into the tree
// that stays valid while the root lives. Nodes are compared by identity.
//
// The nodes of a tree lie in one array level by level, so that the selection, which goes down
// the tree a level at a time, finds the nodes it reads next to each other. The leaves below a
// node form one run of the tree's leaves, which lets the ancestor test and the counts answer
// without walking the tree.
class KQMapCluster {
public:
    // Looks up the localised text of a key; the default answers the key itself, the rule for a
    // key the string table lacks.
    using Localizer = std::function<std::string(const std::string& key)>;

    // Builds a tree over the points, in the caller's order, inside their bounding rectangle.
    // clusterTitle holds one integer conversion, filled with a cluster's number of points.
    // Points without a place on the map are left out, as if the caller had not given them.
    static std::shared_ptr<const KQMapCluster>
    rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
        std::vector<KQMapPointAnnotation> annotations, double gamma, std::string clusterTitle,
        bool showSubtitle, Localizer localizer = {});

    // Builds a node and its whole subtree at the given depth, made with the given rectangle.
    static std::shared_ptr<const KQMapCluster>
    initWithAnnotationsAtDepthInMapRectGammaClusterTitleShowSubtitle(
        std::vector<KQMapPointAnnotation> annotations, std::int64_t depth,
        const mapkit::MapRect& mapRect, double gamma, std::string clusterTitle, bool showSubtitle,
        Localizer localizer = {});

    KQMapCluster(const KQMapCluster&) = delete;
    KQMapCluster& operator=(const KQMapCluster&) = delete;

    // Where the node is shown: a leaf's own annotation's coordinate as it was when the leaf was
    // made, a cluster's centre, and the invalid coordinate for the empty root.
    location::Coordinate2D clusterCoordinate() const;
    // The point of a leaf; null on every other node.
    const KQMapPointAnnotation* annotation() const;
    std::int64_t depth() const;
    bool showSubtitle() const;
    // The bounding rectangle of the node's points (the given one for the node built first).
    mapkit::MapRect mapRect() const;

    // The present children, left first: none or two.
    std::vector<const KQMapCluster*> children() const;
    // Whether the node lies below this one; a node is not its own ancestor.
    bool isAncestorOf(const KQMapCluster* node) const;
    // Whether that very annotation object (not an equal one) is a leaf's annotation in this
    // subtree.
    bool isRootClusterForAnnotation(const mapkit::Annotation* annotation) const;

    std::optional<std::string> title() const;
    std::optional<std::string> subtitle() const;
    std::string description() const;
    // The number of leaves below the node; 1 for a node without children.
    std::int64_t numberOfChildren() const;
    // The caller's annotations of the leaves below the node, left subtree first.
    std::vector<std::shared_ptr<mapkit::Annotation>> originalAnnotations() const;

    // At most count nodes to show for the rectangle: the leaves found, then the clusters kept.
    std::vector<const KQMapCluster*> findChildrenInMapRect(std::int64_t count,
                                                           const mapkit::MapRect& rect) const;

private:
    struct Tree;
    class Builder;
    using NodeList = std::vector<const KQMapCluster*>;

    // Left without initialisers on purpose: a tree may hold millions of nodes, and the builder
    // writes each of them exactly once.
    KQMapCluster() = default;

    static void cleanClustersFromAncestorsOfClusters(NodeList& clusters, const NodeList& nodes);
    static void cleanClustersOutsideMapRect(NodeList& clusters, const mapkit::MapRect& rect);

    bool isLeaf() const { return m_leafCount == 1; }
    bool hasChildren() const { return m_leafCount > 1; }
    bool isRoot() const;
    const KQMapCluster* leftChild() const;
    const KQMapCluster* rightChild() const { return leftChild() + 1; }

    const Tree* m_tree;
    // Depth below the node the tree was built from.
    std::uint32_t m_relativeDepth;
    // The node's leaves are the leaf-order positions [m_firstLeaf, m_firstLeaf + m_leafCount).
    std::uint32_t m_firstLeaf;
    // 0 only for the empty root.
    std::uint32_t m_leafCount;
    // Of a cluster: its centre and rectangle. Clusters are numbered in the order of the nodes,
    // and each has its two children side by side, so the number also tells where they lie.
    std::uint32_t m_geometry;
};
