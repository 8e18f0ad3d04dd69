/*
 * Moves tracked cameras towards their targets once per run of the stage. For each camera it
 * derives a target position and rotation from the global transform of the tracked link, then eases
 * the pose held in the state towards them, or jumps if the speed is not positive. Look-at cameras
 * swing round their point, while others move in a straight line. Cameras that are free in both
 * position and rotation are left alone, so a pose set from elsewhere survives.
 */
#include "rararerud/plugins/camera.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rararerud::plugins::camera {

namespace {

using rararerud_hl::model::viewer::quaternion_of;

/// Below this the look-at direction is taken as parallel to world Z.
constexpr float kParallel = 1e-6f;
/// A camera this close to its look-at point has no direction to look in.
constexpr float kOnTarget = 1e-5f;

/// A blend that treats an exact 1 − a = 0 as a pure target.
Eigen::Vector3f blend(const Eigen::Vector3f& from, const Eigen::Vector3f& to, float a) {
    const float keep = 1.0f - a;
    // With keep at 0 the old value is dropped instead of multiplied, since an infinite or NaN
    // start times 0 would still spoil the result.
    return keep == 0.0f ? Eigen::Vector3f(to * a) : Eigen::Vector3f(from * keep + to * a);
}

Eigen::Vector3f move_a(const Eigen::Vector3f& current, const Eigen::Vector3f& target, float speed, float dt) {
    // Written as a negated test so that a NaN speed also jumps to the target.
    if (!(speed > 0.0f)) return target;
    // The share covered per step is speed times dt: speed 2 with a step of 0.01 closes 2 percent
    // of the gap.
    return blend(current, target, speed * dt);
}

/// An orbit about `look_at` from the current offset to the target offset.
Eigen::Vector3f move_b(const Eigen::Vector3f& current, const Eigen::Vector3f& target, const Eigen::Vector3f& look_at,
                       float speed, float dt) {
    if (!(speed > 0.0f)) return target;
    const float a = speed * dt;
    const Eigen::Vector3f b = target - look_at;
    const Eigen::Vector3f c = current - look_at;
    const float rb = b.norm();
    const float rc = c.norm();
    // An offset of almost no length has no direction, so no angle can be formed and a straight
    // blend is used.
    if (rb < kOnTarget || rc < 0.001f) return blend(current, target, a);
    // The current offset is scaled to the target radius so that the angle alone separates the two.
    const Eigen::Vector3f c_at_rb = c / rc * rb;
    // Rounding can push the quotient just past 1, where acos would give NaN.
    const float cos_theta = std::clamp(b.dot(c_at_rb) / (rb * rb), -1.0f, 1.0f);
    const float theta = std::acos(cos_theta);
    // At angles near 0 or pi the sine below is close to zero and cannot be divided by.
    if (std::abs(theta) < 1e-6f || std::abs(std::numbers::pi_v<float> - theta) < 1e-6f) {
        return look_at + blend(c_at_rb, b, a);
    }
    const float sin_theta = std::sin(theta);
    // Weighting the unscaled offset c lets the radius change along the arc. Offsets (2,0,0) and
    // (0,2,0) with a = 0.5 both get weight 0.707 and give (1.41,1.41,0), still at radius 2; a
    // straight blend would cut in to (1,1,0).
    return look_at + c * (std::sin((1.0f - a) * theta) / sin_theta) + b * (std::sin(a * theta) / sin_theta);
}

/// The rotation whose +Z points from `look_at` to `from` with its +Y towards
/// world +Z; straight above or below, world +Y stands in for world +Z.
Eigen::Quaternionf look_at_rotation(const Eigen::Vector3f& from, const Eigen::Vector3f& look_at) {
    // For from = (0,-3,0) and look_at at the origin, z is (0,-1,0), x becomes (1,0,0) and y
    // becomes (0,0,1), so the camera stands upright. The caller makes sure that the two points are
    // not too close.
    const Eigen::Vector3f z = (from - look_at).normalized();
    Eigen::Vector3f side = Eigen::Vector3f::UnitZ().cross(z);
    if (side.norm() < kParallel) side = Eigen::Vector3f::UnitY().cross(z);
    const Eigen::Vector3f x = side.normalized();
    const Eigen::Vector3f y = z.cross(x);
    Eigen::Matrix3f m;
    m.col(0) = x;
    m.col(1) = y;
    m.col(2) = z;
    return quaternion_of(m.transpose());
}

/// Spherical interpolation along the shorter arc, not renormalised.
Eigen::Quaternionf slerp(const Eigen::Quaternionf& from, Eigen::Quaternionf to, float s) {
    float cosine = from.coeffs().dot(to.coeffs());
    // A quaternion and its negative are the same rotation; flipping one picks the shorter way
    // round.
    if (cosine < 0.0f) {
        to.coeffs() = -to.coeffs();
        cosine = -cosine;
    }
    // Equal rotations have an angle of 0, and the division by its sine would fail.
    if (cosine >= 1.0f) return from;
    const float theta = std::acos(cosine);
    const float sin_theta = std::sin(theta);
    Eigen::Quaternionf out;
    out.coeffs() = from.coeffs() * (std::sin((1.0f - s) * theta) / sin_theta) + to.coeffs() * (std::sin(s * theta) / sin_theta);
    return out;
}

}  // namespace

void UpdateCamerasStage::run(rararerud_core::graph::StepContext ctx) const {
    const auto& components = ctx.model.components();
    const float dt = components.get<rararerud_core::model::options::Options>().timestep;
    const auto& table = components.get<CameraModel>();
    const auto& tracks = components.get<LowTrackModel>().tracks;
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& transforms = ctx.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    auto& poses = ctx.state.components.get_mut<CameraData>().poses;
    // Poses, tracks and cameras are matched by index, so their order must not change after the
    // build.
    const std::size_t n = std::min(table.cameras.size(), tracks.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Camera& camera = table.cameras[i];
        if (camera.position_track == PositionTrack::Free && camera.rotation_track == RotationTrack::Free) continue;
        const LowTrack& track = tracks[i];
        CameraPose& pose = vorrik_utils::check::at(poses, i);
        const auto& frame = vorrik_utils::check::at(transforms, track.link);
        const Eigen::Quaternionf link_rotation = quaternion_of(frame.rotation);

        // Position and rotation targets begin as the current pose, so whichever of them is free
        // stays where it is.
        Eigen::Vector3f target_position = pose.position;
        if (camera.position_track == PositionTrack::FixedLocal) {
            // FixedLocal turns the offset with the link and FixedWorld does not. For offset
            // (1,0,0) on a link at (5,0,0) turned 90 degrees about Z, the first gives (5,1,0) and
            // the second (6,0,0).
            target_position = frame.translation + link_rotation * track.translation;
        } else if (camera.position_track == PositionTrack::FixedWorld) {
            target_position = frame.translation + track.translation;
        }

        Eigen::Quaternionf target_rotation = pose.rotation;
        Eigen::Vector3f position;
        if (camera.rotation_track == RotationTrack::LookAtLink && camera.track_target) {
            const auto& map = vorrik_utils::check::at(apparent.link_low_maps, *camera.track_target);
            const Eigen::Vector3f look_at =
                rararerud_hl::model::viewer::get_transform_from_low(scene, map, transforms).translation;
            // The direction is taken from the target position, not the eased one. Too close to the
            // point, the current rotation is kept.
            if ((target_position - look_at).norm() >= kOnTarget) target_rotation = look_at_rotation(target_position, look_at);
            position = move_b(pose.position, target_position, look_at, camera.track_position_speed, dt);
        } else {
            // A look-at camera without a target also lands here, matches neither case and keeps
            // its rotation.
            if (camera.rotation_track == RotationTrack::FixedLocal) {
                target_rotation = link_rotation * track.rotation;
            } else if (camera.rotation_track == RotationTrack::FixedWorld) {
                target_rotation = track.rotation;
            }
            position = move_a(pose.position, target_position, camera.track_position_speed, dt);
        }

        if (camera.track_rotation_speed > 0.0f) {
            pose.rotation = slerp(pose.rotation, target_rotation, camera.track_rotation_speed * dt);
        } else {
            pose.rotation = target_rotation;
        }
        // Written last, because the easing above reads the old position.
        pose.position = position;
    }
}

}  // namespace rararerud::plugins::camera
