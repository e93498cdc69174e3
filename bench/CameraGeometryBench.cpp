#include "camera/ARGeoCoordinate.h"
#include "camera/AugmentedRealityController.h"
#include "platform/location/Location.h"
#include "platform/ui/View.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <numbers>

namespace {

constexpr int pointCount = 1000;
constexpr double degree = std::numbers::pi / 180;

class Marker : public ui::View {
public:
    static std::shared_ptr<Marker> create() { return std::shared_ptr<Marker>{new Marker}; }

private:
    Marker() : ui::View{ui::makeRect(0, 0, 200, 100)} {}
};

// Points all round the observer, as many on each side, on a phone held upright in landscape.
std::shared_ptr<AugmentedRealityController> engineWithPoints() {
    auto view = ui::View::create(ui::makeRect(0, 0, 667, 375));
    view->addSubview(ui::View::create(view->bounds()));
    auto engine =
        AugmentedRealityController::initWithViewParentViewControllerWithDelgate(view, {}, {});
    engine->setRotateViewsBasedOnPerspective(true);
    engine->setViewAngle(static_cast<float>(-std::numbers::pi / 2));
    engine->setCameraOrientation(3);
    for (int i = 0; i < pointCount; ++i) {
        const double lat = 59.91 + 0.2 * ((i % 40) / 20.0 - 1);
        const double lon = 10.75 + 0.3 * ((i / 40) / 12.5 - 1);
        auto point = ARGeoCoordinate::coordinateWithLocationLocationTitle(
            location::Location{{lat, lon}, 100.0 + i % 300}, "transmitter");
        point->setDisplayView(Marker::create());
        engine->addCoordinate(point);
    }
    engine->setCenterLocation(location::Location{{59.91, 10.75}, 50});
    return engine;
}

void perPoint(benchmark::State& state) {
    state.counters["per_point"] = benchmark::Counter(
        pointCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A heading step of one degree per pass, the smallest that lays out: markers near the window's
// edges come and go.
void LayoutPass(benchmark::State& state) {
    auto engine = engineWithPoints();
    double heading = 0;
    for (auto _ : state) {
        heading += degree;
        if (heading >= 2 * std::numbers::pi) {
            heading -= 2 * std::numbers::pi;
        }
        engine->setLatestHeading(heading);
        engine->updateCenterCoordinate();
    }
    perPoint(state);
}
BENCHMARK(LayoutPass);

void Calibration(benchmark::State& state) {
    auto engine = engineWithPoints();
    int step = 0;
    for (auto _ : state) {
        ++step;
        engine->setCenterLocation(
            location::Location{{59.91 + 0.0001 * (step % 50), 10.75}, 50.0 + step % 7});
    }
    perPoint(state);
}
BENCHMARK(Calibration);

} // namespace

BENCHMARK_MAIN();
