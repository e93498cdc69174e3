#pragma once

#include "platform/location/Coordinate2D.h"

#include <optional>
#include <string>

namespace mapkit {

// Anything a map can show: a position, and optionally the two lines of its callout.
// Implementations must not change their coordinate once handed to a map, since maps
// read it from background queues.
class Annotation {
public:
    virtual ~Annotation() = default;

    virtual location::Coordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

} // namespace mapkit
