#include "platform/capture/CaptureSession.h"

#include <algorithm>

namespace capture {

std::shared_ptr<CaptureDeviceInput>
CaptureDeviceInput::deviceInputWithDevice(std::shared_ptr<CaptureDevice> device) {
    if (!device) {
        return nullptr;
    }
    return std::shared_ptr<CaptureDeviceInput>{new CaptureDeviceInput{std::move(device)}};
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    if (input && std::find(m_inputs.begin(), m_inputs.end(), input) == m_inputs.end()) {
        m_inputs.push_back(std::move(input));
    }
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    std::erase(m_inputs, input);
}

bool CaptureSession::isDeliveringVideo() const {
    return m_running && std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) {
               return input->device()->hasMediaType(MediaType::video);
           });
}

} // namespace capture
