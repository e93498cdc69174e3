#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>

namespace {

using capture::CaptureDevice;
using capture::MediaType;

TEST(CaptureTest, DevicesAreListedInTheDevicesOrderWithTheirMediaTypes) {
    testsupport::ScopedDevice device;
    device->setCaptureDevices({{"Microphone", false, true}, {"Back Camera", true, false}});
    const auto devices = CaptureDevice::devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0]->hasMediaType(MediaType::audio));
    EXPECT_FALSE(devices[0]->hasMediaType(MediaType::video));
    EXPECT_EQ(CaptureDevice::defaultDeviceWithMediaType(MediaType::video)->localizedName(),
              "Back Camera");

    device->setCaptureDevices({});
    EXPECT_TRUE(CaptureDevice::devices().empty());
    EXPECT_FALSE(CaptureDevice::defaultDeviceWithMediaType(MediaType::video));
    EXPECT_FALSE(capture::CaptureDeviceInput::deviceInputWithDevice(nullptr));
}

TEST(CaptureTest, APreviewShowsAPictureOnlyWhileItsSessionRunsWithACamera) {
    testsupport::ScopedDevice device;
    auto session = capture::CaptureSession::create();
    auto preview = capture::VideoPreviewLayer::create(session);
    session->startRunning();
    EXPECT_FALSE(preview->session()->isDeliveringVideo()); // no input

    auto input = capture::CaptureDeviceInput::deviceInputWithDevice(
        CaptureDevice::defaultDeviceWithMediaType(MediaType::video));
    session->addInput(input);
    session->addInput(input);
    EXPECT_EQ(session->inputs().size(), 1u);
    EXPECT_TRUE(session->isDeliveringVideo());

    session->stopRunning();
    EXPECT_FALSE(session->isDeliveringVideo());
    session->removeInput(session->inputs().front());
    EXPECT_TRUE(session->inputs().empty());
}

} // namespace
