#pragma once

// Resolving the scene objects sensors name against the compiled model.

#include "rararerud_sensors/low/frame.hpp"

#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sites/model.hpp>
#include <tarquen_scene_descriptor/sensor/frame.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_sensors::builder {

/// A pose relative to the apparent link (or the world) an object belongs to.
struct ObjectPose {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

struct ResolvedObject {
    /// Apparent link index; none for the world.
    std::optional<std::size_t> link;
    std::optional<ObjectPose> pose;
};

/// Fails the compile with `message` shown unchanged.
[[noreturn]] void fail(std::string message);

bool is_identity(const ObjectPose& pose);

/// The object a frame sensor names; unknown names fail the compile.
ResolvedObject resolve_obj_type_name(const rararerud_core::model::Model& model,
                                     const tarquen_scene_descriptor::sensor::ObjectType& object);

/// The object's link, or a new frame when it sits off its low-level link's origin.
low::SensorLocation resolve_loc(const rararerud_core::model::Model& model, const ResolvedObject& object,
                                std::vector<low::SensorFrameDef>& frames);

std::pair<low::SensorLocation, low::SensorReference> resolve_site_loc_and_ref(
    const rararerud_core::model::Model& model, const tarquen_scene_descriptor::sensor::ObjectType& object,
    const tarquen_scene_descriptor::sensor::FrameSensorRef& reference, std::vector<low::SensorFrameDef>& frames);

/// A site as a resolved object: its link (or the world) and its local pose.
ResolvedObject site_object(const rararerud_sites::model::Site& site);

/// A new frame at the site (a lidar's frame), always registered.
std::uint64_t resolve_site_frame(const rararerud_core::model::Model& model, const rararerud_sites::model::Site& site,
                                 std::vector<low::SensorFrameDef>& frames);

/// Appends the colliders apparent geometry `geom` was compiled into.
void append_geom_colliders(const rararerud_hl::model::apparent::ApparentModel& apparent, std::size_t geom,
                           std::vector<std::uint64_t>& out);

/// Every collider of an apparent link's geometries, geometry by geometry.
std::vector<std::uint64_t> link_colliders(const rararerud_hl::model::apparent::ApparentModel& apparent, std::size_t link);

/// The colliders of an apparent link and of every link below it.
std::vector<std::uint64_t> subtree_colliders(const rararerud_hl::model::apparent::ApparentModel& apparent, std::size_t root);

/// The low-level link an apparent link's frame rides on; a mocap link fails with `mocap_message`.
std::uint64_t own_low_link(const rararerud_hl::model::apparent::ApparentModel& apparent, std::size_t link,
                           const char* mocap_message);

}  // namespace rararerud_sensors::builder
