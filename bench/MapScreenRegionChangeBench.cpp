// The map screen's handling of a region change at 10,000, 100,000 and 1,000,000 annotations: the
// map's move, the clustering view's regrouping and the screen's refresh of its count labels,
// over the pin views the screen answers, on a phone-sized window. The view covers the whole set,
// so that the pins' clusters hold all the annotations between them. The zoom goes in and out by
// turns, so that every change splits or merges pins.
//
// Goal: under 1 ms per region change at 1,000,000 annotations, and flat across the sizes: the
// counters ratio_to_10k give each size's mean against the 10,000 run's, measured in the same
// process.

#include "map/KQClusterMapView.h"
#include "map/MapViewController.h"
#include "platform/dispatch/Queue.h"
#include "platform/mapkit/Region.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr ui::Rect kPhone{{0, 0}, {667, 375}};
constexpr location::Coordinate2D kMiddle{64.0, 17.5};

class BenchAnnotation final : public mapkit::Annotation {
public:
    BenchAnnotation(location::Coordinate2D coordinate, std::string title)
        : m_coordinate{coordinate}, m_title{std::move(title)} {}
    location::Coordinate2D coordinate() const override { return m_coordinate; }
    std::optional<std::string> title() const override { return m_title; }
    std::optional<std::string> subtitle() const override { return "range: 60 km"; }

private:
    location::Coordinate2D m_coordinate;
    std::string m_title;
};

// Uniform over Scandinavia.
std::vector<std::shared_ptr<mapkit::Annotation>> makeAnnotations(std::size_t count) {
    std::mt19937_64 random{20240601};
    std::uniform_real_distribution<double> latitude{57.0, 71.0};
    std::uniform_real_distribution<double> longitude{4.0, 31.0};
    std::vector<std::shared_ptr<mapkit::Annotation>> annotations;
    annotations.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        annotations.push_back(std::make_shared<BenchAnnotation>(
            location::Coordinate2D{latitude(random), longitude(random)},
            std::string{"t"}.append(std::to_string(k))));
    }
    return annotations;
}

// The mean time of a region change at each size, for the ratios.
std::map<std::int64_t, double>& means() {
    static std::map<std::int64_t, double> instance;
    return instance;
}

void BM_MapScreenRegionChange(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    testsupport::FakeClock clock;
    testsupport::ScopedDevice device;
    auto window = ui::Window::create(kPhone);
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto map = KQClusterMapView::create(kPhone);
    root->view()->addSubview(map);
    auto screen = MapViewController::create();
    screen->setMapView(map);
    map->setDelegate(screen);
    map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(kMiddle, 1'800'000, 1'800'000),
                           false);
    clock.advance(1.0);

    map->setAnnotations(makeAnnotations(count));
    if (!dispatch::mainQueue().runUntil([&] { return !map->isSettingAnnotations(); },
                                        std::chrono::minutes{2})) {
        state.SkipWithError("the cluster tree was not built");
        return;
    }
    clock.advance(1.0);

    const ui::Point centre{kPhone.size.width / 2, kPhone.size.height / 2};
    double total = 0.0;
    bool zoomIn = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        map->zoomBy(zoomIn ? 2.0 : 0.5, centre);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        zoomIn = !zoomIn;
        // The regrouping's animation ends before the next change, which therefore regroups.
        clock.advance(KQClusterMapView::animationDuration + 0.05);
    }
    const double mean = total / static_cast<double>(state.iterations());
    means()[state.range(0)] = mean;
    state.counters["mean_us"] = mean * 1e6;
    if (means().contains(10'000)) {
        state.counters["ratio_to_10k"] = mean / means()[10'000];
    }
    state.counters["pins"] = static_cast<double>(map->displayedAnnotations().size());
}

BENCHMARK(BM_MapScreenRegionChange)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
