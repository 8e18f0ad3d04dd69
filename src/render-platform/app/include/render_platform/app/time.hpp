#pragma once

// Frame time. The application reads time from one `Clock`, kept in the
// `FrameClock` resource: the real steady clock unless a test puts its own
// there. `Time` holds the time between the starts of the last two frames,
// updated in `First`.

#include <render_platform/app/plugin.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace render_platform::app {

class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual Instant now() = 0;
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

/// std::chrono::steady_clock and std::this_thread::sleep_for.
class RealClock final : public Clock {
public:
    Instant now() override;
    void sleep_for(std::chrono::nanoseconds duration) override;
};

/// The clock the application reads (a resource).
struct FrameClock {
    std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
};

class Time {
public:
    /// Time since the previous update (zero at the first).
    std::chrono::nanoseconds delta() const noexcept { return delta_; }
    float delta_secs() const noexcept { return std::chrono::duration<float>(delta_).count(); }
    /// Time since the first update.
    std::chrono::nanoseconds elapsed() const noexcept { return elapsed_; }

    void update(Clock::Instant now) noexcept;

private:
    std::optional<Clock::Instant> last_;
    std::chrono::nanoseconds delta_{0};
    std::chrono::nanoseconds elapsed_{0};
};

/// `FrameClock` (unless present), `Time`, and its update in `First`.
class TimePlugin final : public Plugin {
public:
    void build(App& app) override;
};

}  // namespace render_platform::app
