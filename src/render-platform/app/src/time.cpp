/*
 * Supplies the real clock and advances the Time resource from it: TimePlugin adds a First system
 * that passes the FrameClock's current instant to Time::update.
 */
#include <render_platform/app/time.hpp>

#include <render_platform/app/app.hpp>

#include <thread>

namespace render_platform::app {

Clock::Instant RealClock::now() { return std::chrono::steady_clock::now(); }

void RealClock::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

void Time::update(Clock::Instant now) noexcept {
    // The first call only records its instant. With calls at 100 ms and 120 ms, delta_ is set at
    // the second, to 20 ms.
    if (last_) {
        delta_ = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *last_);
        elapsed_ += delta_;
    }
    last_ = now;
}

void TimePlugin::build(App& app) {
    app.init_resource<FrameClock>();
    app.init_resource<Time>();
    app.add_systems(First{}, system("render_platform::app::update_time", [](Res<FrameClock> clock, ResMut<Time> time) {
                        time->update(clock->clock->now());
                    }));
}

}  // namespace render_platform::app
