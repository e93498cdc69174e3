// The list import against the sqlite3 command-line tool's .import of the same rows into the
// same table, in the same run. Goal: the import takes at most half the tool's time.

#include "bench/store/BenchLists.h"
#include "bench/store/TimesReporter.h"
#include "data/AppDelegate.h"
#include "data/TransmittersDatabase.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/StoreRows.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr std::size_t lines = 1'000'000;

std::filesystem::path g_seed;

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << text;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A fresh copy of the seed store at the path, with no log beside it.
void resetToSeed(const std::filesystem::path& store) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(store.string() + suffix);
    }
    std::filesystem::copy_file(g_seed, store);
}

void BM_ImportOurs(benchmark::State& state) {
    const auto documents = foundation::AppHome::documentsDirectory();
    const auto store = documents / "TransmittersDB.sqlite";
    writeFile(documents / "coordinates.csv",
              benchlists::makeLists(lines, benchlists::Spread::Norway).csv);
    const auto database = TransmittersDatabase::transmittersDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        resetToSeed(store);
        state.ResumeTiming();
        database->updateTransmitters();
        state.PauseTiming();
        if (testsupport::rowCount(store) != static_cast<std::int64_t>(lines)) {
            state.SkipWithError("the import did not store every line");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
}

void BM_ImportSqliteCommandLine(benchmark::State& state) {
    const auto folder = foundation::AppHome::cachesDirectory();
    const auto store = folder / "baseline.sqlite";
    const auto rows = folder / "rows.csv";
    writeFile(rows, benchlists::makeLists(lines, benchlists::Spread::Norway).rows);
    // The same work as the import: one transaction that deletes the rows and adds the list's.
    const std::string command = std::string{"'"} + TF_SQLITE3_CLI + "' '" + store.string() +
                                "' '.mode csv' '.separator ;' 'BEGIN;' 'DELETE FROM "
                                "ZTRANSMITTERS;' '.import " +
                                rows.string() + " ZTRANSMITTERS' 'COMMIT;'";
    for (auto _ : state) {
        state.PauseTiming();
        resetToSeed(store);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the sqlite3 command-line tool failed");
            break;
        }
        state.PauseTiming();
        if (testsupport::rowCount(store) != static_cast<std::int64_t>(lines)) {
            state.SkipWithError("the command-line import did not store every row");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
}

BENCHMARK(BM_ImportOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportSqliteCommandLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The import's time as a share of the tool's.
void printRatio(const benchlists::TimesReporter::Times& times) {
    const auto ours = times.find("BM_ImportOurs/iterations:3/real_time");
    const auto baseline = times.find("BM_ImportSqliteCommandLine/iterations:3/real_time");
    if (ours != times.end() && baseline != times.end()) {
        std::printf("\nimport of %zu lines: %.3f x the sqlite3 command line's .import "
                    "(goal: at most 0.5)\n",
                    lines, ours->second / baseline->second);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (access(TF_SQLITE3_CLI, X_OK) != 0) {
        std::fprintf(stderr,
                     "the baseline needs the sqlite3 command-line tool, not found at \"%s\": "
                     "install the sqlite3 package and configure again\n",
                     TF_SQLITE3_CLI);
        return 1;
    }
    dispatch::claimMainThread();
    const auto seed =
        foundation::Bundle::mainBundle().pathForResource("TransmittersDBCreator", "sqlite");
    if (!seed) {
        std::fprintf(stderr, "no seed store in the bundle %s: build the tf_bundle target\n",
                     foundation::Bundle::mainBundle().root().c_str());
        return 1;
    }
    g_seed = *seed;
    testsupport::ScopedHome home;
    auto delegate = std::make_shared<AppDelegate>();
    delegate->applicationDidFinishLaunchingWithOptions(ui::Application::sharedApplication(), {});

    benchlists::TimesReporter reporter{printRatio};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
