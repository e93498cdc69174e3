#include "platform/ui/Button.h"

namespace ui {

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    return std::shared_ptr<Button>{new Button{type}};
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    m_backgrounds[state] = std::move(image);
}

std::shared_ptr<Image> Button::backgroundImageForState(ControlState state) const {
    if (auto found = m_backgrounds.find(state); found != m_backgrounds.end() && found->second) {
        return found->second;
    }
    if (auto normal = m_backgrounds.find(ControlState::normal); normal != m_backgrounds.end()) {
        return normal->second;
    }
    return nullptr;
}

void Button::addAction(std::function<void(View& sender)> action, ControlEvent event) {
    m_actions.emplace_back(event, std::move(action));
}

void Button::sendActionsForControlEvent(ControlEvent event) {
    // An action may take this button off screen and release it.
    auto self = shared_from_this();
    const auto actions = m_actions;
    for (const auto& [bound, action] : actions) {
        if (bound == event) {
            action(*self);
        }
    }
}

} // namespace ui
