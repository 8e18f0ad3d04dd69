#pragma once

// solref/solimp and spring attributes into the scene descriptor's force
// records. Failures throw `common_compiler::LoadError` (`Compile`).

#include <tarquen_scene_descriptor/force.hpp>

#include <array>
#include <optional>
#include <vector>

namespace mjcf2tsd::force {

namespace tsd_force = tarquen_scene_descriptor::force;
using OptList = std::optional<std::vector<float>>;

/// A parsed number list as an `OptList`.
template <class List>
OptList to_list(const std::optional<List>& values) {
    if (!values) return std::nullopt;
    return std::vector<float>(values->begin(), values->end());
}

/// (t, z) with t, z > 0: k = (1/(t·z))², d = 2/t, in 32-bit floats;
/// otherwise k = −t, d = −z.
tsd_force::StiffnessDamping spring_from_solref(float t, float z);

std::array<float, 2> complete_solref(const OptList& solref, std::array<float, 2> defaults = {0.02F, 1.0F});
std::array<float, 5> complete_solimp(const OptList& solimp);

/// The impedance's bound failures become `Compile` errors.
tsd_force::ImpedanceSpring impedance_model(const OptList& solref, const OptList& solimp);

tsd_force::ConstraintForceModel compile_joint_limit_force(std::optional<bool> hardlimit, const OptList& solreflimit,
                                                          const OptList& solimplimit);

tsd_force::ConstraintForceModel geom_contact(std::optional<bool> hard, std::optional<float> bounciness,
                                             std::optional<float> erp, const OptList& solref, const OptList& solimp);

tsd_force::ImpedanceDamping friction_damping(const OptList& solreffriction, const OptList& solimpfriction);

/// The spring of a joint (with `springdamper`) or a tendon (without).
std::optional<tsd_force::SpringDampCoeff> spring(const std::optional<std::array<float, 2>>& springdamper,
                                                 std::optional<float> stiffness, std::optional<float> damping);

}  // namespace mjcf2tsd::force
