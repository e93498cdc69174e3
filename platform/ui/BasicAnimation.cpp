#include "platform/ui/BasicAnimation.h"

#include <algorithm>
#include <cmath>

namespace ui {

double BasicAnimation::activeDuration() const {
    const double pass = m_duration * (m_autoreverses ? 2 : 1);
    if (std::isinf(m_repeatCount)) {
        return infinity;
    }
    return pass * std::max(m_repeatCount, 1.0);
}

double BasicAnimation::valueAt(double elapsed) const {
    if (m_duration <= 0) {
        return m_to;
    }
    elapsed = std::clamp(elapsed, 0.0, activeDuration());
    const double pass = m_duration * (m_autoreverses ? 2 : 1);
    double inPass = std::fmod(elapsed, pass);
    // The very end of a finite animation is the end of its last pass, not the start of a new one.
    if (inPass == 0 && elapsed > 0 && elapsed >= activeDuration()) {
        inPass = pass;
    }
    double progress = inPass / m_duration;
    if (progress > 1) {
        progress = 2 - progress;
    }
    return m_from + (m_to - m_from) * m_timing.valueAt(progress);
}

} // namespace ui
