#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

bool TapGestureRecognizer::handleTap(int touches, int tapCount) {
    if (!isEnabled() || touches != m_touches || tapCount != m_taps) {
        return false;
    }
    // The action may remove this recogniser from its view, which may release it.
    auto action = m_action;
    action();
    return true;
}

} // namespace ui
