#pragma once

// The working state of one conversion, written by every step.

#include "tarquen_scene_descriptor/world.hpp"
#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/geometry.hpp"
#include "tarquen_usd_scene/schema/joint.hpp"
#include "tarquen_usd_scene/schema/material.hpp"
#include "usd2tsd/diagnostic.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace usd2tsd::graph {

struct PendingRigidBody {
    tarquen_usd_scene::UsdPhysicsBody body;
    std::string path;
};

struct PendingSchemas {
    std::vector<PendingRigidBody> rigid_bodies;
    std::vector<tarquen_usd_scene::UsdPhysicsJoint> joints;
    std::vector<tarquen_usd_scene::UsdMaterial> materials;
    std::vector<tarquen_usd_scene::UsdGeometry> geometries;
};

/// Candidate kind codes.
enum class JointCode : std::uint8_t { Revolute = 0, Prismatic = 1, Spherical = 2, Fixed = 3 };

/// The joint data of a non-fixed edge.
struct EdgeJoint {
    std::optional<std::string> drive_type;
};

/// A joint's frame in one body's frame, as authored: `physics:localPos*`
/// and the normalised `physics:localRot*` of that side. The world's frame
/// is the stage's.
struct JointFrame {
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
};

/// How a child link hangs from its parent.
struct JointEdge {
    std::string name;
    std::optional<std::string> parent;
    std::optional<EdgeJoint> joint;
    float lower = 0.0f;
    bool lower_valid = false;
    float upper = 0.0f;
    bool upper_valid = false;
    float max_force = 0.0f;
    bool max_force_valid = false;
    float damping = 0.0f;
    bool damping_valid = false;
    float stiffness = 0.0f;
    bool stiffness_valid = false;
    Eigen::Vector3f axis = Eigen::Vector3f::Zero();
    JointCode code = JointCode::Fixed;
    bool reversed = false;
    /// The joint's frame on the parent's side and on the child's.
    JointFrame parent_frame;
    JointFrame child_frame;
};

/// Keeps the order of first insertion and refuses repeats.
template <class T>
class InsertionOrderedSet {
public:
    bool insert(const T& value) {
        if (!members_.insert(value).second) return false;
        order_.push_back(value);
        return true;
    }
    bool contains(const T& value) const { return members_.contains(value); }
    const std::vector<T>& items() const { return order_; }

private:
    std::set<T> members_;
    std::vector<T> order_;
};

struct SceneGraph {
    InsertionOrderedSet<std::string> rigid_bodies;
    InsertionOrderedSet<std::pair<std::string, std::string>> collision_ignore_link_pairs;
    std::vector<tarquen_scene_descriptor::multibody::geom::Geometry> world_geoms;
    std::vector<tarquen_scene_descriptor::Actuator> actuators;
    std::vector<tarquen_scene_descriptor::constraint::EqualityWeld> welds;
    tarquen_scene_descriptor::AssetSpecs assets;
    std::map<std::string, tarquen_usd_scene::UsdPhysicsBody> body_records;
    std::set<std::string> kinematic_links;
    std::map<std::string, std::string> floating_joint_names;
    std::map<std::string, std::vector<std::string>> children;
    std::map<std::string, JointEdge> joint_edges;
    std::map<std::string, tarquen_usd_scene::UsdPhysicsArticulation> articulations;
    std::map<std::string, std::string> articulation_root_bodies;
    std::map<std::string, std::vector<tarquen_scene_descriptor::multibody::geom::Geometry>> link_geoms;
    std::map<std::string, std::string> material_keys;
    std::map<std::string, tarquen_usd_scene::UsdPhysicsMaterial> physics_materials;

    /// Replaces an earlier record of the same prim path.
    void add_articulation(const tarquen_usd_scene::UsdPhysicsArticulation& record);
    /// Stored smaller path first; a pair of equal paths is never stored.
    void add_collision_ignore_link_pair(const std::string& a, const std::string& b);
    /// Keeps only pairs of two collected rigid bodies, recording each dropped one.
    void validate_collision_ignore_link_pairs(std::string_view path, diagnostic::ConverterDiagnostics& diagnostics);
    tarquen_scene_descriptor::collision::CollisionIgnores get_collision_ignore_link_pairs() const;
    const tarquen_usd_scene::UsdPhysicsArticulation* articulation_for_link(const std::string& link) const;
    /// The parent link of a link, none for a root or a link tied to the world.
    std::optional<std::string> parent_link(const std::string& link) const;
};

}  // namespace usd2tsd::graph
