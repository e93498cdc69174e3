#include "ClusterTestSupport.h"

#include <gtest/gtest.h>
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
        if (what == 0 && !set.annotations.empty()) {
            set.annotations.push_back(std::make_shared<TestAnnotation>(
                set.annotations[random() % set.annotations.size()]->coordinate()));
        } else if (what == 1) {
            set.annotations.push_back(at(latitude(random), 10.0));
        } else {
            set.annotations.push_back(at(latitude(random), longitude(random)));
        }
    }
    const mapkit::MapPoint a = mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
    const mapkit::MapPoint b = mapkit::mapPointForCoordinate({latitude(random), longitude(random)});
    set.rect = {{std::min(a.x, b.x), std::min(a.y, b.y)},
                {std::abs(a.x - b.x), std::abs(a.y - b.y)}};
    set.count = std::uniform_int_distribution<std::int64_t>{0, 40}(random);
    return set;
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
            if (set.annotations.empty())
                break;
            ASSERT_EQ(children.size(), 2u);
            EXPECT_EQ(children[0]->numberOfChildren() + children[1]->numberOfChildren(),
                      node->numberOfChildren());
            EXPECT_EQ(children[0]->depth(), node->depth() + 1);
            EXPECT_TRUE(node->isAncestorOf(children[0]) && node->isAncestorOf(children[1]));
            pending.insert(pending.end(), children.begin(), children.end());
        }
        ASSERT_EQ(seen.size(), set.annotations.size()) << "round " << round;
        for (const auto& annotation : set.annotations)
            EXPECT_EQ(seen[annotation.get()], 1);
        if (!set.annotations.empty()) {
            EXPECT_EQ(root->numberOfChildren(), static_cast<std::int64_t>(set.annotations.size()));
        }

        // No selection holds more than the limit, nor a node together with its ancestor.
        const Nodes shown = root->findChildrenInMapRect(set.count, set.rect);
        EXPECT_LE(shown.size(), static_cast<std::size_t>(set.count)) << "round " << round;
        for (const KQMapCluster* a : shown) {
            for (const KQMapCluster* b : shown)
                EXPECT_FALSE(a->isAncestorOf(b)) << "round " << round;
            if (a->annotation() == nullptr && !set.annotations.empty()) {
                EXPECT_TRUE(mapkit::mapRectContainsPoint(
                    set.rect, mapkit::mapPointForCoordinate(a->clusterCoordinate())));
            }
        }
    }
}

} // namespace
