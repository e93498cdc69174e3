#include "camera/RollWarning.h"

#include <cmath>

RollWarningChange rollWarningAfterSample(RollSampleQueue& queue, double x, double y) {
    queue.enqueue(std::atan2(x, -y));
    if (queue.count() < 6) {
        return RollWarningChange::none;
    }
    queue.dequeue();
    double sum = 0.0;
    for (std::size_t i = 0; i < queue.count(); ++i) {
        sum += queue.objectAtIndex(i);
    }
    const double m = std::fabs(sum / static_cast<double>(queue.count()));
    if (m < 1.15 || m > 1.95) {
        return RollWarningChange::show;
    }
    if (m > 1.25 && m < 1.85) {
        return RollWarningChange::hide;
    }
    return RollWarningChange::none;
}

ui::Rect rollWarningFrame(ui::Size bounds) {
    return ui::makeRect(bounds.width / 2 - 200, bounds.height / 2, 400, 100);
}
