#include "platform/ui/Layer.h"

#include "platform/ui/Clock.h"

#include <algorithm>
#include <cmath>

namespace ui {

void Layer::setOpacity(double opacity) {
    detail::retarget(m_opacityTransition, presentationOpacity(), m_opacity);
    m_opacity = opacity;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertAt(std::move(layer), m_sublayers.size());
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer,
                                const std::shared_ptr<Layer>& sibling) {
    if (!layer || layer == sibling) {
        return;
    }
    layer->removeFromSuperlayer();
    const auto found = std::find(m_sublayers.begin(), m_sublayers.end(), sibling);
    const auto index = sibling && found != m_sublayers.end() ? found - m_sublayers.begin() : 0;
    insertAt(std::move(layer), static_cast<std::size_t>(index));
}

void Layer::insertAt(std::shared_ptr<Layer> layer, std::size_t index) {
    if (!layer || layer.get() == this) {
        return;
    }
    layer->removeFromSuperlayer();
    layer->m_superlayer = weak_from_this();
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

void Layer::removeFromSuperlayer() {
    auto parent = m_superlayer.lock();
    m_superlayer.reset();
    if (!parent) {
        return;
    }
    auto& siblings = parent->m_sublayers;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const auto& l) { return l.get() == this; }),
                   siblings.end());
}

void Layer::addAnimation(const std::shared_ptr<BasicAnimation>& animation, const std::string& key) {
    if (!animation) {
        return;
    }
    const double now = Clock::shared().now();
    // Drop what can never show again: the animations that have played out, the one under the
    // same key, and, under an endless newcomer, every older one of its property.
    const bool endless = std::isinf(animation->activeDuration());
    std::erase_if(m_animations, [&](const RunningAnimation& running) {
        return now - running.begin >= running.animation.activeDuration() ||
               (!key.empty() && running.key == key) ||
               (endless && running.animation.keyPath() == animation->keyPath());
    });
    m_animations.push_back(RunningAnimation{key, *animation, now});
}

double Layer::presentationOpacity() const {
    const double now = Clock::shared().now();
    for (auto running = m_animations.rbegin(); running != m_animations.rend(); ++running) {
        const double elapsed = now - running->begin;
        if (running->animation.keyPath() == "opacity" &&
            elapsed < running->animation.activeDuration()) {
            return running->animation.valueAt(elapsed);
        }
    }
    return detail::presented(m_opacityTransition, m_opacity, [](double from, double to, double t) {
        return from + (to - from) * t;
    });
}

} // namespace ui
