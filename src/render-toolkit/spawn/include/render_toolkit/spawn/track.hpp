#pragma once

// Tracking: a light or camera that follows one entity and may look at
// another, and the pose of an entity composed up its parent chain.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

#include <optional>

namespace render_toolkit::spawn::camera {

struct Track {
    /// When set, the entity whose pose carries the tracker and its offset.
    std::optional<render_platform::app::Entity> follow;
    /// Looked at when `follow` is set; followed without rotation otherwise.
    render_platform::app::Entity target = render_platform::app::Entity::PLACEHOLDER;
    /// From the carrying entity (turning with it when `follow` is set).
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    /// Easing rates per second; 0 jumps to the goal.
    float position_speed = 0.0f;
    float rotation_speed = 0.0f;
    /// Jump straight to the goal pose on the next update.
    bool snap = true;
};

/// `local` placed under `entity`: composed with the local `Transform` of the
/// entity and of each of its ancestors. Local components are read so that
/// entities spawned this frame, before propagation, place right. An entity
/// of the chain without a `Transform` is logged as "Parent transform not
/// found" and gives none.
std::optional<render_platform::app::Transform> get_global_transform(const render_platform::app::Transform& local,
                                                                    render_platform::app::Entity entity,
                                                                    const render_platform::app::World& world);

/// The world placement `global` as a local transform under a parent placed
/// at `parent_global`.
render_platform::app::Transform relative_to(const render_platform::app::GlobalTransform& parent_global,
                                            const render_platform::app::Transform& global);

}  // namespace render_toolkit::spawn::camera
