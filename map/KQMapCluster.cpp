#include "map/KQMapCluster.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

namespace {

constexpr double kThreshold = 1e-4;
// The running minimum of a rectangle's bounds starts at the largest float, the maximum at 0.
constexpr double kSideMinimumStart = 3.4028234663852886e38;

// Fills the first integer conversion of a title format with the count. The format comes from the
// string table, so it is never handed to printf as it stands: any other conversion is kept as
// text, and "%%" reads as "%".
std::string fillCount(const std::string& format, std::int64_t count) {
    std::string out;
    bool filled = false;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        const std::size_t flagsStart = j;
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string::npos)
            ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
            ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                ++j;
        }
        const std::size_t conversionEnd = j;
        while (j < format.size() && std::string_view("hlqjzt").find(format[j]) != std::string::npos)
            ++j;
        const bool integer =
            j < format.size() && std::string_view("diu").find(format[j]) != std::string::npos;
        if (filled || !integer || conversionEnd - flagsStart > 16) {
            out += format[i++];
            continue;
        }
        std::string conversion{"%"};
        conversion.append(format, flagsStart, conversionEnd - flagsStart);
        conversion.append("lld");
        char buffer[64];
        const int length =
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<long long>(count));
        out.append(buffer, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof buffer} - 1)));
        filled = true;
        i = j + 1;
    }
    return out;
}

} // namespace

struct KQMapCluster::Tree {
    struct ClusterGeometry {
        mapkit::MapPoint centre;
        mapkit::MapRect rect;
    };

    // Level by level, each level from left to right.
    std::unique_ptr<KQMapCluster[]> nodes;
    // One entry for each cluster, in the order of the nodes.
    std::vector<ClusterGeometry> clusters;
    // In the caller's order.
    std::vector<KQMapPointAnnotation> points;
    // For each leaf, left to right, the index of its point.
    std::vector<std::uint32_t> leafOrder;
    // In the caller's order, each point's annotation's coordinate as the tree was made.
    std::vector<location::Coordinate2D> coordinates;
    mapkit::MapRect rootRect;
    std::int64_t rootDepth{0};
    std::string clusterTitle;
    bool showSubtitle{true};
    Localizer localizer;

    const KQMapPointAnnotation& leafPoint(std::uint32_t leaf) const {
        return points[leafOrder[leaf]];
    }
};

// Builds the nodes top down, a level at a time, without recursion: a degenerate set can make
// the tree as deep as the set is long. The points of a node occupy one range of the working
// arrays, in the caller's order; a split reorders the range stably so that each side's points
// stay in order and the final arrangement is the order of the leaves. Each node's subtree is
// fixed by its own points alone, so the order in which nodes are made does not change the tree.
//
// Each pass runs over a node's points in their order, so that every sum is the one the points'
// order gives. A node's bounding rectangle, which its parent's split defines, is taken in the
// node's own scatter pass: it is the same rectangle, and that pass has the points at hand.
class KQMapCluster::Builder {
public:
    Builder(Tree& tree, double gamma) : m_tree{tree}, m_gamma{gamma} {}

    void build() {
        const std::size_t count = m_tree.points.size();
        m_tree.nodes.reset(new KQMapCluster[count == 0 ? 1 : 2 * count - 1]);
        m_tree.clusters.reserve(count == 0 ? 0 : count - 1);
        m_tree.leafOrder.resize(count);
        m_tree.coordinates.reserve(count);
        std::iota(m_tree.leafOrder.begin(), m_tree.leafOrder.end(), std::uint32_t{0});
        m_xs.resize(count);
        m_ys.resize(count);
        m_scratchXs.resize(count);
        m_scratchYs.resize(count);
        m_scratchOrder.resize(count);

        // A leaf stands where its annotation stood when the tree was made, even should the
        // annotation move later. The coordinates are read here, in the caller's order, where
        // the annotations lie in the order they were made, rather than leaf by leaf.
        mapkit::MapPoint sum;
        for (std::size_t k = 0; k < count; ++k) {
            m_tree.coordinates.push_back(m_tree.points[k].annotation()->coordinate());
            const mapkit::MapPoint point = m_tree.points[k].mapPoint();
            m_xs[k] = point.x;
            m_ys[k] = point.y;
            sum.x += point.x;
            sum.y += point.y;
        }
        m_level.push_back({0, static_cast<std::uint32_t>(count), 0, sum});
        while (!m_level.empty()) {
            m_nextLevel.clear();
            for (const Range& range : m_level)
                makeNode(range);
            m_level.swap(m_nextLevel);
        }
    }

private:
    // A node still to be made: its points and their sums.
    struct Range {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t depth;
        mapkit::MapPoint sum;
    };

    void makeNode(const Range& range) {
        KQMapCluster& node = m_tree.nodes[m_nextNode++];
        node.m_tree = &m_tree;
        node.m_relativeDepth = range.depth;
        node.m_firstLeaf = range.begin;
        node.m_leafCount = range.end - range.begin;
        node.m_geometry = 0;
        if (node.m_leafCount < 2)
            return;

        const double n = node.m_leafCount;
        const mapkit::MapPoint mean{range.sum.x / n, range.sum.y / n};
        const mapkit::MapPoint centre = m_gamma == 1.0 ? mean : weightedCentre(range, mean);

        double sxx = 0.0;
        double syy = 0.0;
        double sxy = 0.0;
        double minX = kSideMinimumStart;
        double minY = kSideMinimumStart;
        double maxX = 0.0;
        double maxY = 0.0;
        const double* const xs = m_xs.data();
        const double* const ys = m_ys.data();
        const std::uint32_t end = range.end;
        for (std::uint32_t k = range.begin; k < end; ++k) {
            const double x = xs[k];
            const double y = ys[k];
            const double dx = x - centre.x;
            const double dy = y - centre.y;
            sxx += dx * dx;
            syy += dy * dy;
            sxy += dx * dy;
            minX = x < minX ? x : minX;
            minY = y < minY ? y : minY;
            maxX = x > maxX ? x : maxX;
            maxY = y > maxY ? y : maxY;
        }
        node.m_geometry = static_cast<std::uint32_t>(m_tree.clusters.size());
        m_tree.clusters.push_back({centre, {{minX, minY}, {maxX - minX, maxY - minY}}});

        mapkit::MapPoint leftSum;
        mapkit::MapPoint rightSum;
        std::uint32_t middle = range.begin;
        bool halves = sxx / n < kThreshold || syy / n < kThreshold;
        if (!halves) {
            double a = 0.0;
            double b = 1.0;
            if (std::abs(sxy) / n > kThreshold) {
                const double lambda =
                    ((sxx + syy) + std::sqrt((sxx - syy) * (sxx - syy) + 4.0 * sxy * sxy)) / 2.0;
                a = sxy;
                b = lambda - sxx;
            } else if (sxx > syy) {
                a = 1.0;
                b = 0.0;
            }
            middle = splitByProjection(range, centre, a, b, leftSum, rightSum);
            // In exact arithmetic both sides hold points; should rounding (or a point without
            // a place on the map, given to a node directly) leave one empty, the halves keep
            // the tree finite.
            halves = middle == range.begin || middle == range.end;
        }
        if (halves) {
            middle = range.begin + node.m_leafCount / 2;
            leftSum = sumOf(range.begin, middle);
            rightSum = sumOf(middle, range.end);
        }

        // Nodes are made in the order of their places, so the children's places are the next two
        // after those already given out: the cluster made k-th has its children at 2k + 1.
        m_nextLevel.push_back({range.begin, middle, range.depth + 1, leftSum});
        m_nextLevel.push_back({middle, range.end, range.depth + 1, rightSum});
    }

    // Far points weigh more when gamma is above 1, near ones when it is below.
    mapkit::MapPoint weightedCentre(const Range& range, mapkit::MapPoint mean) {
        double* weights = m_scratchXs.data();
        double farthest = 0.0;
        for (std::uint32_t k = range.begin; k < range.end; ++k) {
            const double meters = mapkit::metersBetweenMapPoints({m_xs[k], m_ys[k]}, mean);
            weights[k - range.begin] = meters;
            farthest = meters > farthest ? meters : farthest;
        }
        double sumW = 0.0;
        double sumWX = 0.0;
        double sumWY = 0.0;
        double heaviest = 0.0;
        for (std::uint32_t k = range.begin; k < range.end; ++k) {
            const double ratio = farthest == 0.0 ? 1.0 : weights[k - range.begin] / farthest;
            const double w = std::pow(ratio, m_gamma - 1.0);
            weights[k - range.begin] = w;
            heaviest = w > heaviest ? w : heaviest;
            sumW += w;
            sumWX += w * m_xs[k];
            sumWY += w * m_ys[k];
        }
        const mapkit::MapPoint centre{sumWX / sumW, sumWY / sumW};
        if (std::isfinite(centre.x) && std::isfinite(centre.y))
            return centre;
        // The weights overflowed: with gamma below 1 a point on the mean weighs infinitely
        // much. The points of the greatest weight then share the centre equally, the limit of
        // the weighted mean as their weight grows.
        mapkit::MapPoint sum;
        double heavy = 0.0;
        for (std::uint32_t k = range.begin; k < range.end; ++k) {
            if (weights[k - range.begin] == heaviest) {
                sum.x += m_xs[k];
                sum.y += m_ys[k];
                heavy += 1.0;
            }
        }
        return heavy > 0.0 ? mapkit::MapPoint{sum.x / heavy, sum.y / heavy} : centre;
    }

    // Points of positive projection go left, all others right; returns where the right begins.
    // The side of a point is as good as random, so the loop does not branch on it: every point
    // is written to both destinations and only the chosen one advances, and each side's sums
    // take the point or a zero through a bit mask.
    std::uint32_t splitByProjection(const Range& range, mapkit::MapPoint centre, double a, double b,
                                    mapkit::MapPoint& leftSum, mapkit::MapPoint& rightSum) {
        const std::uint32_t begin = range.begin;
        const std::uint32_t end = range.end;
        double* const xs = m_xs.data();
        double* const ys = m_ys.data();
        std::uint32_t* const order = m_tree.leafOrder.data();
        double* const spillXs = m_scratchXs.data();
        double* const spillYs = m_scratchYs.data();
        std::uint32_t* const spillOrder = m_scratchOrder.data();
        mapkit::MapPoint left;
        mapkit::MapPoint right;
        std::uint32_t write = begin;
        std::uint32_t spilled = 0;
        for (std::uint32_t k = begin; k < end; ++k) {
            const double x = xs[k];
            const double y = ys[k];
            const std::uint32_t id = order[k];
            const bool toLeft = a * (x - centre.x) + b * (y - centre.y) > 0.0;
            xs[write] = x;
            ys[write] = y;
            order[write] = id;
            spillXs[spilled] = x;
            spillYs[spilled] = y;
            spillOrder[spilled] = id;
            write += toLeft;
            spilled += !toLeft;
            const std::uint64_t mask = std::uint64_t{0} - std::uint64_t{toLeft};
            left.x += masked(x, mask);
            left.y += masked(y, mask);
            right.x += masked(x, ~mask);
            right.y += masked(y, ~mask);
        }
        std::copy_n(spillXs, spilled, xs + write);
        std::copy_n(spillYs, spilled, ys + write);
        std::copy_n(spillOrder, spilled, order + write);
        leftSum = left;
        rightSum = right;
        return write;
    }

    // The value where the mask is all ones, +0 where it is zero.
    static double masked(double value, std::uint64_t mask) {
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & mask);
    }

    mapkit::MapPoint sumOf(std::uint32_t begin, std::uint32_t end) const {
        mapkit::MapPoint sum;
        for (std::uint32_t k = begin; k < end; ++k) {
            sum.x += m_xs[k];
            sum.y += m_ys[k];
        }
        return sum;
    }

    Tree& m_tree;
    double m_gamma;
    std::uint32_t m_nextNode{0};
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    std::vector<double> m_scratchXs;
    std::vector<double> m_scratchYs;
    std::vector<std::uint32_t> m_scratchOrder;
    std::vector<Range> m_level;
    std::vector<Range> m_nextLevel;
};

std::shared_ptr<const KQMapCluster>
KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
    std::vector<KQMapPointAnnotation> annotations, double gamma, std::string clusterTitle,
    bool showSubtitle, Localizer localizer) {
    // A point without a place on the map (its coordinate out of range or not a number) would
    // carry its NaN into the centre of every node above it. It is left out of the tree: never
    // shown, counted in no cluster, and the others' tree is the one built without it.
    std::erase_if(annotations, [](const KQMapPointAnnotation& point) {
        return std::isnan(point.mapPoint().x) || std::isnan(point.mapPoint().y);
    });
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double minX = infinity;
    double minY = infinity;
    double maxX = -infinity;
    double maxY = -infinity;
    for (const KQMapPointAnnotation& point : annotations) {
        minX = std::min(minX, point.mapPoint().x);
        minY = std::min(minY, point.mapPoint().y);
        maxX = std::max(maxX, point.mapPoint().x);
        maxY = std::max(maxY, point.mapPoint().y);
    }
    const mapkit::MapRect bounds = annotations.empty()
                                       ? mapkit::MapRect{{infinity, infinity}, {0.0, 0.0}}
                                       : mapkit::MapRect{{minX, minY}, {maxX - minX, maxY - minY}};
    return initWithAnnotationsAtDepthInMapRectGammaClusterTitleShowSubtitle(
        std::move(annotations), 0, bounds, gamma, std::move(clusterTitle), showSubtitle,
        std::move(localizer));
}

std::shared_ptr<const KQMapCluster>
KQMapCluster::initWithAnnotationsAtDepthInMapRectGammaClusterTitleShowSubtitle(
    std::vector<KQMapPointAnnotation> annotations, std::int64_t depth,
    const mapkit::MapRect& mapRect, double gamma, std::string clusterTitle, bool showSubtitle,
    Localizer localizer) {
    auto tree = std::make_shared<Tree>();
    tree->points = std::move(annotations);
    tree->rootRect = mapRect;
    tree->rootDepth = depth;
    tree->clusterTitle = std::move(clusterTitle);
    tree->showSubtitle = showSubtitle;
    tree->localizer = std::move(localizer);
    Builder(*tree, gamma).build();
    const KQMapCluster* root = &tree->nodes[0];
    return std::shared_ptr<const KQMapCluster>(std::move(tree), root);
}

bool KQMapCluster::isRoot() const {
    return this == m_tree->nodes.get();
}

const KQMapCluster* KQMapCluster::leftChild() const {
    return &m_tree->nodes[2 * std::size_t{m_geometry} + 1];
}

location::Coordinate2D KQMapCluster::clusterCoordinate() const {
    if (m_leafCount == 0)
        return mapkit::kInvalidCoordinate;
    if (isLeaf())
        return m_tree->coordinates[m_tree->leafOrder[m_firstLeaf]];
    return mapkit::coordinateForMapPoint(m_tree->clusters[m_geometry].centre);
}

const KQMapPointAnnotation* KQMapCluster::annotation() const {
    return isLeaf() ? &m_tree->leafPoint(m_firstLeaf) : nullptr;
}

std::int64_t KQMapCluster::depth() const {
    return m_tree->rootDepth + std::int64_t{m_relativeDepth};
}

bool KQMapCluster::showSubtitle() const {
    return m_tree->showSubtitle;
}

mapkit::MapRect KQMapCluster::mapRect() const {
    if (isRoot())
        return m_tree->rootRect;
    if (isLeaf())
        return {m_tree->leafPoint(m_firstLeaf).mapPoint(), {0.0, 0.0}};
    return m_tree->clusters[m_geometry].rect;
}

std::vector<const KQMapCluster*> KQMapCluster::children() const {
    if (!hasChildren())
        return {};
    return {leftChild(), rightChild()};
}

bool KQMapCluster::isAncestorOf(const KQMapCluster* node) const {
    // The leaves of the nodes of a tree nest: a node lies below this one exactly when its leaves
    // are some, but not all, of this node's.
    return node != nullptr && node->m_tree == m_tree && node->m_leafCount < m_leafCount &&
           m_firstLeaf <= node->m_firstLeaf &&
           node->m_firstLeaf + node->m_leafCount <= m_firstLeaf + m_leafCount;
}

bool KQMapCluster::isRootClusterForAnnotation(const mapkit::Annotation* annotation) const {
    if (m_leafCount == 0)
        return false;
    for (std::uint32_t leaf = m_firstLeaf; leaf < m_firstLeaf + m_leafCount; ++leaf) {
        if (m_tree->leafPoint(leaf).annotation().get() == annotation)
            return true;
    }
    return false;
}

std::optional<std::string> KQMapCluster::title() const {
    if (isLeaf())
        return m_tree->leafPoint(m_firstLeaf).annotation()->title();
    return fillCount(m_tree->clusterTitle, numberOfChildren());
}

std::optional<std::string> KQMapCluster::subtitle() const {
    if (isLeaf())
        return m_tree->leafPoint(m_firstLeaf).annotation()->subtitle();
    if (!m_tree->showSubtitle)
        return std::nullopt;
    static const std::string key = "zoomToReveal";
    return m_tree->localizer ? m_tree->localizer(key) : key;
}

std::string KQMapCluster::description() const {
    return title().value_or(std::string{});
}

std::int64_t KQMapCluster::numberOfChildren() const {
    return std::max<std::int64_t>(m_leafCount, 1);
}

std::vector<std::shared_ptr<mapkit::Annotation>> KQMapCluster::originalAnnotations() const {
    std::vector<std::shared_ptr<mapkit::Annotation>> annotations;
    annotations.reserve(m_leafCount);
    for (std::uint32_t leaf = m_firstLeaf; leaf < m_firstLeaf + m_leafCount; ++leaf)
        annotations.push_back(m_tree->leafPoint(leaf).annotation());
    return annotations;
}

std::vector<const KQMapCluster*>
KQMapCluster::findChildrenInMapRect(std::int64_t count, const mapkit::MapRect& rect) const {
    // Counts are compared unsigned, as counts.
    const auto limit = static_cast<std::uint64_t>(count);
    NodeList clusters{this};
    NodeList leaves;
    NodeList savedClusters;
    NodeList savedLeaves;
    NodeList next;

    if (limit > 1) {
        for (;;) {
            savedClusters = clusters;
            savedLeaves = leaves;
            next.clear();
            for (const KQMapCluster* cluster : clusters) {
                if (!cluster->hasChildren())
                    continue;
                for (const KQMapCluster* child : {cluster->leftChild(), cluster->rightChild()}) {
                    if (child->isLeaf())
                        leaves.push_back(child);
                    else if (mapkit::mapRectIntersectsRect(rect, child->mapRect()))
                        next.push_back(child);
                }
            }
            bool lastPass = next.empty();
            if (!lastPass)
                clusters.swap(next);
            if (std::uint64_t{clusters.size() + leaves.size()} >= limit)
                lastPass = true;
            if (lastPass)
                break;
        }
    }

    cleanClustersFromAncestorsOfClusters(clusters, leaves);
    if (std::uint64_t{clusters.size() + leaves.size()} > limit) {
        // Undo the pass that went past the limit; without any pass nothing is left.
        clusters = std::move(savedClusters);
        leaves = std::move(savedLeaves);
        cleanClustersFromAncestorsOfClusters(clusters, leaves);
    }
    cleanClustersOutsideMapRect(clusters, rect);

    leaves.insert(leaves.end(), clusters.begin(), clusters.end());
    return leaves;
}

void KQMapCluster::cleanClustersFromAncestorsOfClusters(NodeList& clusters, const NodeList& nodes) {
    std::erase_if(clusters, [&nodes](const KQMapCluster* cluster) {
        return std::any_of(nodes.begin(), nodes.end(), [cluster](const KQMapCluster* node) {
            return cluster->isAncestorOf(node);
        });
    });
}

void KQMapCluster::cleanClustersOutsideMapRect(NodeList& clusters, const mapkit::MapRect& rect) {
    std::erase_if(clusters, [&rect](const KQMapCluster* cluster) {
        return !mapkit::mapRectContainsPoint(
            rect, mapkit::mapPointForCoordinate(cluster->clusterCoordinate()));
    });
}
