#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double bezier(double t, double p1, double p2) {
    const double u = 1.0 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

} // namespace

double TimingFunction::valueAt(double progress) const {
    progress = std::clamp(progress, 0.0, 1.0);
    if (m_x1 == m_y1 && m_x2 == m_y2) {
        return progress;
    }
    // x(t) rises monotonically for control points inside [0, 1]: bisection finds t for the
    // progress to well below a thousandth of a point on any screen.
    double low = 0.0;
    double high = 1.0;
    double t = progress;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(t, m_x1, m_x2);
        if (std::abs(x - progress) < 1e-9) {
            break;
        }
        (x < progress ? low : high) = t;
        t = (low + high) / 2;
    }
    return bezier(t, m_y1, m_y2);
}

} // namespace ui
