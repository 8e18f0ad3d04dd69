#pragma once

// Whether the impulses of one row family's sweeps lie near their fixed
// point, and the tolerance of one row (sweep_schedule.hpp says how the stop
// composes).

#include "rararerud_core/solver/sweep_direction.hpp"
#include "rararerud_core/solver/types.hpp"

#include <lin_eq_solver/problem.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace rararerud_core::solver {

/// Judges from successive sweeps of one family whether its impulses lie
/// within `tolerance` times their largest one of their fixed point. A
/// sweep's change alone says little: a row's own tolerance measures its
/// velocity against 1 m/s while a resting contact's whole impulse moves it
/// by g·h, and on a stack the sweeps contract slowly (ρ near 1), so the
/// distance left, about change·ρ/(1 − ρ), is many changes. The sweeps repeat
/// their order every `period` sweeps (1 one way, 2 when every second one
/// runs back), and only a whole period is judged: ρ is the last sweep's
/// largest change over that of the sweep `period` before, the change that
/// of the period's sweeps together: a forward sweep's change over a backward
/// one's is no rate, and read as one it stops a stack far from its fixed
/// point. A sweep that changes something without a smaller change before it
/// is not near, unless the change is rounding.
class FixedPointStop {
public:
    explicit FixedPointStop(std::uint32_t period = 1) : period_(std::clamp<std::uint32_t>(period, 1, kMostPeriod)) {}

    bool near(float max_delta, std::span<const float> impulses, float tolerance) {
        reason_ = verdict(max_delta, impulses, tolerance);
        return reason_ == StopReason::kNoChange || reason_ == StopReason::kRepeatedRounding ||
               reason_ == StopReason::kRounding || reason_ == StopReason::kContracted;
    }

    /// Whether a sweep whose rows all moved within their tolerances
    /// (`rows_converged`) leaves the family converged. The impulses are
    /// scanned only then; every sweep's change is kept for the next.
    bool converged(bool rows_converged, float max_delta, std::span<const float> impulses, float tolerance) {
        if (!rows_converged) {
            remember(max_delta);
            reason_ = StopReason::kRowsUnsettled;
            return false;
        }
        return near(max_delta, impulses, tolerance);
    }

    /// The largest |impulse| of the last sweep judged not near: read once
    /// `converged` said no to a sweep whose rows all settled.
    float largest() const { return largest_; }
    /// The verdict on the last sweep judged.
    StopReason reason() const { return reason_; }

private:
    static constexpr std::uint32_t kMostPeriod = kAlternatingPeriod;
    /// A change that repeats the one `period` sweeps before exactly and lies
    /// within this share of the largest impulse is rounding, which the sweeps
    /// repeat without end: never shrinking, it would hold them to the cap.
    static constexpr float kRepeatedRounding = 64.0f * std::numeric_limits<float>::epsilon();
    /// A period's change within this share of the largest impulse (8 float
    /// steps of it) is the sweeps' rounding, repeated or not, which can flip
    /// the largest impulse's last bits for ever. Wider, it would stop a stiff
    /// stack short of its fixed point.
    static constexpr float kRounding = 8.0f * std::numeric_limits<float>::epsilon();

    // The exits of `near`, in the order they are tried.
    StopReason verdict(float max_delta, std::span<const float> impulses, float tolerance) {
        const float before = changes_[period_ - 1];
        float change = max_delta;
        for (std::uint32_t k = 0; k + 1 < period_; ++k) change += changes_[k];
        remember(max_delta);
        if (max_delta == 0.0f) return StopReason::kNoChange;
        largest_ = 0.0f;
        // std::max keeps fmax's answer on a NaN impulse, without its library call.
        for (const float x : impulses) largest_ = std::max(largest_, std::abs(x));
        const float largest = largest_;
        if (max_delta == before && change <= kRepeatedRounding * largest) return StopReason::kRepeatedRounding;
        if (sweeps_ % period_ != 0) return StopReason::kMidPeriod;
        if (change <= kRounding * largest) return StopReason::kRounding;
        if (!(before > max_delta)) return StopReason::kNotShrinking;
        const float rho = max_delta / before;
        return change * rho <= tolerance * largest * (1.0f - rho) ? StopReason::kContracted : StopReason::kFar;
    }

    void remember(float max_delta) {
        ++sweeps_;
        for (std::uint32_t k = kMostPeriod - 1; k > 0; --k) changes_[k] = changes_[k - 1];
        changes_[0] = max_delta;
    }

    std::uint32_t period_;
    std::uint64_t sweeps_ = 0;
    /// The changes of the last sweeps, the newest first.
    std::array<float, kMostPeriod> changes_{};
    float largest_ = 0.0f;
    StopReason reason_ = StopReason::kNotSwept;
};

/// `outcome` of a sweep over `impulses`, converged only when `judge` (a
/// `FixedPointStop` or what runs one) also finds the impulses near.
template <class Judge>
lin_eq_solver::StepOutcome judged_outcome(Judge& judge, lin_eq_solver::StepOutcome outcome, std::span<const float> impulses,
                                float tolerance) {
    const bool rows_converged = outcome.status == lin_eq_solver::kConverged;
    if (!judge.converged(rows_converged, outcome.max_delta, impulses, tolerance) && rows_converged) {
        outcome.status = lin_eq_solver::kNotConverged;
    }
    return outcome;
}

/// How far a row's impulse may move in a sweep and still count as settled:
/// its own tolerance, or a few units in the last place of the impulse, where
/// the tolerance lies below what a float resolves (a heavy row's tolerance
/// against an impulse of 1 N·s), which the impulse's rounding never met.
inline float row_tolerance(float tolerance, float impulse) {
    return std::max(tolerance, 4.0f * std::numeric_limits<float>::epsilon() * std::abs(impulse));
}

}  // namespace rararerud_core::solver
