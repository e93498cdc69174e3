#include "platform/motion/MotionManager.h"

#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

class MotionManagerTest : public testing::Test {
protected:
    void start() {
        m_manager->setAccelerometerUpdateInterval(0.75);
        m_manager->startAccelerometerUpdatesToQueue(
            dispatch::mainQueuePtr(), [samples = m_samples](const motion::AccelerometerData& data) {
                samples->push_back(data);
            });
    }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<motion::MotionManager> m_manager{motion::MotionManager::create()};
    std::shared_ptr<std::vector<motion::AccelerometerData>> m_samples{
        std::make_shared<std::vector<motion::AccelerometerData>>()};
};

TEST_F(MotionManagerTest, SamplesComeEveryIntervalOnTheQueueUntilStopped) {
    start();
    EXPECT_TRUE(m_manager->isAccelerometerActive());
    m_clock.advance(4.5);
    ASSERT_EQ(m_samples->size(), 6u);
    EXPECT_NEAR((*m_samples)[0].timestamp, 0.75, 1e-9);
    EXPECT_NEAR((*m_samples)[5].timestamp, 4.5, 1e-9);
    m_manager->stopAccelerometerUpdates();
    m_clock.advance(3.0);
    EXPECT_EQ(m_samples->size(), 6u);
}

TEST_F(MotionManagerTest, ReleasingTheManagerStopsItsSamples) {
    start();
    m_manager.reset();
    m_clock.advance(3.0);
    EXPECT_TRUE(m_samples->empty());
}

TEST_F(MotionManagerTest, UprightInLandscapeTheAxisThatPointsUpReadsMinusOne) {
    struct Case {
        ui::DeviceOrientation orientation;
        motion::Acceleration reading;
    };
    const Case cases[] = {
        {ui::DeviceOrientation::portrait, {0, -1, 0}},
        {ui::DeviceOrientation::portraitUpsideDown, {0, 1, 0}},
        {ui::DeviceOrientation::landscapeLeft, {-1, 0, 0}},
        {ui::DeviceOrientation::landscapeRight, {1, 0, 0}},
        {ui::DeviceOrientation::faceUp, {0, 0, -1}},
        {ui::DeviceOrientation::faceDown, {0, 0, 1}},
    };
    start();
    for (const auto& each : cases) {
        m_device->setOrientation(each.orientation);
        m_samples->clear();
        m_clock.advance(0.75);
        ASSERT_EQ(m_samples->size(), 1u);
        const auto& a = m_samples->front().acceleration;
        EXPECT_NEAR(a.x, each.reading.x, 1e-12);
        EXPECT_NEAR(a.y, each.reading.y, 1e-12);
        EXPECT_NEAR(a.z, each.reading.z, 1e-12);
    }
}

TEST_F(MotionManagerTest, TiltAndRollTurnGravityAsTheCameraSeesIt) {
    // In landscape left the camera's tilt comes from atan2(x, z) and the roll from atan2(x, -y).
    m_device->setTilt(10.0);
    auto a = m_device->acceleration();
    EXPECT_NEAR(std::atan2(a.x, a.z), -std::numbers::pi / 2 + 10 * std::numbers::pi / 180, 1e-12);
    m_device->setTilt(0.0);
    m_device->setRoll(30.0);
    a = m_device->acceleration();
    EXPECT_NEAR(std::abs(std::atan2(a.x, -a.y)), 60 * std::numbers::pi / 180, 1e-12);
}

} // namespace
