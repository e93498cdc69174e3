#include "platform/motion/MotionManager.h"

#include "platform/ui/Clock.h"
#include "platform/ui/SimulatedDevice.h"

namespace motion {

MotionManager::~MotionManager() {
    stopAccelerometerUpdates();
}

void MotionManager::startAccelerometerUpdatesToQueue(std::shared_ptr<dispatch::Queue> queue,
                                                     AccelerometerHandler handler) {
    stopAccelerometerUpdates();
    if (!queue || !handler) {
        return;
    }
    m_timer = ui::Clock::shared().scheduleRepeating(
        m_interval, [queue = std::move(queue), handler = std::move(handler)] {
            const auto reading = ui::SimulatedDevice::shared().acceleration();
            const AccelerometerData sample{{reading.x, reading.y, reading.z},
                                           ui::Clock::shared().now()};
            queue->async([handler, sample] { handler(sample); });
        });
}

void MotionManager::stopAccelerometerUpdates() {
    if (m_timer != 0) {
        ui::Clock::shared().cancel(m_timer);
        m_timer = 0;
    }
}

} // namespace motion
