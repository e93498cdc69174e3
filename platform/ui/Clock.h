#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace ui {

// The platform's clock for animations and periodic sensor updates, in seconds. Nothing reads
// the wall clock: the shell's frame timer advances it in the app, tests advance it by hand, so
// every animated value and every sample comes out the same on every run. Main thread only.
class Clock {
public:
    using TimerId = std::uint64_t;

    static Clock& shared();

    double now() const { return m_now; }

    // Moves time forward, firing due timers in time order (now() reads each one's due time
    // while it runs), then telling the tick observers. Going backwards does nothing.
    void advanceTo(double time);
    void advance(double seconds) { advanceTo(m_now + seconds); }

    // Fires every interval seconds from now on, until cancelled.
    TimerId scheduleRepeating(double interval, std::function<void()> fire);
    void cancel(TimerId timer);

    // Called after every advance, once time stands at its new value.
    TimerId addTickObserver(std::function<void()> tick);
    void removeTickObserver(TimerId observer);

    // Back to time 0 with no timers; for tests.
    void reset();

private:
    struct Timer {
        double due;
        double interval;
        std::function<void()> fire;
    };

    double m_now{0.0};
    TimerId m_nextId{1};
    std::map<TimerId, Timer> m_timers;
    std::map<TimerId, std::function<void()>> m_tickObservers;
};

} // namespace ui
