#pragma once

// How the materials of two touching colliders make one contact's material.

#include "rararerud_core/model/collider.hpp"

#include "tarquen_scene_descriptor/physics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace rararerud_collision::low::material {

using rararerud_core::model::collider::PhysMaterial;
using tarquen_scene_descriptor::force::ConstraintForceModel;

// The two below run once per candidate pair and per contact: inline.

/// The larger of two values, a NaN on one side giving the other.
inline float max_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

/// A pair's contact margin: the override when set, else the larger of the
/// two colliders' margins.
inline float pair_margin(std::optional<float> override_margin, float margin_a, float margin_b) {
    return override_margin ? *override_margin : max_ignoring_nan(margin_a, margin_b);
}

/// One contact's mixed material: force model, friction coefficients and condim.
struct ContactMaterial {
    ConstraintForceModel model;
    /// Sliding, torsional, rolling.
    std::array<float, 3> friction{};
    std::uint8_t condim = 0;
};

/// The higher priority decides everything; equal priorities blend the
/// models (`ConstraintForceModel::combine` weighted by `force_mix_weight`)
/// and take the larger friction coefficients and condim.
ContactMaterial mix(const PhysMaterial& a, std::uint32_t priority_a, const PhysMaterial& b, std::uint32_t priority_b);

/// `model` under the options' contact force override: a whole case replaces
/// it; an impedance override without a curve only sets the spring (of an
/// impedance model, else of an acceleration spring), one without a spring
/// only replaces an impedance model's curve.
ConstraintForceModel apply_override(const ConstraintForceModel& model,
                                    const tarquen_scene_descriptor::physics::ForceOverride& force_override);

}  // namespace rararerud_collision::low::material
