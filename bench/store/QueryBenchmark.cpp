// The around-the-user query (the box of 0.4 degrees of latitude by 0.6 of longitude about a
// random position within the spread), timed on "myQ" as the camera screen runs it, over stores
// of 10,000, 100,000 and 1,000,000 imported rows spread over mainland Norway or over the world;
// `rows` is how many rows a query returns. The time follows how crowded the box is: a million
// rows over Norway put some 700 in each box and take about 5 ms a query where the same million
// over the world (about 5 in each box) take about 0.4 ms.

#include "bench/store/BenchLists.h"
#include "data/AppDelegate.h"
#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/ui/Application.h"
#include "tests/support/ScopedHome.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

using benchlists::Spread;

// Fills the store with the rows through the import, unless it holds them already.
void loadStore(std::int64_t rows, Spread spread) {
    static std::pair<std::int64_t, Spread> loaded{0, Spread::Norway};
    if (loaded == std::pair{rows, spread}) {
        return;
    }
    const auto list = foundation::AppHome::documentsDirectory() / "coordinates.csv";
    std::ofstream{list, std::ios::binary | std::ios::trunc}
        << benchlists::makeLists(static_cast<std::size_t>(rows), spread).csv;
    TransmittersDatabase::transmittersDatabase()->updateTransmitters();
    loaded = {rows, spread};
}

void BM_AroundTheUser(benchmark::State& state) {
    const auto spread = static_cast<Spread>(state.range(1));
    loadStore(state.range(0), spread);
    const auto database = TransmittersDatabase::transmittersDatabase();
    const auto queue = database->getQueue();
    std::mt19937 random{7};
    const bool norway = spread == Spread::Norway;
    std::uniform_real_distribution<double> latitude{norway ? 58.0 : -60.0, norway ? 71.0 : 72.0};
    std::uniform_real_distribution<double> longitude{norway ? 5.0 : -180.0, norway ? 31.0 : 180.0};
    std::size_t found = 0;
    for (auto _ : state) {
        const location::Coordinate2D user{latitude(random), longitude(random)};
        double seconds = 0.0;
        // Timed on "myQ" itself: the query, not the trip to the queue.
        queue->sync([&] {
            const auto start = std::chrono::steady_clock::now();
            const auto rows = database->getTransmittersAroundLocation(user);
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            found += rows.size();
            benchmark::DoNotOptimize(rows.data());
        });
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void arguments(benchmark::internal::Benchmark* benchmark) {
    for (const auto spread : {Spread::Norway, Spread::World}) {
        for (const std::int64_t rows : {10'000, 100'000, 1'000'000}) {
            benchmark->Args({rows, static_cast<std::int64_t>(spread)});
        }
    }
    benchmark->ArgNames({"rows", "world"});
}

BENCHMARK(BM_AroundTheUser)->Apply(arguments)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dispatch::claimMainThread();
    testsupport::ScopedHome home;
    auto delegate = std::make_shared<AppDelegate>();
    delegate->applicationDidFinishLaunchingWithOptions(ui::Application::sharedApplication(), {});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context goes on its own queue, before the home does.
    TransmittersDatabase::transmittersDatabase()->getQueue()->sync(
        [] { TransmittersDatabase::transmittersDatabase()->setContext(nullptr); });
    return 0;
}
