#pragma once

#include "platform/capture/CaptureDevice.h"

#include <memory>
#include <vector>

namespace capture {

// What a capture session reads from: one capture device.
class CaptureDeviceInput {
public:
    // An input from the device, or null when there is no device.
    static std::shared_ptr<CaptureDeviceInput>
    deviceInputWithDevice(std::shared_ptr<CaptureDevice> device);

    const std::shared_ptr<CaptureDevice>& device() const { return m_device; }

private:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device)
        : m_device{std::move(device)} {}

    std::shared_ptr<CaptureDevice> m_device;
};

// The picture quality a session asks of its inputs.
enum class SessionPreset { high };

// Runs the capture from its inputs; a preview layer on it shows the picture while it runs.
// Main thread only.
class CaptureSession {
public:
    static std::shared_ptr<CaptureSession> create() {
        return std::shared_ptr<CaptureSession>{new CaptureSession};
    }

    const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return m_inputs; }
    // An input already added, or null, is not added.
    void addInput(std::shared_ptr<CaptureDeviceInput> input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);

    SessionPreset sessionPreset() const { return m_preset; }
    void setSessionPreset(SessionPreset preset) { m_preset = preset; }

    void startRunning() { m_running = true; }
    void stopRunning() { m_running = false; }
    bool isRunning() const { return m_running; }

    // Whether it runs with an input that delivers video: what a preview shows a picture for.
    bool isDeliveringVideo() const;

private:
    CaptureSession() = default;

    std::vector<std::shared_ptr<CaptureDeviceInput>> m_inputs;
    SessionPreset m_preset{SessionPreset::high};
    bool m_running{false};
};

} // namespace capture
