#pragma once

#include "map/KQMapCluster.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cluster_test {

class TestAnnotation : public mapkit::Annotation {
public:
    explicit TestAnnotation(location::Coordinate2D coordinate,
                            std::optional<std::string> title = std::nullopt,
                            std::optional<std::string> subtitle = std::nullopt)
        : m_coordinate{coordinate}, m_title{std::move(title)}, m_subtitle{std::move(subtitle)} {}

    location::Coordinate2D coordinate() const override { return m_coordinate; }
    std::optional<std::string> title() const override { return m_title; }
    std::optional<std::string> subtitle() const override { return m_subtitle; }

private:
    location::Coordinate2D m_coordinate;
    std::optional<std::string> m_title;
    std::optional<std::string> m_subtitle;
};

using Annotations = std::vector<std::shared_ptr<mapkit::Annotation>>;

inline std::shared_ptr<mapkit::Annotation> at(double latitude, double longitude,
                                              std::optional<std::string> title = std::nullopt) {
    return std::make_shared<TestAnnotation>(location::Coordinate2D{latitude, longitude},
                                            std::move(title));
}

inline std::shared_ptr<const KQMapCluster> buildTree(const Annotations& annotations,
                                                     double gamma = 1.0, bool showSubtitle = true,
                                                     KQMapCluster::Localizer localizer = {}) {
    std::vector<KQMapPointAnnotation> points;
    for (const auto& annotation : annotations)
        points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
    return KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
        std::move(points), gamma, "%d elements", showSubtitle, std::move(localizer));
}

inline bool roundTripsExactly(mapkit::MapPoint point) {
    return mapkit::mapPointForCoordinate(mapkit::coordinateForMapPoint(point)) == point;
}

// Annotations whose map points are exactly base + offset, for cases that turn on exact sums:
// searches, near the middle of Europe, a whole-numbered base for which every offset's point
// survives the trip through a coordinate unchanged.
inline Annotations atExactOffsets(const std::vector<mapkit::MapPoint>& offsets) {
    for (double y = 75'000'000.0; y < 75'010'000.0; y += 1.0) {
        const mapkit::MapPoint base{139'000'000.0 + (y - 75'000'000.0) * 3.0, y};
        bool exact = true;
        for (const mapkit::MapPoint& offset : offsets)
            exact = exact && roundTripsExactly({base.x + offset.x, base.y + offset.y});
        if (!exact)
            continue;
        Annotations annotations;
        for (const mapkit::MapPoint& offset : offsets) {
            annotations.push_back(std::make_shared<TestAnnotation>(
                mapkit::coordinateForMapPoint({base.x + offset.x, base.y + offset.y})));
        }
        return annotations;
    }
    ADD_FAILURE() << "no exact base found";
    return {};
}

// The caller's annotations below a node, for comparing against a list.
inline Annotations under(const KQMapCluster* node) {
    return node->originalAnnotations();
}

} // namespace cluster_test
