#include "ClusterTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <pthread.h>

namespace {

using namespace cluster_test;
using mapkit::MapPoint;

// Points on a diagonal whose distances from the first grow geometrically: each split leaves the
// farthest few on their own, so the tree is deeper than a balanced one.
Annotations geometricDiagonal(int count) {
    Annotations annotations;
    const MapPoint first{0.5 * mapkit::kWorldSize, 0.4 * mapkit::kWorldSize};
    double distance = 1.0;
    for (int k = 0; k < count; ++k) {
        annotations.push_back(std::make_shared<TestAnnotation>(
            mapkit::coordinateForMapPoint({first.x + distance, first.y + distance})));
        distance *= 1.9;
    }
    return annotations;
}

std::int64_t deepest(const KQMapCluster* root) {
    std::int64_t depth = 0;
    std::vector<const KQMapCluster*> pending{root};
    while (!pending.empty()) {
        const KQMapCluster* node = pending.back();
        pending.pop_back();
        depth = std::max(depth, node->depth());
        for (const KQMapCluster* child : node->children())
            pending.push_back(child);
    }
    return depth;
}

TEST(KQMapClusterTree, DegenerateSetBuildsOnASmallStack) {
    // A build whose stack use followed the tree's depth would overflow this thread's stack.
    struct Job {
        Annotations annotations;
        std::shared_ptr<const KQMapCluster> root;
    } job{geometricDiagonal(30), nullptr};
    for (int k = 0; k < 20'000; ++k)
        job.annotations.push_back(job.annotations[static_cast<std::size_t>(k % 30)]);

    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        auto* j = static_cast<Job*>(argument);
        j->root = buildTree(j->annotations);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);

    ASSERT_NE(job.root, nullptr);
    EXPECT_EQ(job.root->numberOfChildren(), 20'030);
    // A balanced tree of this size would be 15 levels deep.
    EXPECT_GT(deepest(job.root.get()), 15);
}

} // namespace
