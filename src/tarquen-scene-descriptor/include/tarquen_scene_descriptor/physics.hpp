#pragma once

// Global simulation options of a scene and the small value records used
// with them across the descriptor.

#include "tarquen_scene_descriptor/coacd.hpp"
#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace tarquen_scene_descriptor::physics {

enum class SolverType : std::uint8_t { PGS, PGSIMPR, Newton };
constexpr EnumForm<3> tsd_enum_form(const SolverType*) { return {"SolverType", {"PGS", "PGSIMPR", "Newton"}}; }

enum class IntegratorMethod : std::uint8_t { Explicit, ImplicitVelocity, Implicit };
constexpr EnumForm<3> tsd_enum_form(const IntegratorMethod*) {
    return {"IntegratorMethod", {"Explicit", "ImplicitVelocity", "Implicit"}};
}

class RangeError : public vorrik_utils::Error {
public:
    RangeError() : Error("Range lower bound must be less than or equal to upper bound") {}
};

/// A closed interval; files give both bounds as they stand, unchecked.
struct Range {
    float lower = 0.0f;
    float upper = 0.0f;

    /// The interval [lower, upper]; throws `RangeError` unless
    /// lower <= upper (so also when either is NaN).
    static Range make(float lower, float upper);

    friend bool operator==(const Range&, const Range&) = default;
};
VORRIK_FIELDS(Range, lower, upper)
constexpr RecordForm tsd_record_form(const Range*) { return {.name = "Range"}; }

/// Authored mass properties; each present component overrides the matching
/// part of the computed ones.
struct Inertia {
    std::optional<Eigen::Vector3f> pos;
    std::optional<Eigen::Quaternionf> orientation;
    std::optional<float> mass;
    /// Principal moments about `pos`, already mass-weighted.
    std::optional<Eigen::Vector3f> diag_inertia;
};
VORRIK_FIELDS(Inertia, pos, orientation, mass, diag_inertia)
constexpr RecordForm tsd_record_form(const Inertia*) { return {.name = "Inertia"}; }

/// The global replacement of every contact's force model.
struct ForceOverride {
    struct Hard {
        float bounciness;
        float erp;
        friend bool operator==(const Hard&, const Hard&) = default;
    };
    struct ForceSpring {
        force::StiffnessDamping value;
        friend bool operator==(const ForceSpring&, const ForceSpring&) = default;
    };
    struct AccelerationSpring {
        force::StiffnessDamping value;
        friend bool operator==(const AccelerationSpring&, const AccelerationSpring&) = default;
    };
    /// Either part may be absent; the contact's own model fills it.
    struct Impedance {
        std::optional<force::StiffnessDamping> spring;
        std::optional<force::Impedance> impedance;
        friend bool operator==(const Impedance&, const Impedance&) = default;
    };

    std::variant<Hard, ForceSpring, AccelerationSpring, Impedance> value;

    friend bool operator==(const ForceOverride&, const ForceOverride&) = default;
};
constexpr EnumForm<4> tsd_enum_form(const ForceOverride*) {
    return {"ForceOverride", {"Hard", "ForceSpring", "AccelerationSpring", "Impedance"}};
}
VORRIK_FIELDS(ForceOverride::Hard, bounciness, erp)
constexpr RecordForm tsd_record_form(const ForceOverride::Hard*) {
    return {.name = "ForceOverride::Hard", .variant = true};
}
VORRIK_FIELDS(ForceOverride::Impedance, spring, impedance)
constexpr RecordForm tsd_record_form(const ForceOverride::Impedance*) {
    return {.name = "ForceOverride::Impedance", .variant = true};
}

/// The member values are those of the default `World`; in files fourteen
/// keys are required, four optional and the last four defaulted. Merges by
/// the record rule of `vorrik_utils::merge`: plain fields count as set on
/// both sides, so no-conflict fails at once at `timestep`.
struct SimulateOption {
    float timestep = 0.01f;
    std::optional<std::array<float, 3>> gravity;
    std::uint64_t constraint_solver_iterations = 100;
    float constraint_solver_tolerance = 0.001f;
    std::uint64_t friction_model = 2;
    SolverType solver_type = SolverType::PGS;
    bool disable_constraints = false;
    bool disable_contacts = false;
    bool disable_actuators = false;
    bool disable_frictionloss = false;
    bool disable_equality = false;
    bool disable_limit = false;
    bool disable_damping = false;
    bool disable_gravity = false;
    bool safty_damping_clamp = true;
    std::optional<ForceOverride> override_contact_force;
    std::optional<std::array<float, 3>> override_friction;
    std::optional<float> override_contact_margin;
    std::uint64_t sdf_iterations = 10;
    std::uint64_t sdf_initpoints = 40;
    coacd::CoACDConfig coacd_strategy;
    std::uint64_t runtime_max_convex_hulls_per_mesh = 64;

    friend bool operator==(const SimulateOption&, const SimulateOption&) = default;
};
VORRIK_FIELDS(SimulateOption, timestep, gravity, constraint_solver_iterations, constraint_solver_tolerance,
              friction_model, solver_type, disable_constraints, disable_contacts, disable_actuators,
              disable_frictionloss, disable_equality, disable_limit, disable_damping, disable_gravity,
              safty_damping_clamp, override_contact_force, override_friction, override_contact_margin, sdf_iterations,
              sdf_initpoints, coacd_strategy, runtime_max_convex_hulls_per_mesh)
constexpr RecordForm tsd_record_form(const SimulateOption*) {
    return {.name = "SimulateOption",
            .defaulted = {"sdf_iterations", "sdf_initpoints", "coacd_strategy", "runtime_max_convex_hulls_per_mesh"}};
}

}  // namespace tarquen_scene_descriptor::physics
