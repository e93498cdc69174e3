#pragma once

#include <chrono>

namespace location {

// One compass reading.
class Heading {
public:
    using Clock = std::chrono::system_clock;

    explicit Heading(double magneticHeading, Clock::time_point timestamp = Clock::now())
        : m_magneticHeading{magneticHeading}, m_timestamp{timestamp} {}

    // Degrees clockwise from magnetic north, [0, 360), of the device's top edge as held in
    // portrait.
    double magneticHeading() const { return m_magneticHeading; }
    Clock::time_point timestamp() const { return m_timestamp; }

private:
    double m_magneticHeading;
    Clock::time_point m_timestamp;
};

} // namespace location
