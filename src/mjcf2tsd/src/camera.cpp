/*
 * Converts one parsed camera into the scene descriptor's camera, filling defaults and refusing
 * view settings that cannot give an image. compile_camera checks field of view and resolution
 * first, then sets pose, tracking and the remaining options; compile_track_mode maps the single
 * MJCF mode to a pair of position and rotation tracking modes.
 */
#include "mjcf2tsd/body.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <tuple>

namespace mjcf2tsd {
namespace {

namespace vis = tsd::visual;
using common_compiler::LoadError;
constexpr std::string_view kTarget = "mjcf2tsd::compile::body::camera";

std::pair<vis::PositionTrack, vis::RotationTrack> compile_track_mode(const mjcf::Camera& camera) {
    switch (camera.mode.value_or(mjcf::TrackMode::Fixed)) {
        // Fixed, which is also the default for an unset mode, leaves the switch and reaches the
        // return at the end, where both parts stay local.
        case mjcf::TrackMode::Fixed: break;
        case mjcf::TrackMode::TrackCom:
            vorrik_log::warn(kTarget, "Camera mode 'trackcom' is not supported yet, fallback to 'track'");
            // The fallthrough is what carries out the fallback announced in the warning: trackcom
            // ends up with the same pair as track.
            [[fallthrough]];
        case mjcf::TrackMode::Track: return {vis::PositionTrack::FixedWorld, vis::RotationTrack::FixedWorld};
        case mjcf::TrackMode::TargetBodyCom:
            vorrik_log::warn(kTarget, "Camera mode 'targetbodycom' is not supported yet, fallback to 'targetbody'");
            [[fallthrough]];
        // The position stays fixed in the local frame while the rotation follows the target,
        // unlike track, where both are fixed in the world.
        case mjcf::TrackMode::TargetBody: return {vis::PositionTrack::FixedLocal, vis::RotationTrack::LookAtLink};
    }
    return {vis::PositionTrack::FixedLocal, vis::RotationTrack::FixedLocal};
}

}  // namespace

vis::Camera compile_camera(const mjcf::Camera& camera, const CompileOptions& options) {
    const std::string owner = fmt::format("camera {}", vorrik_utils::format::optional(camera.name, vorrik_utils::format::quoted));
    vis::Camera out;
    out.orthographic = camera.orthographic.value_or(false);
    // An unset value becomes 45 degrees. The range check covers perspective cameras only, excludes
    // both 0 and 180, and refuses NaN through its negated form.
    out.fovy = camera.fovy.value_or(45.0F);
    // The renderer divides by these: refuse what makes no image.
    if (!out.orthographic && !(out.fovy > 0.0F && out.fovy < 180.0F)) {
        throw LoadError::compile(fmt::format("{} has fovy {}, which must lie in (0, 180) degrees {}", owner,
                                             vorrik_utils::format::display_f32(out.fovy), camera.info));
    }
    // Without a resolution, both sides keep the defaults of Camera and neither check below runs.
    if (camera.resolution) {
        out.resolution_x = (*camera.resolution)[0].value;
        out.resolution_y = (*camera.resolution)[1].value;
        // The message names one side; if both are zero, it reports the width.
        if (out.resolution_x == 0 || out.resolution_y == 0) {
            throw LoadError::compile(
                fmt::format("{} has a zero resolution {} {}", owner, out.resolution_x == 0 ? "width" : "height", camera.info));
        }
        if (auto failure = vis::tsd_read_check(out)) throw LoadError::compile(fmt::format("{}: {}", owner, *failure));
    }
    out.name = camera.name;
    out.position = position_of(camera.pos);
    // The result is normalized, so the camera stores a unit rotation whichever of the five
    // notations was used.
    out.orientation = OrientationCompiler::compile(
                          {camera.quat, camera.euler, camera.axisangle, camera.xyaxes, camera.zaxis}, options, owner)
                          .normalized();
    // Assigns both halves of the pair together, so position and rotation modes always come from
    // the same case.
    std::tie(out.position_track, out.rotation_track) = compile_track_mode(camera);
    out.track_target = camera.target;
    out.depth_only = camera.depth.value_or(false);
    out.znear = camera.znear.value_or(0.0F);
    out.zfar = camera.zfar.value_or(0.0F);
    out.track_position_speed = camera.trackposspeed.value_or(0.0F);
    out.track_rotation_speed = camera.trackrotspeed.value_or(0.0F);
    return out;
}

}  // namespace mjcf2tsd
