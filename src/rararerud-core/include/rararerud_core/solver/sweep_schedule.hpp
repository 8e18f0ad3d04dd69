#pragma once

// The order of one solve's projected sweeps as they go, with their stop.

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
/// motion answers, which sweeps in one order carry round slowly. Swept one way
/// throughout, such solves held a pile of humanoids at the cap of 100 sweeps
/// in 172 of 200 steps; alternating throughout, a falling robot, its rows
/// still moving, took twice the sweeps. A first sweep turns them only when
/// its change exceeds `tolerance` times the largest impulse: a resting robot
/// whose warm start moved by less, turned at once, took four sweeps a step
/// where one more sweep one way ended most solves at two.
class SweepSchedule {
public:
    explicit SweepSchedule(SweepOrder order) : order_(order), stop_(order.period) {}

    const SweepOrder& order() const { return order_; }
    /// Whether the next sweep runs from the last row to the first.
    bool backward() const { return order_.backward(sweep_); }

    /// Whether the sweep just run, whose rows all moved within their
    /// tolerances when `rows_converged`, leaves the family converged.
    bool converged(bool rows_converged, float max_delta, std::span<const float> impulses, float tolerance) {
        const bool done = stop_.converged(rows_converged, max_delta, impulses, tolerance);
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
    /// counts as slow. Turning at any contraction, the cheetah fixture took
    /// 15.6 sweeps a step against 5.5.
    static constexpr float kSlowContraction = 0.6f;

    SweepOrder order_;
    FixedPointStop stop_;
    std::uint64_t sweep_ = 0;
    float last_change_ = 0.0f;
};

}  // namespace rararerud_core::solver
