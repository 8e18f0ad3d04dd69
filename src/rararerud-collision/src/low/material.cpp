#include "rararerud_collision/low/material.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_collision::low::material {

float max_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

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

ConstraintForceModel apply_force_override(const ConstraintForceModel& model,
                                          const tarquen_scene_descriptor::physics::ForceOverride& force_override) {
    using Override = tarquen_scene_descriptor::physics::ForceOverride;
    using Model = ConstraintForceModel;
    if (const auto* hard = std::get_if<Override::Hard>(&force_override.value)) return {Model::Hard{hard->bounciness, hard->erp}};
    if (const auto* spring = std::get_if<Override::ForceSpring>(&force_override.value)) return {Model::ForceSpring{spring->value}};
    if (const auto* spring = std::get_if<Override::AccelerationSpring>(&force_override.value)) {
        return {Model::AccelerationSpring{spring->value}};
    }
    const auto& impedance = std::get<Override::Impedance>(force_override.value);
    const auto* own = std::get_if<Model::Impedance>(&model.value);
    if (impedance.spring && impedance.impedance) return {Model::Impedance{{*impedance.spring, *impedance.impedance}}};
    if (impedance.spring) {
        if (own) return {Model::Impedance{{*impedance.spring, own->value.impedance}}};
        return {Model::AccelerationSpring{*impedance.spring}};
    }
    if (impedance.impedance && own) return {Model::Impedance{{own->value.spring, *impedance.impedance}}};
    return model;
}

}  // namespace rararerud_collision::low::material
