#include "world_snapshot.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace rararerud_core::step {

namespace {

template <class T>
void copy_present(const data::InstanceState& state, T& to) {
    if (const T* from = state.components.find<T>()) to = *from;
}

template <class T>
void restore_present(const T& from, data::InstanceState& state) {
    if (T* to = state.components.find_mut<T>()) *to = from;
}

/// All exponent bits set: infinite or NaN.
constexpr std::uint32_t kExponentBits = 0x7f800000u;

std::optional<std::uint64_t> first_non_finite_in(std::span<const float> values) {
    // Every step checks: one branch-free pass over the bits, which the
    // compiler vectorises; the index is looked for only when there is one.
    std::uint32_t any = 0;
    for (const float v : values) any |= (std::bit_cast<std::uint32_t>(v) & kExponentBits) == kExponentBits;
    if (any == 0) return std::nullopt;
    const auto found = std::find_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); });
    if (found == values.end()) return std::nullopt;
    return static_cast<std::uint64_t>(found - values.begin());
}

}  // namespace

void WorldSnapshot::take(const data::InstanceState& state) {
    copy_present(state, dofs);
    copy_present(state, dynamics);
    copy_present(state, limits);
    copy_present(state, friction_loss);
}

void WorldSnapshot::restore(data::InstanceState& state) const {
    restore_present(dofs, state);
    restore_present(dynamics, state);
    restore_present(limits, state);
    restore_present(friction_loss, state);
}

std::optional<DofValue> first_non_finite(const data::InstanceState& state) {
    const auto* dofs = state.components.find<data::kinematics::DofKinematics>();
    if (dofs == nullptr) return std::nullopt;
    // Velocities first: the solver produces them, and positions integrate them.
    if (const auto i = first_non_finite_in(dofs->vel)) return DofValue{"dof_vel", *i};
    if (const auto i = first_non_finite_in(dofs->acc)) return DofValue{"dof_acc", *i};
    if (const auto i = first_non_finite_in(dofs->pos)) return DofValue{"dof_pos", *i};
    return std::nullopt;
}

}  // namespace rararerud_core::step
