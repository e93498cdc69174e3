#pragma once

namespace ui {

// How an animation's progress maps to its value: a cubic Bezier curve from (0, 0) to (1, 1)
// through two control points.
class TimingFunction {
public:
    static constexpr TimingFunction linear() { return TimingFunction{0.0, 0.0, 1.0, 1.0}; }
    static constexpr TimingFunction easeInEaseOut() { return TimingFunction{0.42, 0.0, 0.58, 1.0}; }

    // The eased value for a progress in [0, 1].
    double valueAt(double progress) const;

    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;

private:
    constexpr TimingFunction(double x1, double y1, double x2, double y2)
        : m_x1{x1}, m_y1{y1}, m_x2{x2}, m_y2{y2} {}

    double m_x1;
    double m_y1;
    double m_x2;
    double m_y2;
};

} // namespace ui
