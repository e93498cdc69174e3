#pragma once

#include "platform/location/Coordinate2D.h"
#include "platform/mapkit/Annotation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Transmitters;

// What a screen shows of a transmitter, or of the camera view's satellite. Made on "myQ"
// from a stored row, so that no stored object leaves that queue, and not changed once handed
// to the main queue.
class TransmitterAnnotation final : public mapkit::Annotation {
public:
    static std::shared_ptr<TransmitterAnnotation>
    initWithTransmitter(const Transmitters& transmitter);
    static std::shared_ptr<TransmitterAnnotation>
    initWithNameCoordinatesAltitudeRange(std::string name, location::Coordinate2D coordinates,
                                         double altitude, std::int32_t range);

    location::Coordinate2D coordinate() const override { return m_coordinate; }
    std::optional<std::string> title() const override { return m_title; }
    // The localised "range" text, then ": <range> km".
    std::optional<std::string> subtitle() const override;

    // Kilometres.
    std::int32_t range() const { return m_range; }
    // Metres above ground.
    double altitude() const { return m_altitude; }
    // 0 for a transmitter, 1 for the satellite.
    std::int64_t type() const { return m_type; }
    void setType(std::int64_t type) { m_type = type; }

private:
    TransmitterAnnotation(location::Coordinate2D coordinate, std::int32_t range, std::string title,
                          double altitude)
        : m_coordinate{coordinate}, m_range{range}, m_title{std::move(title)}, m_altitude{
                                                                                   altitude} {}

    location::Coordinate2D m_coordinate;
    std::int32_t m_range{0};
    std::string m_title;
    double m_altitude{0.0};
    std::int64_t m_type{0};
};
