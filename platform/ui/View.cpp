#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

void View::setCenter(Point center) {
    m_frame.origin = Point{center.x - m_frame.size.width / 2, center.y - m_frame.size.height / 2};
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
