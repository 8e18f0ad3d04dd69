#pragma once

// How the materials of two touching colliders make one contact's material.

#include "rararerud_core/model/collider.hpp"

#include <array>
#include <cstdint>

namespace rararerud_collision::low::material {

using rararerud_core::model::collider::PhysMaterial;
using tarquen_scene_descriptor::force::ConstraintForceModel;

/// Weight of side B when blending two force models by their force mixes:
/// mix_b / (mix_a + mix_b), or 0.5 (equal weights) when that is not a number
/// (both mixes 0, or a NaN mix).
float force_mix_weight(float mix_a, float mix_b);

/// With different variants the earlier one (Hard, ForceSpring,
/// AccelerationSpring, Impedance) unchanged; with the same variant every
/// parameter blended as a + t·(b − a).
ConstraintForceModel combine(const ConstraintForceModel& a, const ConstraintForceModel& b, float t);

/// The larger of two values, a NaN on one side giving the other.
float max_ignoring_nan(float a, float b);

struct ContactMaterial {
    ConstraintForceModel model;
    /// Sliding, torsional, rolling.
    std::array<float, 3> friction{};
    std::uint8_t condim = 0;
};

/// The higher priority decides everything; equal priorities blend the
/// models and take the larger friction coefficients and condim.
ContactMaterial mix(const PhysMaterial& a, std::uint32_t priority_a, const PhysMaterial& b, std::uint32_t priority_b);

}  // namespace rararerud_collision::low::material
