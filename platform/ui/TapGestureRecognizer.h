#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <functional>
#include <memory>

namespace ui {

// Sends its action when its view is tapped with the required number of touches and taps.
// The target is held weakly: a target that has gone gets nothing.
class TapGestureRecognizer final : public GestureRecognizer {
public:
    template <class Target, class Owner>
    static std::shared_ptr<TapGestureRecognizer> create(const std::shared_ptr<Target>& target,
                                                        void (Owner::*action)()) {
        std::weak_ptr<Target> weak = target;
        return std::shared_ptr<TapGestureRecognizer>{new TapGestureRecognizer{[weak, action] {
            if (auto strong = weak.lock()) {
                if (auto* owner = dynamic_cast<Owner*>(strong.get())) {
                    (owner->*action)();
                }
            }
        }}};
    }

    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps; }
    int numberOfTouchesRequired() const { return m_touches; }
    void setNumberOfTouchesRequired(int touches) { m_touches = touches; }

    // A tap of that many touches, the last of that many taps in a row; returns whether the
    // recogniser took it (and sent its action).
    bool handleTap(int touches, int tapCount);

private:
    explicit TapGestureRecognizer(std::function<void()> action) : m_action{std::move(action)} {}

    std::function<void()> m_action;
    int m_taps{1};
    int m_touches{1};
};

} // namespace ui
