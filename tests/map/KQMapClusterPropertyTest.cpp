/*
 * Random point sets check the cluster tree in three ways: against a slow reference tree, against
 * itself with unusable coordinates mixed in, and against structural rules that hold for any set.
 * In the two comparisons, a set is built into two trees, both are asked for a selection with the
 * same view and limit, and each selected node is reduced to plain values, since nodes of different
 * trees have different addresses. Result order counts too, so the reference has to visit children
 * and list leaves in the same order as the real tree. Each test seeds its own generator with a
 * constant, so a failing round can be run again.
 */
#include "ClusterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>

namespace {

using namespace cluster_test;
using Nodes = std::vector<const KQMapCluster*>;

struct RandomSet {
    Annotations annotations;
    mapkit::MapRect rect;
    std::int64_t count;
};

// Sets of up to 300 points, some of them on shared spots and lines, with a rectangle somewhere
// around them and a limit from 0 to 40.
RandomSet makeRandomSet(std::mt19937& random) {
    std::uniform_int_distribution<int> size{0, 300};
    std::uniform_real_distribution<double> latitude{59.0, 61.0};
    std::uniform_real_distribution<double> longitude{9.0, 12.0};
    std::uniform_int_distribution<int> kind{0, 9};
    RandomSet set;
    const int n = size(random);
    for (int k = 0; k < n; ++k) {
        const int what = kind(random);
        // A shared spot is a new object at an existing coordinate, so the two differ only by
        // identity. While the list is still empty there is nothing to copy, and the draw falls
        // through to a free point.
        if (what == 0 && !set.annotations.empty()) {
            set.annotations.push_back(std::make_shared<TestAnnotation>(
                set.annotations[random() % set.annotations.size()]->coordinate()));
        } else if (what == 1) {
            // Points on one longitude have no spread in x, which leads to splits by list order.
            set.annotations.push_back(at(latitude(random), 10.0));
        } else {
            set.annotations.push_back(at(latitude(random), longitude(random)));
        }
    }
    const mapkit::MapPoint a = mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
    const mapkit::MapPoint b = mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
    // Taking the smaller corner and absolute differences keeps width and height from going
    // negative, whichever way the two random corners lie.
    set.rect = {{std::min(a.x, b.x), std::min(a.y, b.y)},
                {std::abs(a.x - b.x), std::abs(a.y - b.y)}};
    set.count = std::uniform_int_distribution<std::int64_t>{0, 40}(random);
    return set;
}

// A plain model of the tree and of its selection, step by step as the cluster tree is meant to
// work: recursive, one node object each, every list copied. It knows nothing of how the real tree
// lays out its nodes, so where the two agree on random sets the real one is right.
namespace model {

struct Node {
    std::int64_t depth{0};
    // Stays empty for the root. That is harmless because find starts from the root and tests only
    // the rectangles of children.
    mapkit::MapRect rect;
    // The point's own coordinate for a leaf, the centre for a cluster, and the invalid coordinate
    // for a tree without points.
    location::Coordinate2D coordinate{};
    // Set only when the node holds exactly one point; find and shownBy tell leaves from clusters
    // by it.
    std::shared_ptr<mapkit::Annotation> leaf;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    Annotations under;
};

struct Point {
    std::shared_ptr<mapkit::Annotation> annotation;
    mapkit::MapPoint at;
};

// Needs at least one point: an empty list would leave the starting values in place and give a
// negative size. The callers ensure this, since both sides of a split are non-empty. Starting the
// maxima at 0 relies on map points not being negative.
mapkit::MapRect boundsOf(const std::vector<Point>& points) {
    double minX = 3.4028234663852886e38;
    double minY = 3.4028234663852886e38;
    double maxX = 0.0;
    double maxY = 0.0;
    for (const Point& p : points) {
        minX = std::min(minX, p.at.x);
        minY = std::min(minY, p.at.y);
        maxX = std::max(maxX, p.at.x);
        maxY = std::max(maxY, p.at.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// Splits the points in two and recurses until one is left. The cut runs through the mean, across
// the direction in which the points spread most.
std::unique_ptr<Node> make(const std::vector<Point>& points, std::int64_t depth,
                           mapkit::MapRect rect) {
    auto node = std::make_unique<Node>();
    node->depth = depth;
    node->rect = rect;
    for (const Point& p : points)
        node->under.push_back(p.annotation);
    const std::size_t count = points.size();
    if (count == 0) {
        node->coordinate = mapkit::kInvalidCoordinate;
        return node;
    }
    if (count == 1) {
        node->leaf = points[0].annotation;
        node->coordinate = points[0].annotation->coordinate();
        return node;
    }
    const double n = static_cast<double>(count);
    double sumX = 0.0;
    double sumY = 0.0;
    for (const Point& p : points) {
        sumX += p.at.x;
        sumY += p.at.y;
    }
    const mapkit::MapPoint c{sumX / n, sumY / n};
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (const Point& p : points) {
        sxx += (p.at.x - c.x) * (p.at.x - c.x);
        syy += (p.at.y - c.y) * (p.at.y - c.y);
        sxy += (p.at.x - c.x) * (p.at.y - c.y);
    }
    double a = 0.0;
    double b = 1.0;
    if (std::abs(sxy) / n > 1e-4) {
        // The larger eigenvalue of the scatter matrix; (a, b) becomes its eigenvector, the
        // direction of greatest spread. For points (0,0), (2,1), (4,2) the sums are sxx 8, syy 2,
        // sxy 4, so lambda is (10 + 10) / 2 = 10 and (a, b) is (4, 2), along the line through
        // them.
        const double lambda =
            ((sxx + syy) + std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy)) / 2;
        a = sxy;
        b = lambda - sxx;
    } else if (sxx > syy) {
        a = 1.0;
        b = 0.0;
    }
    std::vector<Point> left;
    std::vector<Point> right;
    // Cuts by list order, with the odd point going right: 5 points give 2 and 3. With two or more
    // points neither side is empty, so the recursion ends.
    const auto halves = [&] {
        left.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(count / 2));
        right.assign(points.begin() + static_cast<std::ptrdiff_t>(count / 2), points.end());
    };
    // Almost no spread in x or in y means a shared spot or a line along one axis. List order
    // decides then, which makes the order of the input part of the result.
    if (sxx / n < 1e-4 || syy / n < 1e-4) {
        halves();
    } else {
        // The sign of the projection on (a, b) picks the side, and a point exactly on the cut goes
        // right. In the example above, (4,2) goes left and the other two go right.
        for (const Point& p : points)
            (a * (p.at.x - c.x) + b * (p.at.y - c.y) > 0 ? left : right).push_back(p);
        // Left open by the rules; the tree under test takes halves as well.
        if (left.empty() || right.empty())
            halves();
    }
    // The mean is taken in map points and only then converted, so it is not the average of the
    // latitudes and longitudes.
    node->coordinate = mapkit::coordinateForMapPoint(c);
    node->left = make(left, depth + 1, boundsOf(left));
    node->right = make(right, depth + 1, boundsOf(right));
    return node;
}

std::unique_ptr<Node> tree(const Annotations& annotations) {
    std::vector<Point> points;
    for (const auto& annotation : annotations)
        points.push_back({annotation, mapkit::mapPointForCoordinate(annotation->coordinate())});
    return make(points, 0, {});
}

// Strict: a node is not its own ancestor. The depth test ends the search early, as nothing below a
// node at the same depth or deeper can be the one sought. Checking left alone is enough because
// make sets both children or neither.
bool isAncestor(const Node* node, const Node* of) {
    if (node->depth >= of->depth || !node->left)
        return false;
    if (node->left.get() == of || node->right.get() == of)
        return true;
    return isAncestor(node->left.get(), of) || isAncestor(node->right.get(), of);
}

using List = std::vector<const Node*>;

void removeAncestorsOf(List& clusters, const List& leaves) {
    List keep;
    for (const Node* cluster : clusters) {
        bool ancestor = false;
        for (const Node* leaf : leaves)
            ancestor = ancestor || isAncestor(cluster, leaf);
        if (!ancestor)
            keep.push_back(cluster);
    }
    clusters = keep;
}

// Descends level by level while there is room. Limits 0 and 1 skip the loop: with 0 the lone root
// exceeds the limit and the empty saved lists replace it, with 1 the root stays if its position
// lies in r.
List find(const Node* root, std::int64_t count, const mapkit::MapRect& r) {
    const std::uint64_t limit = static_cast<std::uint64_t>(count);
    List clusters{root};
    List leaves;
    List savedClusters;
    List savedLeaves;
    if (limit > 1) {
        bool last = false;
        while (!last) {
            // Snapshot from before the pass, so that a pass that overshoots can be undone as a
            // whole.
            savedLeaves = leaves;
            savedClusters = clusters;
            List next;
            for (const Node* cluster : clusters) {
                for (const Node* child : {cluster->left.get(), cluster->right.get()}) {
                    if (child == nullptr)
                        continue;
                    // A leaf is taken without asking whether it lies in r; only clusters are
                    // tested against the rectangle.
                    if (child->leaf)
                        leaves.push_back(child);
                    else if (mapkit::mapRectIntersectsRect(r, child->rect))
                        next.push_back(child);
                }
            }
            // With no cluster to go on to, the old list stays, so that a cluster whose children
            // all missed r can still be shown itself.
            if (next.empty())
                last = true;
            else
                clusters = next;
            if (clusters.size() + leaves.size() >= limit)
                last = true;
        }
    }
    // Must come before the limit is checked. With two points and limit 2, the pass takes both
    // leaves while the root is still listed, which makes 3; dropping the root first leaves 2, and
    // the pass stands.
    removeAncestorsOf(clusters, leaves);
    // If 16 visible points split evenly and the limit is 5, passes give 2, 4 and then 8 nodes, so
    // the selection goes back to 4.
    if (clusters.size() + leaves.size() > limit) {
        clusters = savedClusters;
        leaves = savedLeaves;
        removeAncestorsOf(clusters, leaves);
    }
    // Leaves come first and unfiltered, then the clusters whose position lies in r. A root that is
    // itself a leaf is still in the cluster list, so it is filtered too.
    List result = leaves;
    for (const Node* cluster : clusters) {
        if (mapkit::mapRectContainsPoint(r, mapkit::mapPointForCoordinate(cluster->coordinate)))
            result.push_back(cluster);
    }
    return result;
}

} // namespace model

// What a selected node shows: whether it is a leaf, where it stands and what lies under it.
struct Shown {
    bool leaf;
    location::Coordinate2D coordinate;
    Annotations under;

    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shownBy(const Nodes& nodes) {
    std::vector<Shown> shown;
    for (const KQMapCluster* node : nodes) {
        shown.push_back({node->annotation() != nullptr, node->clusterCoordinate(),
                         node->originalAnnotations()});
    }
    return shown;
}

std::vector<Shown> shownBy(const model::List& nodes) {
    std::vector<Shown> shown;
    for (const model::Node* node : nodes) {
        // The model keeps each node's points in list order; the tree gives them leaf by leaf.
        Annotations under;
        // Walks with a stack, pushing right before left so that left is popped first and leaves
        // come out from left to right.
        std::vector<const model::Node*> pending{node};
        while (!pending.empty()) {
            const model::Node* next = pending.back();
            pending.pop_back();
            if (next->leaf)
                under.push_back(next->leaf);
            if (next->right)
                pending.push_back(next->right.get());
            if (next->left)
                pending.push_back(next->left.get());
        }
        shown.push_back({node->leaf != nullptr, node->coordinate, under});
    }
    return shown;
}

// Views of the random set's area, of parts of it and of the whole world.
std::vector<mapkit::MapRect> viewsFor(const RandomSet& set, std::mt19937& random) {
    std::vector<mapkit::MapRect> views{set.rect,
                                       {{0, 0}, {mapkit::kWorldSize, mapkit::kWorldSize}}};
    std::uniform_real_distribution<double> latitude{59.0, 61.0};
    std::uniform_real_distribution<double> longitude{9.0, 12.0};
    for (int k = 0; k < 4; ++k) {
        const mapkit::MapPoint a =
            mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
        const mapkit::MapPoint b =
            mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
        views.push_back(
            {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(a.x - b.x), std::abs(a.y - b.y)}});
    }
    return views;
}

TEST(KQMapClusterProperties, SelectionsEqualThoseOfAPlainModel) {
    std::mt19937 random{4102};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const RandomSet set = makeRandomSet(random);
        const auto root = buildTree(set.annotations);
        const auto expected = model::tree(set.annotations);
        for (const mapkit::MapRect& view : viewsFor(set, random)) {
            // 0 and 1 never descend, the middle values tend to stop part way, and a limit at or
            // above the set's size leaves room for every leaf.
            for (std::int64_t count :
                 {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3},
                  std::int64_t{5}, std::int64_t{16}, std::int64_t{32}, set.count}) {
                ASSERT_EQ(shownBy(root->findChildrenInMapRect(count, view)),
                          shownBy(model::find(expected.get(), count, view)))
                    << "N " << count;
            }
        }
    }
}

// Annotations whose coordinates have no place on the map change nothing for the others: for
// every view and N, the selection shows what it shows over the list without them.
TEST(KQMapClusterProperties, UnplaceableAnnotationsChangeNoSelection) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Latitudes beyond 90 degrees, longitudes beyond 180, and NaN in either or both places. The
    // draw below takes its index modulo 7, so it must change with the length of this array.
    const location::Coordinate2D unplaceable[] = {{95.0, 0.0},  {-90.5, 10.0}, {60.0, 180.5},
                                                  {60.0, -200}, {nan, 10.0},   {60.0, nan},
                                                  {nan, nan}};
    std::mt19937 random{4103};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const RandomSet set = makeRandomSet(random);
        Annotations mixed = set.annotations;
        const int bad = std::uniform_int_distribution<int>{1, 4}(random);
        for (int k = 0; k < bad; ++k) {
            // Any position, the end included. Position matters because of splits by list order:
            // four points on one longitude split 2 and 2, but a bad one counted at the front would
            // make it 2 of 5, leaving only one real point on the left.
            const auto where = static_cast<std::ptrdiff_t>(random() % (mixed.size() + 1));
            mixed.insert(mixed.begin() + where,
                         std::make_shared<TestAnnotation>(unplaceable[random() % 7]));
        }
        const auto root = buildTree(mixed);
        const auto clean = buildTree(set.annotations);
        for (const mapkit::MapRect& view : viewsFor(set, random)) {
            for (std::int64_t count :
                 {std::int64_t{1}, std::int64_t{2}, std::int64_t{7}, std::int64_t{16}, set.count}) {
                ASSERT_EQ(shownBy(root->findChildrenInMapRect(count, view)),
                          shownBy(clean->findChildrenInMapRect(count, view)))
                    << "N " << count;
            }
        }
    }
}

TEST(KQMapClusterProperties, RandomTreesAndSelectionsKeepTheirPromises) {
    std::mt19937 random{4101};
    for (int round = 0; round < 150; ++round) {
        const RandomSet set = makeRandomSet(random);
        const auto root = buildTree(set.annotations);

        // Every annotation lies under exactly one leaf; clusters have two children that share
        // out their points.
        std::map<const mapkit::Annotation*, int> seen;
        std::vector<const KQMapCluster*> pending{root.get()};
        while (!pending.empty()) {
            const KQMapCluster* node = pending.back();
            pending.pop_back();
            const Nodes children = node->children();
            if (node->annotation() != nullptr) {
                EXPECT_TRUE(children.empty());
                ++seen[node->annotation()->annotation().get()];
                continue;
            }
            // The root of an empty set is neither a leaf nor a parent, so the checks on children
            // do not apply to it.
            if (set.annotations.empty())
                break;
            // Has to stop the test on failure, since the next lines index both children.
            ASSERT_EQ(children.size(), 2u);
            EXPECT_EQ(children[0]->numberOfChildren() + children[1]->numberOfChildren(),
                      node->numberOfChildren());
            EXPECT_EQ(children[0]->depth(), node->depth() + 1);
            EXPECT_TRUE(node->isAncestorOf(children[0]) && node->isAncestorOf(children[1]));
            pending.insert(pending.end(), children.begin(), children.end());
        }
        // Comes before the lookups below, because looking up a missing key would add it. Equal
        // sizes together with a count of 1 for each annotation rule out lost, repeated and foreign
        // ones.
        ASSERT_EQ(seen.size(), set.annotations.size()) << "round " << round;
        for (const auto& annotation : set.annotations)
            EXPECT_EQ(seen[annotation.get()], 1);
        if (!set.annotations.empty()) {
            EXPECT_EQ(root->numberOfChildren(), static_cast<std::int64_t>(set.annotations.size()));
        }

        // No selection holds more than the limit, nor a node together with its ancestor.
        const Nodes shown = root->findChildrenInMapRect(set.count, set.rect);
        EXPECT_LE(shown.size(), static_cast<std::size_t>(set.count)) << "round " << round;
        // Pairs include a node with itself, so this also requires that no node counts as its own
        // ancestor.
        for (const KQMapCluster* a : shown) {
            for (const KQMapCluster* b : shown)
                EXPECT_FALSE(a->isAncestorOf(b)) << "round " << round;
            // Only clusters have to lie in the rectangle; a leaf may be shown outside it when its
            // parent was descended into.
            if (a->annotation() == nullptr && !set.annotations.empty()) {
                EXPECT_TRUE(mapkit::mapRectContainsPoint(
                    set.rect, mapkit::mapPointForCoordinate(a->clusterCoordinate())));
            }
        }
    }
}

} // namespace
