#include "ClusterTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace cluster_test;
using mapkit::MapRect;
using Nodes = std::vector<const KQMapCluster*>;

const MapRect kWorld{{0.0, 0.0}, {mapkit::kWorldSize, mapkit::kWorldSize}};

// The rectangle between two coordinates' map points.
MapRect between(location::Coordinate2D northWest, location::Coordinate2D southEast) {
    const mapkit::MapPoint a = mapkit::mapPointForCoordinate(northWest);
    const mapkit::MapPoint b = mapkit::mapPointForCoordinate(southEast);
    return {a, {b.x - a.x, b.y - a.y}};
}

// count points on longitude 10 from latitude 60 northward, 0.01 degrees apart: they split into
// halves by list order, so the tree is as balanced as it can be.
Annotations line(int count) {
    Annotations annotations;
    for (int k = 0; k < count; ++k)
        annotations.push_back(at(60.0 + 0.01 * k, 10.0));
    return annotations;
}

bool allLeaves(const Nodes& nodes) {
    return std::all_of(nodes.begin(), nodes.end(),
                       [](const KQMapCluster* node) { return node->annotation() != nullptr; });
}

TEST(KQMapClusterSelection, NoNodesWhenNoneMayBeShown) {
    EXPECT_TRUE(buildTree(line(8))->findChildrenInMapRect(0, kWorld).empty());
}

TEST(KQMapClusterSelection, OneNodeIsTheRootWhenItsPositionLiesInTheRectangle) {
    const auto root = buildTree(line(8));
    EXPECT_EQ(root->findChildrenInMapRect(1, kWorld), Nodes{root.get()});
    // The rectangle meets the points but not their centre.
    EXPECT_TRUE(root->findChildrenInMapRect(1, between({60.1, 9.9}, {60.05, 10.1})).empty());
}

TEST(KQMapClusterSelection, TreeOfOneAnnotationShowsItsLeafOnlyInsideTheRectangle) {
    const auto root = buildTree({at(60.0, 10.0)});
    for (const std::int64_t count : {1, 2, 16}) {
        EXPECT_EQ(root->findChildrenInMapRect(count, between({60.1, 9.9}, {59.9, 10.1})),
                  Nodes{root.get()});
        EXPECT_TRUE(root->findChildrenInMapRect(count, between({61.1, 9.9}, {60.9, 10.1})).empty());
    }
}

TEST(KQMapClusterSelection, TreeWithoutAnnotationsShowsNothing) {
    const auto root = buildTree({});
    for (const std::int64_t count : {1, 2, 16})
        EXPECT_TRUE(root->findChildrenInMapRect(count, kWorld).empty());
}

TEST(KQMapClusterSelection, PassThatGoesPastTheLimitIsUndone) {
    // 64 points: passes give 2, 4, 8, 16, 32 and then the 64 leaves.
    const auto root = buildTree(line(64));
    struct Case {
        std::int64_t count;
        std::size_t shown;
        std::int64_t depth;
    };
    const Case cases[] = {
        {2, 2, 1}, {3, 2, 1}, {12, 8, 3}, {16, 16, 4}, {17, 16, 4}, {63, 32, 5},
    };
    for (const Case& c : cases) {
        const Nodes shown = root->findChildrenInMapRect(c.count, kWorld);
        ASSERT_EQ(shown.size(), c.shown) << c.count;
        for (const KQMapCluster* node : shown)
            EXPECT_EQ(node->depth(), c.depth) << c.count;
    }
}

TEST(KQMapClusterSelection, UndoneClustersOutsideTheRectangleAreDropped) {
    // The rectangle leaves out the four southernmost points: every cluster's rectangle still
    // meets it, so at 12 the pass to 16 nodes is undone, and of the 8 clusters before it the
    // southernmost, whose centre lies outside, is dropped.
    const auto root = buildTree(line(64));
    const MapRect north = between({61.0, 9.9}, {60.04, 10.1});
    const Nodes shown = root->findChildrenInMapRect(12, north);
    ASSERT_EQ(shown.size(), 7u);
    const KQMapCluster* southernmost = root->children()[0]->children()[0]->children()[0];
    for (const KQMapCluster* node : shown) {
        EXPECT_EQ(node->depth(), 3);
        EXPECT_NE(node, southernmost);
    }
}

TEST(KQMapClusterSelection, EnoughRoomShowsEveryLeafAndNoCluster) {
    const Annotations annotations = line(40);
    const auto root = buildTree(annotations);
    for (const std::int64_t count : {40, 41, 1000}) {
        const Nodes shown = root->findChildrenInMapRect(count, kWorld);
        ASSERT_EQ(shown.size(), annotations.size());
        EXPECT_TRUE(allLeaves(shown));
    }
}

TEST(KQMapClusterSelection, TwoLeavesReplaceTheirParent) {
    const Annotations annotations = {at(60.0, 10.0), at(60.1, 10.2)};
    const auto root = buildTree(annotations);
    const Nodes shown = root->findChildrenInMapRect(2, kWorld);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(allLeaves(shown));
    EXPECT_EQ(shown, root->children());
}

TEST(KQMapClusterSelection, LeafOfADescendedClusterIsShownEvenOutsideTheRectangle) {
    // The tree: the first point, then a cluster of the second and a third far to the north
    // that lies outside the rectangle.
    const Annotations annotations = {at(60.0, 10.0), at(60.01, 10.0), at(65.0, 10.0)};
    const auto root = buildTree(annotations);
    const Nodes shown = root->findChildrenInMapRect(16, between({60.1, 9.9}, {59.9, 10.1}));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(allLeaves(shown));
    EXPECT_EQ(shown[2]->annotation()->annotation(), annotations[2]);
}

TEST(KQMapClusterSelection, ClusterWhosePositionLiesOutsideTheRectangleIsDroppedWithItsLeaves) {
    // Two clusters of two: the rectangle holds both of the southern pair and only the nearer
    // point of the northern pair, whose centre lies outside it.
    const Annotations annotations = {at(60.0, 10.0), at(60.01, 10.0), at(60.1, 10.0),
                                     at(61.0, 10.0)};
    const auto root = buildTree(annotations);
    const Nodes shown = root->findChildrenInMapRect(2, between({60.2, 9.9}, {59.9, 10.1}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], root->children()[0]);
}

TEST(KQMapClusterSelection, ClusterWhoseRectangleHasNoWidthIsFound) {
    // All points share one longitude, so every cluster's rectangle has width 0.
    // Four of them are the root's grandchildren, each holding four of the points.
    const auto root = buildTree(line(16));
    const Nodes shown = root->findChildrenInMapRect(4, between({60.2, 9.9}, {59.9, 10.1}));
    Nodes grandchildren;
    for (const KQMapCluster* child : root->children()) {
        for (const KQMapCluster* grandchild : child->children())
            grandchildren.push_back(grandchild);
    }
    EXPECT_EQ(shown, grandchildren);
}

// count points on latitude 60 from longitude 10 eastward, 0.01 degrees apart.
Annotations row(int count) {
    Annotations annotations;
    for (int k = 0; k < count; ++k)
        annotations.push_back(at(60.0, 10.0 + 0.01 * k));
    return annotations;
}

TEST(KQMapClusterSelection, RectangleWhoseEdgeLiesOnTheLineOfPointsSelectsThemAll) {
    // Every cluster's rectangle has no width (points on a meridian) or no height (points on a
    // parallel), on the line where one edge of the rectangle lies: touching counts, so the
    // descent reaches every leaf.
    const double side = 1000.0;
    const mapkit::MapPoint north = mapkit::mapPointForCoordinate({60.2, 10.0});
    const mapkit::MapPoint south = mapkit::mapPointForCoordinate({59.9, 10.0});
    const mapkit::MapPoint west = mapkit::mapPointForCoordinate({60.0, 9.9});
    const mapkit::MapPoint east = mapkit::mapPointForCoordinate({60.0, 10.3});
    struct Case {
        const char* edge;
        Annotations points;
        MapRect rect;
    };
    const Case cases[] = {
        {"west edge on a meridian", line(16), {{north.x, north.y}, {side, south.y - north.y}}},
        {"east edge on a meridian",
         line(16),
         {{north.x - side, north.y}, {side, south.y - north.y}}},
        {"north edge on a parallel", row(16), {{west.x, west.y}, {east.x - west.x, side}}},
        {"south edge on a parallel", row(16), {{west.x, west.y - side}, {east.x - west.x, side}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        const bool onTheEdge = c.rect.minX() == north.x || c.rect.maxX() == north.x ||
                               c.rect.minY() == west.y || c.rect.maxY() == west.y;
        ASSERT_TRUE(onTheEdge) << "the edge misses the points by a rounding";
        const auto root = buildTree(c.points);
        const Nodes shown = root->findChildrenInMapRect(16, c.rect);
        EXPECT_EQ(shown.size(), c.points.size());
        EXPECT_TRUE(allLeaves(shown));
    }
}

} // namespace
