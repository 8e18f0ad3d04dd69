#pragma once

// The order of one solve's projected sweeps as they go, and when they stop.
//
// How the stop of one row family composes, sweep by sweep:
// 1. Every row's change is held to its own tolerance, the solve's tolerance
//    over the row's response to a unit impulse; PGS widens it by
//    `row_tolerance` to a few units in the last place of the impulse, where
//    the tolerance is finer than a float resolves. A row past it leaves the
//    sweep unsettled (`StopReason::kRowsUnsettled`): the sweep is not judged
//    further, but its change is remembered for the next.
// 2. The sweep's change is the largest over the rows `SweepOrder::weighed`
//    counts: every row on a body alone and under the over-relaxed sweeps,
//    elsewhere all but the friction rows, which a stress no motion answers
//    keeps changing slowly.
// 3. A settled sweep goes to `FixedPointStop::near`, which asks whether the
//    impulses lie within the tolerance times the largest of them of their
//    fixed point. Its exits, tried in this order, each a `StopReason`:
//    nothing moved (near); the change repeats the one a period before and
//    is rounding (near); the sweep ends no period (not near); the period's
//    change is rounding (near); no smaller change a period before to read a
//    rate from (not near); the distance left, about change·ρ/(1 − ρ),
//    within the tolerance (near) or beyond it (far). The rounding exits
//    come before the rate, which rounding that never shrinks would never
//    pass, and repeated rounding before the period's end, since a repeat
//    needs no whole period to show it.
// 4. `SweepSchedule::converged` ends the family when `near` says so. When
//    not, a one-way schedule whose rows settled but whose change shrinks
//    slowly turns to alternating sweeps and starts a fresh stop that judges
//    them a pair at a time.
// The family ends converged, at the cap or at a non-finite update; the
// verdict on its last sweep is reported as its `StopReason`.

#include "rararerud_core/solver/fixed_point_stop.hpp"
#include "rararerud_core/solver/sweep_direction.hpp"

#include <cstdint>
#include <span>

namespace rararerud_core::solver {

/// Runs the sweeps in `order` and judges them with a `FixedPointStop` of its
/// period. Sweeps that run one way on more than a body alone turn to
/// alternating, judged afresh a pair at a time, once a sweep left every row
/// within its own tolerance while the impulses, off their fixed point, moved
/// by at least `kSlowContraction` of the sweep before: a stress that no
/// motion answers, which sweeps in one order carry round slowly, while rows
/// still moving converge faster one way. A first sweep turns them only when
/// its change exceeds `tolerance` times the largest impulse, so that a warm
/// start already near its fixed point ends one way.
class SweepSchedule {
public:
    explicit SweepSchedule(SweepOrder order) : order_(order), stop_(order.period) {}

    const SweepOrder& order() const { return order_; }
    /// The verdict on the last sweep judged, kept across a turn.
    StopReason reason() const { return reason_; }
    /// Whether the next sweep runs from the last row to the first.
    bool backward() const { return order_.backward(sweep_); }

    /// Whether the sweep just run, whose rows all moved within their
    /// tolerances when `rows_converged`, leaves the family converged.
    bool converged(bool rows_converged, float max_delta, std::span<const float> impulses, float tolerance) {
        const bool done = stop_.converged(rows_converged, max_delta, impulses, tolerance);
        reason_ = stop_.reason();
        const bool may_turn = !done && rows_converged && order_.period == 1 && !order_.friction_weighed;
        // The first sweep has none before it: it counts as slow only when
        // its change is plainly off the fixed point.
        const bool turn = may_turn && (sweep_ == 0 ? max_delta > tolerance * stop_.largest()
                                                    : max_delta >= kSlowContraction * last_change_);
        last_change_ = max_delta;
        ++sweep_;
        if (turn) {
            order_.period = kAlternatingPeriod;
            stop_ = FixedPointStop(kAlternatingPeriod);
            sweep_ = 0;
        }
        return done;
    }

private:
    /// The share of the sweep before's change from which a one-way contraction
    /// counts as slow: a faster one still ends sooner one way.
    static constexpr float kSlowContraction = 0.6f;

    SweepOrder order_;
    FixedPointStop stop_;
    std::uint64_t sweep_ = 0;
    float last_change_ = 0.0f;
    StopReason reason_ = StopReason::kNotSwept;
};

}  // namespace rararerud_core::solver
