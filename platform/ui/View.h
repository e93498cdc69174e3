#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;

// A rectangle on screen with ordered subviews (the last one on top). Views are plain data:
// the shell's painter reads them; none draws itself. Main thread only.
class View : public std::enable_shared_from_this<View> {
public:
    static std::shared_ptr<View> create(const Rect& frame = {}) {
        return std::shared_ptr<View>{new View{frame}};
    }
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The frame is in the superview's coordinates; the bounds' origin is (0, 0) and its size
    // the frame's. Inside a view animation a change of any of them is animated.
    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return Rect{Point{}, m_frame.size}; }
    void setBounds(const Rect& bounds);
    Point center() const { return Point{m_frame.midX(), m_frame.midY()}; }
    void setCenter(Point center);
    // The frame shown now: the model's, or on its way there in a view animation.
    Rect presentationFrame() const;

    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    // Index 0 is the bottom; an index past the end puts the view on top.
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    bool isDescendantOf(const View& view) const;
    // This view or the first descendant, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    // The layer's opacity.
    double alpha() const { return m_layer->opacity(); }
    void setAlpha(double alpha) { m_layer->setOpacity(alpha); }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // A view that takes no touches passes them, with its subviews', to the view behind it.
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    // The layer's masksToBounds.
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    // A hint that the view fills its bounds; the painter blends every view alike.
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }

    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // Asks for one redraw step (drawRect) before the next paint.
    void setNeedsDisplay() { m_needsDisplay = true; }
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }
    // The redraw step, run by the window before it paints when the view needs display.
    virtual void drawRect(const Rect& /*rect*/) {}

    // Recognisers see the touches that land on this view or its subviews.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_gestureRecognizers;
    }
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

    // The deepest visible view at the point (in this view's coordinates) that takes touches,
    // topmost first; null when the point is outside or nothing there takes touches.
    std::shared_ptr<View> hitTest(Point point);

    // Where a point of this view lies in another view of the same tree (or the root when null).
    Point convertPointToView(Point point, const View* view) const;

protected:
    explicit View(const Rect& frame) : m_frame{frame} {}

    // Subclasses hear when they enter or leave a superview.
    virtual void didMoveToSuperview() {}

private:
    void detach();

    Rect m_frame;
    std::optional<detail::Transition<Rect>> m_frameTransition;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::shared_ptr<Layer> m_layer{Layer::create()};
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    int m_tag{0};
    Color m_backgroundColor{Color::clear()};
    bool m_hidden{false};
    bool m_userInteraction{true};
    bool m_opaque{true};
    bool m_needsDisplay{false};
};

} // namespace ui
