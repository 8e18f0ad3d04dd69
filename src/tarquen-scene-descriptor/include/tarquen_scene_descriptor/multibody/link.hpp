#pragma once

// The link tree: a hierarchy of bodies, each the root of a tree of links
// joined by joints, plus items fixed to the world. Poses are local to the
// parent link (to the world for a base link).

#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "tarquen_scene_descriptor/multibody/site.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/light.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor::multibody {

using visual::Camera;
using visual::GaussianSplat;
using visual::Light;

enum class JointType : std::uint8_t { Revolute, Slide, Ball };
constexpr EnumForm<3> tsd_enum_form(const JointType*) { return {"JointType", {"Revolute", "Slide", "Ball"}}; }

struct Joint {
    std::optional<std::string> name;
    JointType type_ = JointType::Revolute;
    /// The zero vector by default, not a unit axis.
    Eigen::Vector3f axis = Eigen::Vector3f::Zero();
    float ref_ = 0.0f;
    float margin = 0.0f;
    physics::Range pos_limit{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    force::ConstraintForceModel limit_force{force::ConstraintForceModel::AccelerationSpring{{2500.0f, 100.0f}}};
    std::optional<physics::Range> actuator_force_limit;
    float friction_loss = 0.0f;
    force::ImpedanceDamping friction_damping{100.0f, 0.0f};
    std::optional<force::SpringDamper> spring_damper;
    float armature = 0.0f;
    Eigen::Vector3f pos = Eigen::Vector3f::Zero();
};
VORRIK_FIELDS(Joint, name, type_, axis, ref_, margin, pos_limit, limit_force, actuator_force_limit, friction_loss,
              friction_damping, spring_damper, armature, pos)
constexpr RecordForm tsd_record_form(const Joint*) { return {.name = "Joint", .all_defaulted = true}; }

/// The floating-base joint of a body; both numbers are required in files.
struct FreeJoint {
    std::optional<std::string> name;
    float friction_loss = 0.0f;
    float armature = 0.0f;
    /// Velocity damping on each of the six DOFs. Importers fill it; files
    /// have no such field, so it is never read from one.
    float damping = 0.0f;

    friend bool operator==(const FreeJoint&, const FreeJoint&) = default;
};
VORRIK_FIELDS(FreeJoint, name, friction_loss, armature, damping)
constexpr RecordForm tsd_record_form(const FreeJoint*) { return {.name = "FreeJoint", .unread = "damping"}; }

struct Link {
    std::optional<std::string> name;
    Eigen::Quaternionf local_rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f local_translation = Eigen::Vector3f::Zero();
    physics::Inertia inertial;
    float gravcomp = 0.0f;
    /// False inherits the parent's switch.
    bool disable_self_collision = false;
    std::vector<Link> children;
    /// Empty: the link is fixed to its parent.
    std::vector<Joint> joints;
    std::vector<geom::Geometry> geoms;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<site::Site> sites;
    std::vector<GaussianSplat> gaussian_splats;

    /// Position coordinates of this link's joints and its descendants'.
    std::uint64_t num_dof_pos() const;
    std::uint64_t num_dof_vel() const;

    /// This link and every descendant, depth first, parents before children,
    /// siblings in order.
    std::vector<const Link*> iter_links() const;
    /// The geometry lists of the same links in the same order.
    std::vector<std::vector<geom::Geometry>*> iter_link_colliders_mut();
};
VORRIK_FIELDS(Link, name, local_rotation, local_translation, inertial, gravcomp, disable_self_collision, children,
              joints, geoms, lights, cameras, sites, gaussian_splats)
constexpr RecordForm tsd_record_form(const Link*) { return {.name = "Link", .all_defaulted = true}; }

struct Body {
    Link link;
    /// Allowed only for a fixed body.
    bool mocap = false;
    /// Present: the body floats, and its base link carries no joints.
    std::optional<FreeJoint> free;

    /// Empty, or the text of the first broken rule.
    std::optional<std::string> validate() const;
};
VORRIK_FIELDS(Body, link, mocap, free)
constexpr RecordForm tsd_record_form(const Body*) { return {.name = "Body", .all_defaulted = true}; }

/// Merges by appending every list of the other (the record rule of
/// `vorrik_utils::merge`), whatever the strategy.
struct Hierarchy {
    std::vector<Body> bodies;
    std::vector<geom::Geometry> geoms;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<site::Site> sites;
    std::vector<GaussianSplat> gaussian_splats;

    /// The first link of that name: bodies in order, each depth first.
    const Link* find_link(std::string_view name) const;
    Link* find_link_mut(std::string_view name);
    /// One body made from the named link and its sub-tree (the whole body
    /// when it is a base link), or nothing.
    std::optional<Hierarchy> get_sub(std::string_view name) const;
    /// Moves the base links and world items; nothing is renormalised.
    void apply_transform(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation);
    /// Empty, or the text of the first failed check: numbers that are not
    /// finite (`find_non_finite`), bodies and their geometries, world
    /// geometries, then Gaussian splats (world ones first).
    std::optional<std::string> validate() const;
};
VORRIK_FIELDS(Hierarchy, bodies, geoms, lights, cameras, sites, gaussian_splats)
constexpr RecordForm tsd_record_form(const Hierarchy*) { return {.name = "Hierarchy", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::multibody
