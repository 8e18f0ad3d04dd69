#pragma once

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/spatial_inertia.hpp"
#include "tarquen_math/spatial/transform.hpp"
#include "tarquen_scene_descriptor/force.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <limits>
#include <optional>

namespace rararerud_core::model::scene_builder {

/// A description handed to the scene builder that it cannot accept (other
/// than an index out of range, which is an `IndexError`).
class SceneBuildError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Spring-damper of a joint. Mode 0: stiffness and damping are force
/// coefficients; 1: acceleration mode; 2: no spring. The damping acts on each
/// DOF of any joint kind; the stiffness on hinges and slides only.
struct SpringDesc {
    float stiffness = 0.0f;
    float damping = 0.0f;
    float target_pos = 0.0f;
    std::uint8_t mode = 2;
};

struct LimitRange {
    float lower = -std::numeric_limits<float>::infinity();
    float upper = std::numeric_limits<float>::infinity();
};

/// One link with its joint, as the compiler describes it.
struct LowLinkDesc {
    tarquen_math::spatial::transform::PluckerTransform joint_transform;
    std::uint64_t parent = 0;
    tarquen_scene_descriptor::force::ConstraintForceModel limit_force;
    std::optional<SpringDesc> spring;
    Eigen::Vector3f axis = Eigen::Vector3f::UnitZ();
    float armature = 0.0f;
    /// ±infinity for an unlimited side.
    LimitRange limit_range;
    float frictionloss = 0.0f;
    joint::ImpedanceDamping friction_damping;
    float ref_ = 0.0f;
    std::uint8_t kind = joint::kHinge;
    /// None makes the link virtual.
    std::optional<tarquen_math::spatial::spatial_inertia::RigidBodyInertia> inertia;
};

/// The builder's result: the scene and its side components.
struct BuiltScene {
    scene::LowPhyScene scene;
    link::LinkInertias link_inertias;
    joint::JointArmatures joint_armatures;
    constraint::JointFrictionLosses joint_friction_losses;
    collider::PhysMaterials phys_materials;
};

/// Builds a `LowPhyScene` link by link, parents before children, each body's
/// links contiguous with its base link first. Every call checks its input
/// before changing anything, so a failed call leaves the builder as it was.
class LowPhySceneBuilder {
public:
    /// Holds the world link (identity tree transform, no joint, zero inertia).
    explicit LowPhySceneBuilder(std::uint64_t primitive_axis);

    /// Appends a link and its joint; returns the link's index. `IndexError`
    /// "Invalid parent link index {}" for a parent not yet added;
    /// `SceneBuildError` for a joint kind outside 0..3 and for an inertia
    /// with a NaN or negative mass, a non-finite entry or a spatial inertia
    /// that is not positive semi-definite.
    std::uint64_t add_link(const LowLinkDesc& desc);

    /// Appends a mocap body with pose `pose` (world to body); returns its index.
    std::uint64_t add_mocap(const tarquen_math::spatial::transform::PluckerTransform& pose);

    /// Appends a physical material; returns its index.
    std::uint64_t add_phys_material(const collider::PhysMaterial& material);

    /// Appends a collider to its parent body. `SceneBuildError` when both
    /// mask words are 0 or a size of its shape is not finite and positive
    /// (naming the collider and the value; a capsule's half height may be 0);
    /// `IndexError` for a material or parent out of range.
    LowPhySceneBuilder& add_collider(const collider::Collider& collider);

    /// Groups the links into articulations; call once after all links.
    void compute_articulations();

    /// Fills `dof_to_link`; call once after all links.
    void compute_dof_to_link();

    std::uint64_t num_links() const { return scene_.links.size(); }
    std::uint64_t num_joints() const { return scene_.joints.joints.size(); }
    const scene::LowPhyScene& scene() const { return scene_; }

    /// Moves the lists out into the scene and its side components.
    BuiltScene finish() &&;

private:
    scene::LowPhyScene scene_;
    link::LinkInertias link_inertias_;
    joint::JointArmatures armatures_;
    constraint::JointFrictionLosses friction_losses_;
    collider::PhysMaterials materials_;
};

}  // namespace rararerud_core::model::scene_builder
