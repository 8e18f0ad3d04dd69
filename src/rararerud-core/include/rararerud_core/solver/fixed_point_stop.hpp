#pragma once

// When the sweeps of one row family may stop: besides every row's change
// within its own tolerance, the impulses near their fixed point.

#include "rararerud_core/solver/sweep_direction.hpp"
#include "rararerud_core/solver/types.hpp"

#include <lin_eq_solver/problem.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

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
/// of the period's sweeps together. Judged sweep by sweep, alternating
/// sweeps seemed to shrink fast and stopped a stack far from its fixed
/// point. A sweep that changes something without a smaller change before it
/// is not near.
class FixedPointStop {
public:
    explicit FixedPointStop(std::uint32_t period = 1) : period_(std::clamp<std::uint32_t>(period, 1, kMostPeriod)) {}

    bool near(float max_delta, std::span<const float> impulses, float tolerance) {
        const float before = changes_[period_ - 1];
        float change = max_delta;
        for (std::uint32_t k = 0; k + 1 < period_; ++k) change += changes_[k];
        remember(max_delta);
        if (max_delta == 0.0f) return true;
        if (sweeps_ % period_ != 0 || !(before > max_delta)) return false;
        const float rho = max_delta / before;
        float largest = 0.0f;
        for (const float x : impulses) largest = std::fmax(largest, std::abs(x));
        return change * rho <= tolerance * largest * (1.0f - rho);
    }

    /// Whether a sweep whose rows all moved within their tolerances
    /// (`rows_converged`) leaves the family converged. The impulses are
    /// scanned only then; every sweep's change is kept for the next.
    bool converged(bool rows_converged, float max_delta, std::span<const float> impulses, float tolerance) {
        if (!rows_converged) {
            remember(max_delta);
            return false;
        }
        return near(max_delta, impulses, tolerance);
    }

    /// `outcome` of a sweep over `impulses`, converged only when also near.
    lin_eq_solver::StepOutcome held(lin_eq_solver::StepOutcome outcome, std::span<const float> impulses,
                                    float tolerance) {
        const bool rows_converged = outcome.status == lin_eq_solver::kConverged;
        if (!converged(rows_converged, outcome.max_delta, impulses, tolerance) && rows_converged) {
            outcome.status = lin_eq_solver::kNotConverged;
        }
        return outcome;
    }

private:
    static constexpr std::uint32_t kMostPeriod = kAlternatingPeriod;

    void remember(float max_delta) {
        ++sweeps_;
        for (std::uint32_t k = kMostPeriod - 1; k > 0; --k) changes_[k] = changes_[k - 1];
        changes_[0] = max_delta;
    }

    std::uint32_t period_;
    std::uint64_t sweeps_ = 0;
    /// The changes of the last sweeps, the newest first.
    std::array<float, kMostPeriod> changes_{};
};

/// The velocities of a family's rows as each update of a sweep sees them
/// (`seen_velocity`), kept from sweep to sweep: the largest change between a
/// row's two last updates is how far the sweep between them moved the rows. Impulses that
/// no motion answers (a box's eight friction rows against its three sliding
/// motions, or friction rows pulling back slips the bodies cannot all give)
/// drift for many sweeps while the bodies' velocities stand still.
class SeenVelocities {
public:
    void begin(std::size_t rows) {
        seen_.assign(rows, 0.0f);
        sweeps_ = 0;
    }

    void start_sweep() {
        change_ = 0.0f;
        ++sweeps_;
    }

    void see(std::size_t row, float velocity) {
        if (sweeps_ > 1) change_ = std::fmax(change_, std::abs(velocity - seen_[row]));
        seen_[row] = velocity;
    }

    /// Whether `change` measures a whole sweep: a sweep before this one saw every row.
    bool known() const { return sweeps_ > 1; }
    float change() const { return change_; }

private:
    std::vector<float> seen_;
    std::uint64_t sweeps_ = 0;
    float change_ = 0.0f;
};

/// What row `i` of `uni` counts as its velocity, from `velocity`, J·v with
/// its bias and `softness` times `impulse`: a friction or friction-loss row
/// (bounded both ways) only the bodies' share, so that it is settled once its
/// contact's slip or its DOF's speed is, whatever share of its impulse no
/// motion answers; a normal or limit row all of it, as the softness shares
/// the load between the points a body rests on.
inline float seen_velocity(const UnilateralConstraintsView& uni, std::size_t i, float velocity, float softness,
                           float impulse) {
    const bool friction = uni.tangent_friction[i].is_tangent() || uni.lambda_lower_bound[i] < 0.0f;
    return friction ? velocity - softness * impulse : velocity;
}

/// Judges one-way sweeps by the velocities they move: converged once the
/// rows' velocities stand within `tolerance` of their fixed point, about
/// change·ρ/(1 − ρ) away, ρ the ratio of a sweep's change to the one before.
class VelocityStop {
public:
    bool settled(const SeenVelocities& seen, float tolerance) {
        const float before = before_;
        const bool had = had_;
        before_ = seen.change();
        had_ = seen.known();
        if (!seen.known()) return false;
        const float change = seen.change();
        if (change == 0.0f) return true;
        if (!had || !(before > change) || change > tolerance) return false;
        const float rho = change / before;
        return change * rho <= tolerance * (1.0f - rho);
    }

private:
    float before_ = 0.0f;
    bool had_ = false;
};

/// Whether a row's change counts toward how near the alternating sweeps
/// stand to their fixed point. A friction row is held to its own tolerance
/// only: much of its slow change is a stress that no motion of the bodies
/// answers (a box's eight friction rows against its three sliding motions),
/// which only its softness pulls back, and weighed with the rest it kept a
/// resting humanoid's sweeps going for 40-50 sweeps a step.
inline bool weighed_in_stop(const UnilateralRowKind& kind) { return !kind.is_tangent(); }

}  // namespace rararerud_core::solver
