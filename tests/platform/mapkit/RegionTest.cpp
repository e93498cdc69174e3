#include "platform/mapkit/Region.h"

#include "platform/location/Location.h"
#include "platform/mapkit/ObservableAnnotation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using location::Coordinate2D;

struct DistanceCase {
    Coordinate2D centre;
    double northSouth;
    double eastWest;
};

TEST(RegionTest, ARegionByDistanceReachesItsMetresAlongTheMeridianAndTheParallel) {
    const DistanceCase cases[] = {
        {{59.91, 10.75}, 30000.0, 30000.0},
        {{0.0, 0.0}, 30000.0, 30000.0},
        {{-33.9, 151.2}, 1000.0, 250000.0},
        {{69.65, 18.96}, 1'800'000.0, 1'200'000.0},
    };
    for (const auto& c : cases) {
        const auto region =
            mapkit::coordinateRegionMakeWithDistance(c.centre, c.northSouth, c.eastWest);
        const auto& span = region.span;
        EXPECT_EQ(region.center, c.centre);
        const Coordinate2D north{c.centre.latitude + span.latitudeDelta / 2, c.centre.longitude};
        const Coordinate2D south{c.centre.latitude - span.latitudeDelta / 2, c.centre.longitude};
        EXPECT_NEAR(location::geodesicDistance(north, south), c.northSouth, c.northSouth * 1e-6);
        // Along the parallel: a short step east is as long as its share of the span.
        const Coordinate2D west{c.centre.latitude, c.centre.longitude};
        const Coordinate2D stepEast{c.centre.latitude,
                                    c.centre.longitude + span.longitudeDelta / 1000};
        EXPECT_NEAR(location::geodesicDistance(west, stepEast) * 1000, c.eastWest,
                    c.eastWest * 1e-4);
    }
}

TEST(RegionTest, ThirtyKilometresAtOsloSpanAboutAQuarterDegreeNorthToSouth) {
    const auto region = mapkit::coordinateRegionMakeWithDistance({59.91, 10.75}, 30000, 30000);
    EXPECT_NEAR(region.span.latitudeDelta, 0.2693, 0.0005);
    EXPECT_NEAR(region.span.longitudeDelta, 0.5362, 0.0005);
}

TEST(RegionTest, AMapRectangleAndItsRegionTurnIntoEachOther) {
    const mapkit::CoordinateRegion region{{60.0, 10.0}, {0.5, 1.0}};
    const auto rect = mapkit::mapRectForCoordinateRegion(region);
    EXPECT_GT(rect.size.width, 0);
    EXPECT_GT(rect.size.height, 0);
    const auto back = mapkit::coordinateRegionForMapRect(rect);
    EXPECT_NEAR(back.span.latitudeDelta, 0.5, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, 1.0, 1e-9);
    // The middle of the edges in the Mercator plane lies a little north of the centre.
    EXPECT_NEAR(back.center.latitude, 60.0, 0.01);
    EXPECT_NEAR(back.center.longitude, 10.0, 1e-9);
}

TEST(RegionTest, ARegionThatIsNoPlaceHasNoRectangle) {
    const mapkit::CoordinateRegion regions[] = {
        {mapkit::kInvalidCoordinate, {1, 1}},
        {{60, 10}, {NAN, 1}},
        {{60, 10}, {1, INFINITY}},
    };
    for (const auto& region : regions) {
        const auto rect = mapkit::mapRectForCoordinateRegion(region);
        EXPECT_TRUE(std::isnan(rect.origin.x));
    }
}

class Recorder final : public mapkit::AnnotationObserver {
public:
    void annotationDidChangeValuesForKeys(mapkit::ObservableAnnotation&,
                                          const std::vector<std::string>& keys) override {
        notices.push_back(keys);
        if (onNotice) {
            onNotice();
        }
    }
    std::vector<std::vector<std::string>> notices;
    std::function<void()> onNotice;
};

class Moving final : public mapkit::ObservableAnnotation {
public:
    Coordinate2D coordinate() const override { return {}; }
};

TEST(ObservableAnnotationTest, NestedNoticesReachObserversOnceWithEveryKey) {
    Moving annotation;
    Recorder recorder;
    annotation.addObserver(&recorder);
    annotation.addObserver(&recorder);

    annotation.willChangeValueForKey("coordinate");
    annotation.willChangeValueForKey("title");
    annotation.willChangeValueForKey("subtitle");
    annotation.didChangeValueForKey("subtitle");
    annotation.didChangeValueForKey("title");
    EXPECT_TRUE(recorder.notices.empty());
    annotation.didChangeValueForKey("coordinate");
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0], (std::vector<std::string>{"coordinate", "title", "subtitle"}));

    // A did-change on its own is a group of its own.
    annotation.didChangeValueForKey("title");
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1], std::vector<std::string>{"title"});
}

TEST(ObservableAnnotationTest, AnObserverRemovedWhileOthersHearIsNotToldAgain) {
    Moving annotation;
    Recorder first;
    Recorder second;
    first.onNotice = [&] { annotation.removeObserver(&second); };
    annotation.addObserver(&first);
    annotation.addObserver(&second);
    annotation.willChangeValueForKey("coordinate");
    annotation.didChangeValueForKey("coordinate");
    EXPECT_EQ(first.notices.size(), 1u);
    EXPECT_TRUE(second.notices.empty());
}

} // namespace
