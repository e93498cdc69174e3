// The cluster tree at a million points, against supercluster loading the same points in the
// same run: the build's time as a ratio of supercluster's load (goal: at most 0.05), the
// selection of 16 nodes over a 30 km view (goal: under 10 us), and the bytes a point costs.
//
// The peer runs when bench/install-peers has installed it; without it the figures are given
// alone.

#include "bench/PlacedAnnotation.h"
#include "map/KQMapCluster.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kPoints = 1'000'000;
constexpr std::int64_t kShown = 16;
constexpr double kViewMeters = 30000.0;

// Uniform over Scandinavia: about one point for every two square kilometres.
std::vector<location::Coordinate2D> makeCoordinates() {
    std::mt19937_64 random{20240601};
    std::uniform_real_distribution<double> latitude{57.0, 71.0};
    std::uniform_real_distribution<double> longitude{4.0, 31.0};
    std::vector<location::Coordinate2D> coordinates(kPoints);
    for (location::Coordinate2D& coordinate : coordinates)
        coordinate = {latitude(random), longitude(random)};
    return coordinates;
}

struct Data {
    std::vector<location::Coordinate2D> coordinates = makeCoordinates();
    std::vector<std::shared_ptr<mapkit::Annotation>> annotations;
    std::vector<KQMapPointAnnotation> points;

    Data() {
        annotations.reserve(coordinates.size());
        points.reserve(coordinates.size());
        for (const location::Coordinate2D& coordinate : coordinates) {
            annotations.push_back(std::make_shared<bench::PlacedAnnotation>(coordinate));
            points.push_back(KQMapPointAnnotation::initWithAnnotation(annotations.back()));
        }
    }
};

Data& data() {
    static Data instance;
    return instance;
}

struct Peer {
    double loadMs{0.0};
    double heldBytes{0.0};
};

// Runs supercluster on the same points: its best load of five, and the most memory an index
// held.
Peer measurePeer() {
    const std::filesystem::path benchDir{TF_BENCH_DIR};
    if (!std::filesystem::exists(benchDir / "node_modules" / "supercluster")) {
        std::fprintf(stderr, "supercluster is not installed: run bench/install-peers\n");
        return {};
    }
    // A file of this run's own, so that runs side by side do not write over each other's.
    std::string name =
        (std::filesystem::temp_directory_path() / "tf-bench-cluster-XXXXXX").string();
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        std::fprintf(stderr, "cannot make a file for the peer's points in %s: %s\n",
                     std::filesystem::temp_directory_path().c_str(), std::strerror(errno));
        return {};
    }
    const std::filesystem::path file{name};
    bool written = false;
    if (FILE* out = fdopen(descriptor, "wb")) {
        written = true;
        for (const location::Coordinate2D& coordinate : data().coordinates) {
            const double pair[2] = {coordinate.longitude, coordinate.latitude};
            written = written && std::fwrite(pair, sizeof pair, 1, out) == 1;
        }
        written = std::fclose(out) == 0 && written;
    } else {
        close(descriptor);
    }
    if (!written) {
        std::fprintf(stderr, "cannot write the peer's points to %s: %s\n", file.c_str(),
                     std::strerror(errno));
        std::filesystem::remove(file);
        return {};
    }
    const std::string command = "node --expose-gc '" +
                                (benchDir / "supercluster-peer.mjs").string() + "' '" +
                                file.string() + "' 5";
    Peer peer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            std::istringstream fields{line};
            std::string loadKey;
            std::string heldKey;
            double loadMs = 0.0;
            double held = 0.0;
            if (fields >> loadKey >> loadMs >> heldKey >> held && loadKey == "load_ms") {
                if (peer.loadMs == 0.0 || loadMs < peer.loadMs)
                    peer.loadMs = loadMs;
                peer.heldBytes = std::max(peer.heldBytes, held);
            }
        }
        if (pclose(pipe) != 0)
            std::fprintf(stderr, "the supercluster peer failed\n");
    }
    std::filesystem::remove(file);
    return peer;
}

Peer& peer() {
    static Peer instance = measurePeer();
    return instance;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void reportPeer(benchmark::State& state, double bestMs) {
    state.counters["best_ms"] = bestMs;
    if (peer().loadMs > 0.0) {
        state.counters["supercluster_ms"] = peer().loadMs;
        state.counters["ratio"] = bestMs / peer().loadMs;
    }
}

std::shared_ptr<const KQMapCluster> build(std::vector<KQMapPointAnnotation> points) {
    return KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
        std::move(points), 1.0, "%d elements", true);
}

// The tree from point annotations already made.
void BM_BuildTree(benchmark::State& state) {
    peer();
    double bestMs = 0.0;
    for (auto _ : state) {
        std::vector<KQMapPointAnnotation> points = data().points;
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<const KQMapCluster> root = build(std::move(points));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(root.get());
        state.SetIterationTime(elapsed.count());
        const double ms = elapsed.count() * 1e3;
        bestMs = bestMs == 0.0 ? ms : std::min(bestMs, ms);
    }
    reportPeer(state, bestMs);
}

// What the map view's build step does: wrap each annotation (its map point), then build.
void BM_WrapAndBuildTree(benchmark::State& state) {
    peer();
    double bestMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<KQMapPointAnnotation> points;
        points.reserve(data().annotations.size());
        for (const std::shared_ptr<mapkit::Annotation>& annotation : data().annotations)
            points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
        std::shared_ptr<const KQMapCluster> root = build(std::move(points));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(root.get());
        state.SetIterationTime(elapsed.count());
        const double ms = elapsed.count() * 1e3;
        bestMs = bestMs == 0.0 ? ms : std::min(bestMs, ms);
    }
    reportPeer(state, bestMs);
}

// Heap that the tree holds for each point, its point annotations included (the caller's
// annotations not).
void BM_TreeMemory(benchmark::State& state) {
    peer();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        std::shared_ptr<const KQMapCluster> root = build(data().points);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["bytes_per_point"] = static_cast<double>(bytes) / kPoints;
    if (peer().heldBytes > 0.0)
        state.counters["supercluster_bytes_per_point"] = peer().heldBytes / kPoints;
}

mapkit::MapRect viewAround(location::Coordinate2D centre) {
    constexpr double metersPerDegree = 111'320.0;
    const double halfLatitude = kViewMeters / 2.0 / metersPerDegree;
    const double halfLongitude =
        halfLatitude / std::cos(centre.latitude * std::numbers::pi / 180.0);
    const mapkit::MapPoint topLeft = mapkit::mapPointForCoordinate(
        {centre.latitude + halfLatitude, centre.longitude - halfLongitude});
    const mapkit::MapPoint bottomRight = mapkit::mapPointForCoordinate(
        {centre.latitude - halfLatitude, centre.longitude + halfLongitude});
    return {topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
}

// Sixteen nodes for 30 km views around points of the set, a different view each time.
void BM_SelectIn30kmView(benchmark::State& state) {
    const std::shared_ptr<const KQMapCluster> root = build(data().points);
    std::vector<mapkit::MapRect> views;
    std::mt19937 random{7};
    std::uniform_int_distribution<std::size_t> pick{0, kPoints - 1};
    for (int k = 0; k < 1024; ++k)
        views.push_back(viewAround(data().coordinates[pick(random)]));
    std::size_t view = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        std::vector<const KQMapCluster*> nodes =
            root->findChildrenInMapRect(kShown, views[view++ % views.size()]);
        shown += nodes.size();
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["nodes_shown"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_WrapAndBuildTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TreeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectIn30kmView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
