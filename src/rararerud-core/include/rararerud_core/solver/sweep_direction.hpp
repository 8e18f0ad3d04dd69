#pragma once

// Which way a projected Gauss-Seidel sweep over the contact and limit rows
// runs. Swept in build order only, every sweep carried the rows' changes the
// same way through a stack of bodies, and the few sweeps the tolerance ends
// a resting step after left ten stacked boxes swaying by micrometres per
// second, which walked them up to 65 µm in 10 s at 10 ms steps; every second
// sweep now runs back from the last row.

#include "rararerud_core/solver/types.hpp"

#include <cstddef>
#include <cstdint>

namespace rararerud_core::solver {

/// Sweeps after which the alternating sweeps repeat their order.
inline constexpr std::uint32_t kAlternatingPeriod = 2;

/// The most DOFs of a single body (three to move, three to turn).
inline constexpr std::size_t kBodyDofs = 6;

/// Sweeps after which `type`'s sweeps over the contact and limit rows of an
/// island of `mass_groups` mass groups and `dofs` DOFs repeat their order.
/// PGS alternates where the sweep order walked a stack, bodies resting on
/// each other (more than one mass group), and on a single body, whose load
/// on the points it rests on the sweep order shares (swept one way, a 200 kg
/// hull of tiny inertia stopped with a light corner off the ground and
/// rocked). An articulation of more links sweeps one way, as the
/// over-relaxed sweeps do: alternating cost a resting humanoid's pair
/// judgement many sweeps.
constexpr std::uint32_t sweep_period(SolverType type, std::size_t mass_groups, std::size_t dofs) {
    return type == SolverType::PGS && (mass_groups > 1 || dofs <= kBodyDofs) ? kAlternatingPeriod : 1;
}

/// Whether sweep `sweep` of a solve (0 for the first) runs from the last row to the first.
constexpr bool runs_backward(std::uint64_t sweep) { return sweep % kAlternatingPeriod == 1; }

}  // namespace rararerud_core::solver
