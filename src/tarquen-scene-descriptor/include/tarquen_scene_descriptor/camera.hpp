#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::visual {

enum class PositionTrack : std::uint8_t { Free, FixedLocal, FixedWorld };
constexpr EnumForm<3> tsd_enum_form(const PositionTrack*) { return {"PositionTrack", {"Free", "FixedLocal", "FixedWorld"}}; }

enum class RotationTrack : std::uint8_t { Free, FixedLocal, FixedWorld, LookAtLink };
constexpr EnumForm<4> tsd_enum_form(const RotationTrack*) {
    return {"RotationTrack", {"Free", "FixedLocal", "FixedWorld", "LookAtLink"}};
}

/// A camera fixed to a link or to the world; only `name` and
/// `track_target` may be absent from a file.
struct Camera {
    std::optional<std::string> name;
    Eigen::Vector3f position = Eigen::Vector3f::UnitZ();
    /// As written, not normalised.
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    PositionTrack position_track = PositionTrack::Free;
    RotationTrack rotation_track = RotationTrack::Free;
    /// The link that `RotationTrack::LookAtLink` looks at.
    std::optional<std::string> track_target;
    bool orthographic = false;
    /// Vertical field of view, degrees.
    float fovy = 45.0f;
    bool depth_only = false;
    /// 0: from the global configuration.
    float znear = 0.0f;
    float zfar = 0.0f;
    /// 0: no limit.
    float track_position_speed = 0.0f;
    float track_rotation_speed = 0.0f;
    /// Set only when neither side is 1.
    std::uint64_t resolution_x = 1;
    std::uint64_t resolution_y = 1;
};
VORRIK_FIELDS(Camera, name, position, orientation, position_track, rotation_track, track_target, orthographic, fovy,
              depth_only, znear, zfar, track_position_speed, track_rotation_speed, resolution_x, resolution_y)
constexpr RecordForm tsd_record_form(const Camera*) { return {.name = "Camera"}; }
/// The render resolution within the texture size bound.
std::optional<std::string> tsd_read_check(const Camera& camera);

}  // namespace tarquen_scene_descriptor::visual
