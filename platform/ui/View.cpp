#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

namespace ui {

namespace {

Rect lerp(const Rect& a, const Rect& b, double t) {
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    return makeRect(mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y),
                    mix(a.size.width, b.size.width), mix(a.size.height, b.size.height));
}

} // namespace

void View::setFrame(const Rect& frame) {
    detail::retarget(m_frameTransition, presentationFrame(), m_frame);
    m_frame = frame;
}

void View::setBounds(const Rect& bounds) {
    setFrame(Rect{m_frame.origin, bounds.size});
}

void View::setCenter(Point center) {
    setFrame(Rect{Point{center.x - m_frame.size.width / 2, center.y - m_frame.size.height / 2},
                  m_frame.size});
}

Rect View::presentationFrame() const {
    return detail::presented(m_frameTransition, m_frame, lerp);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) {
        return;
    }
    if (auto previous = recognizer->view()) {
        previous->removeGestureRecognizer(recognizer);
    }
    recognizer->setView(weak_from_this());
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    const auto found =
        std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer);
    if (found == m_gestureRecognizers.end()) {
        return;
    }
    (*found)->setView({});
    m_gestureRecognizers.erase(found);
}

std::shared_ptr<View> View::hitTest(Point point) {
    if (m_hidden || !m_userInteraction || alpha() < 0.01 || !bounds().contains(point)) {
        return nullptr;
    }
    for (auto subview = m_subviews.rbegin(); subview != m_subviews.rend(); ++subview) {
        const auto& frame = (*subview)->frame();
        const Point inSubview{point.x - frame.origin.x, point.y - frame.origin.y};
        if (auto hit = (*subview)->hitTest(inSubview)) {
            return hit;
        }
    }
    return shared_from_this();
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOf(*view)) {
        return;
    }
    auto keep = view; // survives its removal from the old superview
    keep->detach();
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->m_superview = weak_from_this();
    keep->didMoveToSuperview();
}

void View::detach() {
    auto parent = m_superview.lock();
    m_superview.reset();
    if (!parent) {
        return;
    }
    auto& siblings = parent->m_subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const auto& v) { return v.get() == this; }),
                   siblings.end());
}

void View::removeFromSuperview() {
    if (m_superview.expired()) {
        return;
    }
    auto keep = shared_from_this();
    detach();
    didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto found = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (found != m_subviews.end()) {
        std::rotate(found, found + 1, m_subviews.end());
    }
}

bool View::isDescendantOf(const View& view) const {
    for (auto parent = superview(); parent; parent = parent->superview()) {
        if (parent.get() == &view) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (m_tag == tag) {
        return shared_from_this();
    }
    for (const auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

Point View::convertPointToView(Point point, const View* view) const {
    // Both to the root's coordinates first.
    auto toRoot = [](const View* v, Point p) {
        for (; v; v = v->superview().get()) {
            if (v->superview()) {
                p.x += v->m_frame.origin.x;
                p.y += v->m_frame.origin.y;
            }
        }
        return p;
    };
    Point inRoot = toRoot(this, point);
    if (!view) {
        return inRoot;
    }
    Point origin = toRoot(view, Point{});
    return Point{inRoot.x - origin.x, inRoot.y - origin.y};
}

} // namespace ui
