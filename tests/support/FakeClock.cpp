#include "tests/support/FakeClock.h"

#include "platform/dispatch/Queue.h"
#include "platform/ui/Clock.h"

#include <algorithm>

namespace testsupport {

FakeClock::FakeClock() {
    dispatch::claimMainThread();
    ui::Clock::shared().reset();
}

FakeClock::~FakeClock() {
    dispatch::mainQueue().drain();
    ui::Clock::shared().reset();
}

double FakeClock::now() const {
    return ui::Clock::shared().now();
}

void FakeClock::advance(double seconds) {
    auto& clock = ui::Clock::shared();
    const double end = clock.now() + seconds;
    dispatch::mainQueue().drain();
    while (clock.now() < end) {
        clock.advanceTo(std::min(end, clock.now() + frame));
        dispatch::mainQueue().drain();
    }
}

} // namespace testsupport
