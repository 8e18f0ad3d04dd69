#pragma once

// Change ticks. A world counts system runs in a 32-bit tick that wraps; every
// component and resource value keeps the tick at which it was added and the
// tick at which it was last changed, and every system keeps the tick of its
// last run. "Changed since my last run" compares ages seen from the running
// system's tick, so the comparison survives the wrap:
//
//   age(t) = this_run - t (mod 2^32), clamped to kMaxChangeAge;
//   t is newer than last_run  <=>  age(t) < age(last_run).
//
// The world clamps every stored tick whose age exceeds kMaxChangeAge to exactly
// that age at least every kCheckThreshold ticks, so no stored tick grows old
// enough to wrap round and look young again (kMaxChangeAge + kCheckThreshold
// < 2^32).

#include <algorithm>
#include <cstdint>

namespace render_platform::app {

class Tick {
public:
    /// The largest age a comparison sees; older ticks count as this old.
    static constexpr std::uint32_t kMaxChangeAge = (1u << 31) - 1;
    /// The world clamps stored ticks once its tick has advanced this far
    /// since the previous clamp.
    static constexpr std::uint32_t kCheckThreshold = 1u << 30;

    constexpr Tick() = default;
    constexpr explicit Tick(std::uint32_t value) : value_(value) {}

    constexpr std::uint32_t get() const noexcept { return value_; }

    /// Whether this tick lies after `last_run`, both seen from `this_run`.
    constexpr bool is_newer_than(Tick last_run, Tick this_run) const noexcept {
        const std::uint32_t age = std::min(this_run.value_ - value_, kMaxChangeAge);
        const std::uint32_t last_run_age = std::min(this_run.value_ - last_run.value_, kMaxChangeAge);
        return last_run_age > age;
    }

    /// Clamps a tick older than kMaxChangeAge at `now` to exactly that age;
    /// true when it was clamped.
    constexpr bool check_tick(Tick now) noexcept {
        if (now.value_ - value_ <= kMaxChangeAge) return false;
        value_ = now.value_ - kMaxChangeAge;
        return true;
    }

    /// The tick `count` runs later (wrapping).
    constexpr Tick plus(std::uint32_t count) const noexcept { return Tick(value_ + count); }
    /// The tick `count` runs earlier (wrapping).
    constexpr Tick minus(std::uint32_t count) const noexcept { return Tick(value_ - count); }

    friend constexpr bool operator==(Tick a, Tick b) noexcept = default;

private:
    std::uint32_t value_ = 0;
};

/// The two ticks of one stored value.
struct ComponentTicks {
    Tick added;
    Tick changed;

    static constexpr ComponentTicks at(Tick tick) noexcept { return {tick, tick}; }

    constexpr bool is_added(Tick last_run, Tick this_run) const noexcept {
        return added.is_newer_than(last_run, this_run);
    }
    constexpr bool is_changed(Tick last_run, Tick this_run) const noexcept {
        return changed.is_newer_than(last_run, this_run);
    }
    constexpr void check_ticks(Tick now) noexcept {
        added.check_tick(now);
        changed.check_tick(now);
    }
};

/// What a running system compares against: the tick of its previous run and
/// the tick of this run (also the tick its writes are stamped with).
struct SystemTicks {
    Tick last_run;
    Tick this_run;
};

}  // namespace render_platform::app
