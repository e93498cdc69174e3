#pragma once

#include "platform/mapkit/Annotation.h"

namespace bench {

// An annotation that is only a place: what the cluster benchmarks hand the tree.
class PlacedAnnotation final : public mapkit::Annotation {
public:
    explicit PlacedAnnotation(location::Coordinate2D coordinate) : m_coordinate{coordinate} {}
    location::Coordinate2D coordinate() const override { return m_coordinate; }

private:
    location::Coordinate2D m_coordinate;
};

} // namespace bench
