#pragma once

// Anderson mixing of a family's impulses over whole periods of sweeps.
//
// Swept forward and back, a large island of bodies resting on each other
// contracts to its fixed point by under 1 % a sweep: stresses that span many
// rows pass from row to row one sweep at a time. The changes of the last
// periods tell those slow directions apart, and a mix steps along them at
// once, as the sweeps would over many periods.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace rararerud_core::solver {

class ImpulseMixing {
public:
    /// Periods of history a mix combines.
    static constexpr std::size_t kDepth = 2;

    /// Starts a solve from `impulses`, nothing mixed yet.
    void start(std::span<const float> impulses);

    /// At a period's end, with `swept` the impulses its sweeps left: whether
    /// to take the mix proposed, read from `mixed`: one that moves some
    /// impulse by more than `tolerance` times the largest (less is left to
    /// the plain sweeps, which then judge where they lie), or one that goes
    /// back to where the sweeps stood before the last mix, as a period that
    /// started from it did not shrink the change (the solve then sweeps on
    /// unmixed). A period that did not shrink the change restarts the
    /// history.
    bool wants_mix(std::span<const float> swept, float tolerance);
    /// Row i's impulse as proposed, before it is held within its bounds.
    float mixed(std::size_t i) const {
        double x = g_[i];
        if (undo_) return float(x);
        for (std::size_t a = 0; a < history_; ++a) x -= gamma_[a] * dg_[a * rows_ + i];
        return float(x);
    }
    /// The proposal was taken.
    void took();
    /// The impulses the next period starts from.
    void started(std::span<const float> impulses);

    /// Whether the stop's verdict on the sweeps holds: once a mix was taken,
    /// their changes show how far they lie from their fixed point only after
    /// two plain periods.
    bool judged() const;

private:
    std::size_t rows_ = 0;
    std::size_t history_ = 0;  // columns of `df_` and `dg_` in use
    std::size_t oldest_ = 0;   // the column the next one replaces
    bool first_ = true;        // no period seen yet this solve
    bool mixed_any_ = false;   // a mix was taken this solve
    bool from_mix_ = false;    // the last period started from a mix
    bool undo_ = false;        // the proposal is the sweeps' impulses before the mix
    bool given_up_ = false;    // a mix led the sweeps away: none more this solve
    std::size_t plain_periods_ = 0;  // periods since the last mix taken
    double last_norm_ = 0.0;  // |f| of the period before
    std::array<double, kDepth> gamma_{};
    std::vector<float> start_;  // x: where the last period started
    std::vector<float> f_;      // f = g - x of the period before
    std::vector<float> g_;      // g: the impulses the period before left
    std::vector<float> df_;     // kDepth columns of f's changes, row by row
    std::vector<float> dg_;     // kDepth columns of g's changes, row by row
};

}  // namespace rararerud_core::solver
