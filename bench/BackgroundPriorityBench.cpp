// The map's cluster-tree build over 100,000 annotations while every core the process may use
// is kept busy by programs of normal priority: on a queue at normal priority (the baseline),
// on the background queue (goal: at most 3 times the baseline), and on a thread under the idle
// policy for comparison. The busy programs are children that spin for as long as a benchmark
// runs, and never longer than a minute and a half (a build still waiting then finishes on a
// quieter machine, so that figure is too low). Under `taskset -c N` they share one core.

#include "bench/PlacedAnnotation.h"
#include "map/KQMapCluster.h"
#include "platform/dispatch/Queue.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t annotationCount = 100'000;
constexpr int spinLimitSeconds = 90;

// Spread over Norway's latitudes and longitudes, as the store's rows are.
const std::vector<std::shared_ptr<mapkit::Annotation>>& annotations() {
    static const auto made = [] {
        std::mt19937_64 random{20261231};
        std::uniform_real_distribution<double> latitude{58.0, 71.0};
        std::uniform_real_distribution<double> longitude{5.0, 31.0};
        std::vector<std::shared_ptr<mapkit::Annotation>> list;
        list.reserve(annotationCount);
        for (std::size_t i = 0; i < annotationCount; ++i) {
            list.push_back(std::make_shared<bench::PlacedAnnotation>(
                location::Coordinate2D{latitude(random), longitude(random)}));
        }
        return list;
    }();
    return made;
}

// The block the map view sends: wrap each annotation, then build the tree.
void buildTree() {
    std::vector<KQMapPointAnnotation> points;
    points.reserve(annotations().size());
    for (const auto& annotation : annotations()) {
        points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
    }
    auto root = KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
        std::move(points), 1.0, "%d elements", true);
    benchmark::DoNotOptimize(root.get());
}

int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        std::fprintf(stderr, "sched_getaffinity: %s\n", std::strerror(errno));
        return 1;
    }
    return CPU_COUNT(&cores);
}

// One spinning child for each core the process may use, at the priority the process has.
// A child ends when it is told, when its parent goes, or at the time limit.
class BusyNeighbours {
public:
    BusyNeighbours() {
        const pid_t parent = getpid();
        for (int i = usableCores(); i > 0; --i) {
            const pid_t child = fork();
            if (child == 0) {
                spin(parent);
            }
            if (child < 0) {
                std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
                break;
            }
            m_children.push_back(child);
        }
    }
    ~BusyNeighbours() {
        for (const pid_t child : m_children) {
            if (kill(child, SIGKILL) != 0) {
                std::fprintf(stderr, "kill %d: %s\n", child, std::strerror(errno));
            }
        }
        for (const pid_t child : m_children) {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    BusyNeighbours(const BusyNeighbours&) = delete;
    BusyNeighbours& operator=(const BusyNeighbours&) = delete;
    std::size_t count() const { return m_children.size(); }

private:
    // Only calls that are safe in the child of a threaded process.
    [[noreturn]] static void spin(pid_t parent) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(1);
        }
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (timespec now = start; now.tv_sec - start.tv_sec < spinLimitSeconds;) {
            clock_gettime(CLOCK_MONOTONIC, &now);
        }
        _exit(0);
    }

    std::vector<pid_t> m_children;
};

double normalMs = 0.0;

// Each pass's time from sending the build to its end, as the map waits for it; the mean in
// milliseconds goes into `normal_ms` or the ratio against it.
void measure(benchmark::State& state, dispatch::Queue& queue, bool baseline) {
    // Unmeasured, on a quiet machine: the queue's threads are up and the heap has grown to
    // what a build takes before the neighbours start, whichever variant runs first.
    queue.sync(buildTree);
    const BusyNeighbours neighbours;
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        queue.sync(buildTree);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        totalMs += elapsed.count() * 1e3;
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["busy_children"] = static_cast<double>(neighbours.count());
    if (baseline) {
        normalMs = meanMs;
        state.counters["normal_ms"] = meanMs;
    } else if (normalMs > 0.0) {
        state.counters["ratio"] = meanMs / normalMs;
    }
}

void NormalPriority(benchmark::State& state) {
    annotations();
    const auto queue = dispatch::createSerialQueue("normal");
    measure(state, *queue, true);
}

void BackgroundQueue(benchmark::State& state) {
    annotations();
    measure(state, *dispatch::backgroundQueue(), false);
}

void IdlePolicy(benchmark::State& state) {
    annotations();
    const auto queue = dispatch::createSerialQueue("idle");
    int refused = 0;
    queue->sync([&] {
        const sched_param param{};
        refused = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    });
    if (refused != 0) {
        state.SkipWithError(std::strerror(refused));
        return;
    }
    measure(state, *queue, false);
}

// The baseline first: the others' ratios are against it.
BENCHMARK(NormalPriority)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BackgroundQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(IdlePolicy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
