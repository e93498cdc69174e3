#include "platform/mapkit/MapGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using location::Coordinate2D;
using mapkit::kWorldSize;
using mapkit::MapPoint;
using mapkit::MapRect;

TEST(MapGeometry, CoordinatesLandWhereTheProjectionPutsThem) {
    struct Case {
        Coordinate2D coordinate;
        MapPoint point;
    };
    const Case cases[] = {
        {{0.0, -180.0}, {0.0, kWorldSize / 2}},
        {{0.0, 0.0}, {kWorldSize / 2, kWorldSize / 2}},
        {{0.0, 180.0}, {kWorldSize, kWorldSize / 2}},
        {{85.0511287798066, 0.0}, {kWorldSize / 2, 0.0}},
        {{-85.0511287798066, 90.0}, {kWorldSize * 3 / 4, kWorldSize}},
        // Beyond the projection's reach the point stays on the edge.
        {{90.0, 0.0}, {kWorldSize / 2, 0.0}},
        {{-90.0, 0.0}, {kWorldSize / 2, kWorldSize}},
    };
    for (const Case& c : cases) {
        const MapPoint point = mapkit::mapPointForCoordinate(c.coordinate);
        EXPECT_NEAR(point.x, c.point.x, 1e-6) << c.coordinate.latitude;
        EXPECT_NEAR(point.y, c.point.y, 1e-3) << c.coordinate.latitude;
    }
}

TEST(MapGeometry, ConversionsAreInversesOfEachOther) {
    const Coordinate2D coordinates[] = {
        {59.9139, 10.7522}, {69.6492, 18.9553}, {-33.8688, 151.2093}, {0.0, 0.0},
        {84.9, -179.9},     {-84.9, 179.9},     {1e-9, -1e-9},
    };
    for (const Coordinate2D& coordinate : coordinates) {
        const Coordinate2D back =
            mapkit::coordinateForMapPoint(mapkit::mapPointForCoordinate(coordinate));
        EXPECT_NEAR(back.latitude, coordinate.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, coordinate.longitude, 1e-9);
    }
}

TEST(MapGeometry, InvalidCoordinateHasNoPlaceOnTheMap) {
    EXPECT_FALSE(mapkit::isValidCoordinate(mapkit::kInvalidCoordinate));
    EXPECT_TRUE(mapkit::isValidCoordinate({90.0, -180.0}));
    EXPECT_FALSE(mapkit::isValidCoordinate({std::nan(""), 0.0}));

    const MapPoint point = mapkit::mapPointForCoordinate(mapkit::kInvalidCoordinate);
    EXPECT_TRUE(std::isnan(point.x));
    EXPECT_TRUE(std::isnan(point.y));
    const MapRect world{{0.0, 0.0}, {kWorldSize, kWorldSize}};
    EXPECT_FALSE(mapkit::mapRectContainsPoint(world, point));
}

TEST(MapGeometry, MetersBetweenMapPointsFollowTheEllipsoid) {
    const MapPoint origin = mapkit::mapPointForCoordinate({0.0, 0.0});
    const MapPoint oneDegreeEast = mapkit::mapPointForCoordinate({0.0, 1.0});
    // One degree of longitude on the WGS84 equator.
    EXPECT_NEAR(mapkit::metersBetweenMapPoints(origin, oneDegreeEast), 111319.4908, 1e-3);
    EXPECT_EQ(mapkit::metersBetweenMapPoints(oneDegreeEast, oneDegreeEast), 0.0);

    // Oslo to Bergen, about 305 km.
    const MapPoint oslo = mapkit::mapPointForCoordinate({59.9139, 10.7522});
    const MapPoint bergen = mapkit::mapPointForCoordinate({60.3913, 5.3221});
    EXPECT_NEAR(mapkit::metersBetweenMapPoints(oslo, bergen), 305000.0, 2000.0);
}

TEST(MapGeometry, RectanglesIntersectWhenTheyOverlapOrTouch) {
    const MapRect r{{100.0, 100.0}, {50.0, 50.0}};
    struct Case {
        const char* what;
        MapRect other;
        bool intersects;
    };
    const Case cases[] = {
        {"overlapping", {{140.0, 140.0}, {50.0, 50.0}}, true},
        {"inside", {{110.0, 110.0}, {5.0, 5.0}}, true},
        {"around", {{0.0, 0.0}, {500.0, 500.0}}, true},
        {"touching at the right edge", {{150.0, 120.0}, {10.0, 10.0}}, true},
        {"without width, inside", {{120.0, 90.0}, {0.0, 100.0}}, true},
        {"without height, inside", {{90.0, 120.0}, {100.0, 0.0}}, true},
        {"a point inside", {{125.0, 125.0}, {0.0, 0.0}}, true},
        {"left of it", {{0.0, 100.0}, {99.0, 50.0}}, false},
        {"below it", {{100.0, 151.0}, {50.0, 10.0}}, false},
        {"without width, outside", {{151.0, 100.0}, {0.0, 50.0}}, false},
        {"with NaN", {{std::nan(""), 100.0}, {10.0, 10.0}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapkit::mapRectIntersectsRect(r, c.other), c.intersects) << c.what;
        EXPECT_EQ(mapkit::mapRectIntersectsRect(c.other, r), c.intersects) << c.what;
    }
}

TEST(MapGeometry, RectangleContainsThePointsOnItsEdges) {
    const MapRect r{{100.0, 100.0}, {50.0, 50.0}};
    struct Case {
        MapPoint point;
        bool contained;
    };
    const Case cases[] = {
        {{125.0, 125.0}, true},         {{100.0, 100.0}, true},   {{150.0, 150.0}, true},
        {{150.0, 100.0}, true},         {{99.999, 125.0}, false}, {{125.0, 150.001}, false},
        {{std::nan(""), 125.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapkit::mapRectContainsPoint(r, c.point), c.contained)
            << c.point.x << ", " << c.point.y;
}

} // namespace
