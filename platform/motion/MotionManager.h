#pragma once

#include "platform/dispatch/Queue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace motion {

// In units of g along the device's axes: x to the right and y to the top of the device held in
// portrait, z out of the screen; at rest an axis that points up reads -1.
struct Acceleration {
    double x{0.0};
    double y{0.0};
    double z{0.0};
};

struct AccelerometerData {
    Acceleration acceleration;
    // Seconds on the platform's clock when the sample was taken.
    double timestamp{0.0};
};

using AccelerometerHandler = std::function<void(const AccelerometerData& data)>;

// Samples the accelerometer every update interval, on the platform's clock, and sends each
// sample with the handler to the queue. Stops when told or when released. Made and driven on
// the main thread.
class MotionManager {
public:
    static std::shared_ptr<MotionManager> create() {
        return std::shared_ptr<MotionManager>{new MotionManager};
    }
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    // Seconds; read when updates start.
    double accelerometerUpdateInterval() const { return m_interval; }
    void setAccelerometerUpdateInterval(double seconds) { m_interval = seconds; }

    void startAccelerometerUpdatesToQueue(std::shared_ptr<dispatch::Queue> queue,
                                          AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return m_timer != 0; }

private:
    MotionManager() = default;

    double m_interval{0.1};
    std::uint64_t m_timer{0};
};

} // namespace motion
