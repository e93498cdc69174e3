#pragma once

#include <memory>
#include <string>
#include <vector>

namespace capture {

enum class MediaType { video, audio };

// A camera or microphone of the device.
class CaptureDevice {
public:
    // The device's cameras and microphones, in the order the device lists them; empty when it
    // has none.
    static std::vector<std::shared_ptr<CaptureDevice>> devices();
    // The first listed device that delivers the media type, or null.
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(MediaType type);

    const std::string& localizedName() const { return m_name; }
    bool hasMediaType(MediaType type) const { return type == MediaType::video ? m_video : m_audio; }

private:
    CaptureDevice(std::string name, bool video, bool audio)
        : m_name{std::move(name)}, m_video{video}, m_audio{audio} {}

    std::string m_name;
    bool m_video;
    bool m_audio;
};

} // namespace capture
