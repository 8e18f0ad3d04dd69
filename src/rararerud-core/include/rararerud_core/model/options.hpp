#pragma once

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/data/any_data.hpp"
#include "tarquen_scene_descriptor/physics.hpp"

#include "vorrik_utils/error.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <string>

namespace rararerud_core::model::options {

/// Gravity of a scene that gives none, pointing down the world z axis.
inline const Eigen::Vector3f kDefaultGravity{-0.0f, -0.0f, -9.81f};

/// The model's simulation options (a model component), filled by the
/// compiler from the scene's simulation options.
struct Options {
    /// Local axis along which cylinders and capsules extend: 0 x, 1 y, 2 z
    /// (any other value acts as 0).
    std::uint64_t primitive_axis = 0;
    /// Constraint solver iteration limit.
    std::uint64_t max_iterations = 0;
    float relaxation = 0.0f;
    float solver_tolerance = 0.0f;
    /// 0 PGS, 1 PVSOR, 2 PSOR, 3 Newton.
    std::uint8_t solver_type = 0;
    /// Sliding, torsional and rolling friction replacing every contact's.
    std::optional<Eigen::Vector3f> override_friction;
    /// Force model replacing every contact's.
    std::optional<tarquen_scene_descriptor::physics::ForceOverride> override_contact_force;
    bool disable_constraints = false;
    bool disable_frictionloss = false;
    bool disable_limit = false;
    bool disable_damping = false;
    bool disable_contacts = false;
    bool safty_damping_clamp = false;
    /// Step length in seconds.
    float timestep = 0.0f;
    /// Gravity acceleration in world coordinates.
    Eigen::Vector3f gravity = kDefaultGravity;
    bool disable_gravity = false;
};

/// Options a model cannot be stepped with; the message names the field and
/// its value.
class InvalidOptions : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Why every step under `gravity` with `timestep` fails, whatever the world
/// holds, if it does: a body falling for one step reaches |g|·h, which the
/// dynamics square, past the square root of the largest float, or moves
/// |g|·h² past the largest float.
std::optional<std::string> unsteppable_gravity(const Eigen::Vector3f& gravity, float timestep);

/// Refuses a time step that is zero, negative or not finite, a gravity
/// with a non-finite component, and the two together when
/// `unsteppable_gravity` says so (`InvalidOptions`).
/// `Model::add_module` calls it before adding options.
void check_module(const Options& options);

/// A world's own gravity (a world component); it replaces `Options::gravity`
/// for that world unless gravity is disabled.
struct GravityOverride {
    Eigen::Vector3f gravity = Eigen::Vector3f::Zero();
};

/// Gives one world its own gravity: inserts a `GravityOverride` or
/// overwrites the present one. A vector with a non-finite component is
/// ignored and the world keeps its previous gravity.
void set_gravity_override(anyset::AnySet<data::AnyData>& world, const Eigen::Vector3f& gravity);

}  // namespace rararerud_core::model::options
