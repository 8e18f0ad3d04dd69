/*
 * Settles which contact model, friction and condim a touching pair gets. A force override can
 * replace a material's model wholly or in part, and two materials are mixed into one according to
 * their priorities.
 */
#include "rararerud_collision/low/material.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace rararerud_collision::low::material {

ConstraintForceModel apply_override(const ConstraintForceModel& model,
                                    const tarquen_scene_descriptor::physics::ForceOverride& force_override) {
    using Override = tarquen_scene_descriptor::physics::ForceOverride;
    using M = ConstraintForceModel;
    return std::visit(
        [&](const auto& o) -> M {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, Override::Hard>) {
                return {M::Hard{o.bounciness, o.erp}};
            } else if constexpr (std::is_same_v<T, Override::ForceSpring>) {
                return {M::ForceSpring{o.value}};
            } else if constexpr (std::is_same_v<T, Override::AccelerationSpring>) {
                return {M::AccelerationSpring{o.value}};
            } else {
                // A partial override needs an impedance model to fill in the missing half. A
                // spring alone keeps the model's own impedance, or becomes an acceleration spring
                // if there is none. An impedance alone on any other model has no spring to go
                // with, so the model is returned unchanged.
                const auto* own = std::get_if<M::Impedance>(&model.value);
                if (o.spring && o.impedance) return {M::Impedance{{*o.spring, *o.impedance}}};
                if (o.spring) {
                    if (own != nullptr) return {M::Impedance{{*o.spring, own->value.impedance}}};
                    return {M::AccelerationSpring{*o.spring}};
                }
                if (o.impedance && own != nullptr) return {M::Impedance{{own->value.spring, *o.impedance}}};
                return model;
            }
        },
        force_override.value);
}

// The higher priority wins outright, even with the lower friction: priority 2 with 0.1 against
// priority 1 with 0.9 gives 0.1. At equal priority, frictions of 0.5, 0.1 and 0.3, 0.2 mix to 0.5,
// 0.2.
ContactMaterial mix(const PhysMaterial& a, std::uint32_t priority_a, const PhysMaterial& b, std::uint32_t priority_b) {
    if (priority_a != priority_b) {
        const PhysMaterial& winner = priority_a > priority_b ? a : b;
        return {winner.contact_model, winner.friction, winner.condim};
    }
    ContactMaterial out;
    out.model = a.contact_model.combine(b.contact_model,
                                       tarquen_scene_descriptor::force::force_mix_weight(a.force_mix, b.force_mix));
    for (std::size_t k = 0; k < 3; ++k) out.friction[k] = max_ignoring_nan(a.friction[k], b.friction[k]);
    out.condim = std::max(a.condim, b.condim);
    return out;
}

}  // namespace rararerud_collision::low::material
