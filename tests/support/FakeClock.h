#pragma once

namespace testsupport {

// Drives the platform's clock by hand from time 0, as the shell's frame timer would: frame by
// frame, running the main queue after each frame. The test's thread becomes the main thread.
// The clock is put back to 0, without timers, when the object goes.
class FakeClock {
public:
    static constexpr double frame = 1.0 / 60.0;

    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    double now() const;
    void advance(double seconds);
};

} // namespace testsupport
