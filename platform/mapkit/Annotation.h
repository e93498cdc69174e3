#pragma once

#include "platform/location/Coordinate2D.h"

#include <optional>
#include <string>

namespace mapkit {

// Anything a map can show: a position, and optionally the two lines of its callout.
// A plain annotation does not change once handed to a map, which may read it from a background
// queue; one that changes while a map shows it is an ObservableAnnotation.
class Annotation {
public:
    virtual ~Annotation() = default;

    virtual location::Coordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

} // namespace mapkit
