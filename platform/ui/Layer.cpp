#include "platform/ui/Layer.h"

#include <algorithm>

namespace ui {

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer || layer.get() == this) {
        return;
    }
    layer->removeFromSuperlayer();
    layer->m_superlayer = weak_from_this();
    m_sublayers.push_back(std::move(layer));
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

} // namespace ui
