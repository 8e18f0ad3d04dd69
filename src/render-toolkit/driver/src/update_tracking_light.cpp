/*
 * Moves directional and spot lights that carry a Track, once per call. Each light's pose is taken
 * to world space, placed relative to its target or to a followed entity, and stored back relative
 * to its parent. With a followed entity the light eases around the target and turns to face it;
 * without one it only keeps a fixed offset from the target. A light whose tracked entity is gone
 * loses its Track when the world is flushed at the end.
 */
#include <render_toolkit/driver/light.hpp>

#include <render_toolkit/spawn/track.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/light.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <tuple>

namespace render_toolkit::driver::light {
namespace {

using render_platform::app::Entity;
using render_platform::app::GlobalTransform;
using render_platform::app::Transform;
using render_platform::app::World;
using spawn::camera::Track;

constexpr std::string_view kLogTarget = "render_toolkit::driver::light";

// Null for an entity that is dead as well as for one without a GlobalTransform; callers treat both
// alike.
const GlobalTransform* global_of(const World& world, Entity entity) {
    return world.is_alive(entity) ? world.get<GlobalTransform>(entity) : nullptr;
}

/// Where the entity's parent is: the identity without one.
GlobalTransform parent_global(const World& world, Entity entity) {
    const render_platform::app::Parent* parent = world.get<render_platform::app::Parent>(entity);
    const GlobalTransform* global = parent == nullptr ? nullptr : global_of(world, parent->get());
    return global == nullptr ? GlobalTransform() : *global;
}

/// The rotation whose -Z points along `direction`, +Y as the up hint; the
/// current rotation when the direction has no length.
Eigen::Quaternionf looking_along(const Eigen::Vector3f& direction, const Eigen::Quaternionf& current) {
    const float length = direction.norm();
    // Written as a negation so that a NaN length also keeps the current rotation.
    if (!(length > 0.0f)) return current;
    const Eigen::Vector3f back = -direction / length;
    Eigen::Vector3f right = Eigen::Vector3f::UnitY().cross(back);
    // Looking straight up or down: any right-angled axis serves.
    right = right.norm() > 1e-6f ? right.normalized() : back.unitOrthogonal();
    Eigen::Matrix3f basis;
    basis.col(0) = right;
    // The columns must form a right-handed basis to be a rotation. For direction (0, 0, -1), back
    // is +Z, right is +X and up is +Y, which is the identity.
    basis.col(1) = back.cross(right);
    basis.col(2) = back;
    return Eigen::Quaternionf(basis).normalized();
}

/// The eased position: around the pivot on a sphere when both ends are off
/// it, else straight towards the goal.
Eigen::Vector3f eased_position(const Eigen::Vector3f& current, const Eigen::Vector3f& goal, const Eigen::Vector3f& pivot,
                               float t) {
    const Eigen::Vector3f to_goal = goal - pivot;
    const Eigen::Vector3f to_current = current - pivot;
    // An end this close to the pivot has no reliable direction to turn from or to.
    if (to_goal.norm() < 1e-5f || to_current.norm() < 0.001f) return current + t * (goal - current);
    const Eigen::Vector3f a = to_current.normalized();
    const Eigen::Vector3f b = to_goal.normalized();
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    const float angle = std::acos(std::clamp(a.dot(b), -1.0f, 1.0f));
    Eigen::Vector3f direction = a;
    // When the ends are parallel or opposed the sine used as divisor is near zero, so the current
    // direction is kept.
    if (angle >= 1e-6f && angle <= std::numbers::pi_v<float> - 1e-6f) {
        direction = (std::sin((1.0f - t) * angle) * a + std::sin(t * angle) * b) / std::sin(angle);
    }
    // Only the direction is eased; the distance is the goal's at once. Around the origin, from (2,
    // 0, 0) to (0, 0, 4) with t = 0.5, the result is (2.83, 0, 2.83), which is 4 away.
    return pivot + direction.normalized() * to_goal.norm();
}

Eigen::Quaternionf eased_rotation(const Eigen::Quaternionf& current, const Eigen::Quaternionf& goal, float t) {
    if (std::abs(current.dot(goal)) > 0.9999999f) {
        // A quaternion and its negative are the same rotation. Without the flip, blending two such
        // opposites at t = 0.5 would cancel to zero and leave nothing to normalize.
        const Eigen::Quaternionf near_goal = current.dot(goal) < 0.0f ? Eigen::Quaternionf(-goal.coeffs()) : goal;
        return Eigen::Quaternionf(current.coeffs() * (1.0f - t) + near_goal.coeffs() * t).normalized();
    }
    return current.slerp(t, goal);
}

void follow_and_aim(Transform& transform, const Track& track, const GlobalTransform& follow,
                    const GlobalTransform& target, float dt) {
    const Eigen::Quaternionf follow_rotation = follow.compute_transform().rotation;
    // The offset turns with the followed entity, so an offset behind it stays behind it.
    const Eigen::Vector3f goal = follow.translation() + follow_rotation * track.offset;
    const Eigen::Vector3f pivot = target.translation();
    if (track.snap) {
        transform.translation = goal;
        transform.rotation = looking_along(pivot - goal, transform.rotation);
        return;
    }
    if (track.position_speed <= 0.0f) {
        transform.translation = goal;
    } else {
        // Capped at 1 so that a long frame lands on the goal and does not overshoot: speed 5 gives
        // 0.5 for a frame of 0.1 s, but 1 and not 2.5 for one of 0.5 s.
        const float t = std::min(track.position_speed * dt, 1.0f);
        transform.translation = eased_position(transform.translation, goal, pivot, t);
    }
    // Aimed from the position just computed; the old one would leave the light pointing slightly
    // past a moving target.
    const Eigen::Quaternionf aim = looking_along(pivot - transform.translation, transform.rotation);
    if (track.rotation_speed > 0.0f) {
        transform.rotation = eased_rotation(transform.rotation, aim, std::min(track.rotation_speed * dt, 1.0f));
    } else {
        transform.rotation = aim;
    }
}

/// Places every tracking light of kind L.
template <class L>
void track_lights(World& world, float dt) {
    for (auto [entity, track, transform] :
         world.query<Entity, Track, Transform, render_platform::app::With<L>>()) {
        const GlobalTransform* target = global_of(world, track.read().target);
        const GlobalTransform* follow = track.read().follow ? global_of(world, *track.read().follow) : nullptr;
        // A Track without follow is valid; one that names an entity which cannot be found is not.
        if (target == nullptr || (track.read().follow && follow == nullptr)) {
            // Once: the light stops tracking and stays where it is.
            vorrik_log::error(kLogTarget, "Parent entity not found: the light {} tracks an entity that is gone", entity);
            // Queued as a command because the query is still being walked; the flush in
            // update_tracking_light_sys carries it out.
            world.commands().entity(entity).template remove<Track>();
            continue;
        }
        // Goals are in world space; the light's transform is under its parent (the instance root).
        const GlobalTransform parent = parent_global(world, entity);
        // For a parent at (10, 0, 0) without rotation or scale, a light at (1, 0, 0) is handled at
        // (11, 0, 0).
        Transform pose = parent.mul_transform(transform.read()).compute_transform();
        if (follow == nullptr) {
            // Here the offset is along the world axes, the speeds are not used and the rotation
            // stays as it is.
            pose.translation = target->translation() + track.read().offset;
        } else {
            follow_and_aim(pose, track.read(), *follow, *target, dt);
        }
        transform.write() = spawn::camera::relative_to(parent, pose);
        // A snap lasts for one update. It is written only when set, so that other tracks are not
        // touched each frame.
        if (track.read().snap) track->snap = false;
    }
}

}  // namespace

void update_tracking_light_sys(World& world) {
    const render_platform::app::Time* time = world.get_resource<render_platform::app::Time>();
    // Without a Time resource the easing fraction is 0, while snaps and speeds of zero or less
    // still take effect.
    const float dt = time == nullptr ? 0.0f : time->delta_secs();
    track_lights<render_platform::render::DirectionalLight>(world, dt);
    track_lights<render_platform::render::SpotLight>(world, dt);
    world.flush();
}

}  // namespace render_toolkit::driver::light
