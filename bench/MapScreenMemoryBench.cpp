// The memory the map screen leaves the process holding once a store of 1,000,000 transmitters
// is on its map: the screen made from the app's storyboard over a launched store stack in a
// scoped home, the rows read on "myQ" and the tree built on the background queue, as in the
// app. Counters: resident_mib, the process's resident set once the tree is on the map (goal:
// at most 450 MiB); heap_in_use_mib, what the program holds; heap_free_kept_mib, what the heap
// keeps free without giving it back to the system.

#include "data/AppDelegate.h"
#include "data/TransmittersDatabase.h"
#include "map/KQClusterMapView.h"
#include "map/MapScreens.h"
#include "map/MapViewController.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/persistence/Sqlite.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 1'000'000;
constexpr double kMiB = 1024.0 * 1024.0;

// VmRSS of this process, in MiB; 0 when it cannot be read.
double residentMiB() {
    std::ifstream status{"/proc/self/status"};
    std::string field;
    while (status >> field) {
        if (field == "VmRSS:") {
            double kib = 0.0;
            status >> kib;
            return kib / 1024.0;
        }
    }
    return 0.0;
}

// Replaces the seed's rows with a million, spread over Scandinavia as an imported list lies;
// false with the reason in error.
bool storeRows(std::string& error) {
    using namespace persistence::sqlite;
    auto connection =
        Connection::open(foundation::AppHome::documentsDirectory() / "TransmittersDB.sqlite",
                         OpenMode::ReadWrite, error);
    if (!connection) {
        return false;
    }
    if (!connection->execute("BEGIN") || !connection->execute("DELETE FROM ZTRANSMITTERS")) {
        error = connection->lastErrorMessage();
        return false;
    }
    auto insert = connection->prepare(
        "INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME, ZLATITUDE, ZLONGITUDE, ZALTITUDE, "
        "ZRANGE) VALUES (1, 1, ?, ?, ?, ?, ?)");
    if (!insert) {
        error = connection->lastErrorMessage();
        return false;
    }
    for (int i = 0; i < kRows; ++i) {
        const bool bound = insert->bindText(1, "Transmitter " + std::to_string(i)) &&
                           insert->bindDouble(2, 58.0 + i % 12 + (i % 60) / 60.0 + 0.5 / 60.0) &&
                           insert->bindDouble(3, 5.0 + i % 25 + ((i / 60) % 60) / 60.0) &&
                           insert->bindInt64(4, 50 + i % 300) && insert->bindInt64(5, 10 + i % 90);
        if (!bound || insert->step() != StepResult::Done) {
            error = connection->lastErrorMessage();
            return false;
        }
        insert->reset();
    }
    if (!connection->execute("COMMIT")) {
        error = connection->lastErrorMessage();
        return false;
    }
    return true;
}

void BM_MapScreenMemoryWithAMillionRows(benchmark::State& state) {
    testsupport::FakeClock clock;
    testsupport::ScopedDevice device;
    testsupport::ScopedHome home;
    dispatch::claimMainThread();
    auto delegate = std::make_shared<AppDelegate>();
    if (!delegate->applicationDidFinishLaunchingWithOptions(ui::Application::sharedApplication(),
                                                            {})) {
        state.SkipWithError("the store stack did not start");
        return;
    }
    std::string error;
    if (!storeRows(error)) {
        state.SkipWithError(("the rows did not go in: " + error).c_str());
        return;
    }
    registerMapScreenClasses();
    auto storyboard = ui::Storyboard::storyboardWithName("Main");
    auto window = ui::Window::create(ui::Screen::mainScreen().bounds());
    std::shared_ptr<MapViewController> screen;
    for (auto _ : state) {
        screen = std::dynamic_pointer_cast<MapViewController>(
            storyboard ? storyboard->instantiateViewControllerWithIdentifier("map") : nullptr);
        if (!screen) {
            state.SkipWithError("no map screen in the storyboard");
            return;
        }
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        const bool onTheMap = dispatch::mainQueue().runUntil(
            [&] {
                auto map = screen->mapView();
                return map && map->rootMapCluster() && !map->isSettingAnnotations();
            },
            std::chrono::minutes{2});
        if (!onTheMap) {
            state.SkipWithError("the transmitters did not reach the map");
            return;
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    state.counters["resident_mib"] = residentMiB();
    state.counters["heap_in_use_mib"] = static_cast<double>(heap.uordblks + heap.hblkhd) / kMiB;
    state.counters["heap_free_kept_mib"] = static_cast<double>(heap.fordblks) / kMiB;
    state.counters["leaves"] =
        static_cast<double>(screen->mapView()->rootMapCluster()->numberOfChildren());

    window.reset();
    screen.reset();
    dispatch::mainQueue().drain();
    TransmittersDatabase::transmittersDatabase()->getQueue()->sync([&] {
        TransmittersDatabase::transmittersDatabase()->setContext(nullptr);
        delegate.reset();
    });
    dispatch::mainQueue().drain();
}

BENCHMARK(BM_MapScreenMemoryWithAMillionRows)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
