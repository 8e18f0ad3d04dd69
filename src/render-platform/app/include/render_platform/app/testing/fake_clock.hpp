#pragma once

// A clock for tests of frame pacing: it moves only when told to, and a sleep
// moves it by the time slept, which it records.

#include <render_platform/app/time.hpp>

#include <chrono>
#include <vector>

namespace render_platform::app::testing {

class FakeClock final : public Clock {
public:
    Instant now() override { return now_; }
    void sleep_for(std::chrono::nanoseconds duration) override {
        sleeps.push_back(duration);
        now_ += duration;
    }
    void advance(std::chrono::nanoseconds duration) { now_ += duration; }

    std::vector<std::chrono::nanoseconds> sleeps;

private:
    Instant now_{};
};

}  // namespace render_platform::app::testing
