#pragma once

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/ViewAnimation.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

// What a view draws through: its 3-D transform (about the view's centre) and opacity, and
// layers of its own, drawn in order above the view's background and contents and below its
// subviews.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create() { return std::shared_ptr<Layer>{new Layer}; }
    virtual ~Layer() = default;

    const Transform3D& transform() const { return m_transform; }
    void setTransform(const Transform3D& transform) { m_transform = transform; }
    // A view's alpha is its layer's opacity; inside a view animation the change is animated.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // Where a sublayer lies in its superlayer's view; a view's own layer takes the view's frame.
    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame) { m_frame = frame; }
    // Whether the view's contents and subviews are clipped to its bounds.
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    // Below the sibling, or at the bottom when the sibling is null or not a sublayer here.
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const std::shared_ptr<Layer>& sibling);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }

    // Starts the animation now on the platform's clock (the layer keeps a copy). An animation
    // added under a key replaces the one under that key; without a key it is added beside the
    // others. Of several animations of one property, the newest governs while it runs.
    void addAnimation(const std::shared_ptr<BasicAnimation>& animation,
                      const std::string& key = {});
    std::size_t animationCount() const { return m_animations.size(); }

    // The opacity shown now: a running animation's, or on its way to the model's value.
    double presentationOpacity() const;

protected:
    Layer() = default;

private:
    struct RunningAnimation {
        std::string key;
        BasicAnimation animation;
        double begin;
    };

    void insertAt(std::shared_ptr<Layer> layer, std::size_t index);

    Transform3D m_transform{};
    double m_opacity{1.0};
    Rect m_frame{};
    bool m_masksToBounds{false};
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::weak_ptr<Layer> m_superlayer;
    std::vector<RunningAnimation> m_animations;
    std::optional<detail::Transition<double>> m_opacityTransition;
};

} // namespace ui
