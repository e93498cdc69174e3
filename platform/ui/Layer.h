#pragma once

#include "platform/ui/Transform3D.h"

#include <memory>
#include <vector>

namespace ui {

// What a view draws through: its 3-D transform and opacity, and layers of its own above the
// view's contents.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create() { return std::shared_ptr<Layer>{new Layer}; }
    virtual ~Layer() = default;

    const Transform3D& transform() const { return m_transform; }
    void setTransform(const Transform3D& transform) { m_transform = transform; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }

protected:
    Layer() = default;

private:
    Transform3D m_transform{};
    double m_opacity{1.0};
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::weak_ptr<Layer> m_superlayer;
};

} // namespace ui
