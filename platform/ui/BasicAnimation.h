#pragma once

#include "platform/ui/TimingFunction.h"

#include <limits>
#include <memory>
#include <string>

namespace ui {

// An animation of one numeric layer property from one value to another. A layer copies it
// when it is added, so later changes to this object do not reach a running animation.
// Only "opacity" is animated.
class BasicAnimation {
public:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath) {
        return std::shared_ptr<BasicAnimation>{new BasicAnimation{std::move(keyPath)}};
    }

    const std::string& keyPath() const { return m_keyPath; }
    double fromValue() const { return m_from; }
    void setFromValue(double value) { m_from = value; }
    double toValue() const { return m_to; }
    void setToValue(double value) { m_to = value; }
    // Seconds for one pass from the start value to the end value.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    // Plays each pass forwards and then backwards.
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool autoreverses) { m_autoreverses = autoreverses; }
    // How many times the pass (with its reverse) plays; infinity repeats without end.
    double repeatCount() const { return m_repeatCount; }
    void setRepeatCount(double count) { m_repeatCount = count; }
    const TimingFunction& timingFunction() const { return m_timing; }
    void setTimingFunction(const TimingFunction& timing) { m_timing = timing; }

    // Seconds from the start until the animation has played out; infinity when it repeats
    // without end.
    double activeDuration() const;
    // The value the property shows this many seconds after the start.
    double valueAt(double elapsed) const;

private:
    explicit BasicAnimation(std::string keyPath) : m_keyPath{std::move(keyPath)} {}

    std::string m_keyPath;
    double m_from{0.0};
    double m_to{0.0};
    double m_duration{0.25};
    bool m_autoreverses{false};
    double m_repeatCount{1.0};
    TimingFunction m_timing{TimingFunction::linear()};
};

} // namespace ui
