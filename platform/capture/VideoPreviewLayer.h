#pragma once

#include "platform/capture/CaptureSession.h"
#include "platform/ui/Layer.h"

#include <memory>

namespace capture {

// The capture's numbering of picture orientations; landscape is named from the other side
// than the device names it.
enum class VideoOrientation {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4,
};

// The link from a session to its preview.
class CaptureConnection {
public:
    bool isVideoOrientationSupported() const { return true; }
    VideoOrientation videoOrientation() const { return m_orientation; }
    void setVideoOrientation(VideoOrientation orientation) { m_orientation = orientation; }

private:
    VideoOrientation m_orientation{VideoOrientation::landscapeRight};
};

// How the picture fills the layer: scaled to cover it with its proportions kept.
enum class VideoGravity { resizeAspectFill };

// A layer that shows a session's picture: the shell draws the simulated camera's view of the
// horizon while the session delivers video, and black otherwise.
class VideoPreviewLayer final : public ui::Layer {
public:
    static std::shared_ptr<VideoPreviewLayer> create(std::shared_ptr<CaptureSession> session) {
        return std::shared_ptr<VideoPreviewLayer>{new VideoPreviewLayer{std::move(session)}};
    }

    const std::shared_ptr<CaptureSession>& session() const { return m_session; }
    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(VideoGravity gravity) { m_gravity = gravity; }
    const std::shared_ptr<CaptureConnection>& connection() const { return m_connection; }

private:
    explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session)
        : m_session{std::move(session)} {}

    std::shared_ptr<CaptureSession> m_session;
    VideoGravity m_gravity{VideoGravity::resizeAspectFill};
    std::shared_ptr<CaptureConnection> m_connection{std::make_shared<CaptureConnection>()};
};

} // namespace capture
