#include "platform/ui/Clock.h"

#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace ui {

Clock& Clock::shared() {
    static Clock clock;
    return clock;
}

void Clock::advanceTo(double time) {
    assert(dispatch::isMainThread() && "the clock runs on the main thread");
    if (time < m_now) {
        return;
    }
    for (;;) {
        // The earliest due timer; ties go to the one scheduled first.
        auto next =
            std::min_element(m_timers.begin(), m_timers.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
        if (next == m_timers.end() || next->second.due > time) {
            break;
        }
        m_now = std::max(m_now, next->second.due);
        next->second.due += next->second.interval;
        auto fire = next->second.fire; // the timer may cancel itself while it runs
        fire();
    }
    m_now = time;
    std::vector<std::function<void()>> observers;
    for (const auto& [id, tick] : m_tickObservers) {
        observers.push_back(tick);
    }
    for (const auto& tick : observers) {
        tick();
    }
}

Clock::TimerId Clock::scheduleRepeating(double interval, std::function<void()> fire) {
    const TimerId id = m_nextId++;
    // A zero interval would fire forever within one advance.
    interval = std::max(interval, 0.001);
    m_timers.emplace(id, Timer{m_now + interval, interval, std::move(fire)});
    return id;
}

void Clock::cancel(TimerId timer) {
    m_timers.erase(timer);
}

Clock::TimerId Clock::addTickObserver(std::function<void()> tick) {
    const TimerId id = m_nextId++;
    m_tickObservers.emplace(id, std::move(tick));
    return id;
}

void Clock::removeTickObserver(TimerId observer) {
    m_tickObservers.erase(observer);
}

void Clock::reset() {
    m_now = 0.0;
    m_timers.clear();
}

} // namespace ui
