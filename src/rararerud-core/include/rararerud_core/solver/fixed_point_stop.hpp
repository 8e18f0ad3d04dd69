#pragma once

// When the sweeps of one row family may stop: besides every row's change
// within its own tolerance, the impulses near their fixed point.

#include <lin_eq_solver/problem.hpp>

#include <cmath>
#include <span>

namespace rararerud_core::solver {

/// Judges from successive sweeps of one family whether its impulses lie
/// within `tolerance` times their largest one of their fixed point. A
/// sweep's change alone says little: a row's own tolerance measures its
/// velocity against 1 m/s while a resting contact's whole impulse moves it
/// by g·h, and on a stack the sweeps contract slowly (ρ near 1), so the
/// distance left, about change·ρ/(1 − ρ), is many changes. ρ is this
/// sweep's largest change over the last one's; a sweep that changes
/// something without a smaller change before it is not near.
class FixedPointStop {
public:
    bool near(float max_delta, std::span<const float> impulses, float tolerance) {
        const float previous = previous_;
        previous_ = max_delta;
        if (max_delta == 0.0f) return true;
        if (!(previous > max_delta)) return false;
        const float rho = max_delta / previous;
        float largest = 0.0f;
        for (const float x : impulses) largest = std::fmax(largest, std::abs(x));
        return max_delta * rho <= tolerance * largest * (1.0f - rho);
    }

    /// Whether a sweep whose rows all moved within their tolerances
    /// (`rows_converged`) leaves the family converged. The impulses are
    /// scanned only then; every sweep's change is kept for the next.
    bool converged(bool rows_converged, float max_delta, std::span<const float> impulses, float tolerance) {
        if (!rows_converged) {
            previous_ = max_delta;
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
    float previous_ = 0.0f;
};

}  // namespace rararerud_core::solver
