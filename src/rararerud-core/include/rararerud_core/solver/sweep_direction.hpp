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

/// Whether row `i` of `uni` is a rigid row between bodies: neither friction
/// nor softened, as a `Hard` contact's normal row is, and on more than one
/// DOF (a joint's limit row holds one).
inline bool rigid_row(const UnilateralConstraintsView& uni, std::size_t i) {
    return !uni.tangent_friction[i].is_tangent() && uni.inv_eff_mass_add[i] == 0.0f &&
           uni.inv_eff_mass_scale[i] == 1.0f && uni.jacobian.row_offsets[i + 1] - uni.jacobian.row_offsets[i] > 1;
}

/// Sweeps after which `type`'s sweeps over the contact and limit rows `uni`
/// of an island of `mass_groups` mass groups repeat their order. PGS
/// alternates where the sweep order walked a stack: bodies resting on each
/// other (more than one mass group) or a rigid row between bodies. Elsewhere
/// it sweeps one way, as the over-relaxed sweeps do: alternating cost one
/// resting box 8.8 sweeps a step against 3.1 before.
inline std::uint32_t sweep_period(SolverType type, const UnilateralConstraintsView& uni, std::size_t mass_groups) {
    if (type != SolverType::PGS) return 1;
    if (mass_groups > 1) return kAlternatingPeriod;
    for (std::size_t i = 0; i < uni.num_rows(); ++i) {
        if (rigid_row(uni, i)) return kAlternatingPeriod;
    }
    return 1;
}

/// Whether sweep `sweep` of a solve (0 for the first) runs from the last row to the first.
constexpr bool runs_backward(std::uint64_t sweep) { return sweep % kAlternatingPeriod == 1; }

}  // namespace rararerud_core::solver
