#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"

#include <memory>
#include <vector>

namespace ui {

// A rectangle on screen with ordered subviews (the last one on top). Views are plain data:
// the shell's painter reads them; none draws itself.
class View : public std::enable_shared_from_this<View> {
public:
    static std::shared_ptr<View> create(const Rect& frame = {}) {
        return std::shared_ptr<View>{new View{frame}};
    }
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The frame is in the superview's coordinates; the bounds' origin is (0, 0) and its size
    // the frame's.
    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame) { m_frame = frame; }
    Rect bounds() const { return Rect{Point{}, m_frame.size}; }
    void setBounds(const Rect& bounds) { m_frame.size = bounds.size; }
    Point center() const { return Point{m_frame.midX(), m_frame.midY()}; }
    void setCenter(Point center);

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
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }

    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // Asks for one redraw step before the next paint.
    void setNeedsDisplay() { m_needsDisplay = true; }
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }

    // Where a point of this view lies in another view of the same tree (or the root when null).
    Point convertPointToView(Point point, const View* view) const;

protected:
    explicit View(const Rect& frame) : m_frame{frame} {}

    // Subclasses hear when they enter or leave a superview.
    virtual void didMoveToSuperview() {}

private:
    void detach();

    Rect m_frame;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::shared_ptr<Layer> m_layer{Layer::create()};
    int m_tag{0};
    Color m_backgroundColor{Color::clear()};
    double m_alpha{1.0};
    bool m_hidden{false};
    bool m_userInteraction{true};
    bool m_clipsToBounds{false};
    bool m_needsDisplay{false};
};

} // namespace ui
