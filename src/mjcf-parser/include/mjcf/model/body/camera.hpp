/*
 * Holds one camera with its attributes unresolved: tracking, lens, pose, resolution and clip range
 * stay optional until apply_default merges in a class. The table function below binds the
 * attribute keys to these members.
 */
#pragma once

// The `<camera>` element of the body tree and of default classes. Its pose
// attributes are kept side by side as written.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/usize.hpp"
#include "mjcf/model/body/light.hpp"

#include <array>
#include <optional>
#include <string>

namespace mjcf {

// Used here only by reference, so the incomplete type is enough; code that calls into it needs the
// full definition.
class DefaultMap;

struct Camera {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<TrackMode> mode;
    std::optional<std::string> target;
    std::optional<bool> orthographic;
    std::optional<float> fovy;
    std::optional<std::array<float, 3>> pos;
    // Five ways to give an orientation, from here to zaxis. Several can be set at once, since
    // nothing in the struct picks one.
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axisangle;
    std::optional<std::array<float, 6>> xyaxes;
    std::optional<std::array<float, 3>> zaxis;
    std::optional<std::array<de_wrap::Usize, 2>> resolution;
    std::optional<float> trackposspeed;
    std::optional<float> trackrotspeed;
    std::string info;
    std::optional<bool> depth;
    std::optional<float> znear;
    std::optional<float> zfar;

    // Compares info too, so equal attributes read at different locations make unequal cameras; a
    // NaN makes a camera unequal even to itself.
    bool operator==(const Camera&) const = default;

    /// Own `class`, else `inherited`, else the top class; the camera keeps
    /// its location. Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
};

// The class entry passes its name by hand, as the member needs an underscore to avoid the C++
// keyword.
constexpr auto mjcf_table(const Camera*) noexcept {
    return de_wrap::table<Camera>(
        "Camera", MJCF_FIELD(Camera, name, "@name"), de_wrap::field("@class", "class", &Camera::class_),
        MJCF_FIELD(Camera, mode, "@mode"), MJCF_FIELD(Camera, target, "@target"),
        MJCF_FIELD(Camera, orthographic, "@orthographic"), MJCF_FIELD(Camera, fovy, "@fovy"),
        MJCF_FIELD(Camera, pos, "@pos"), MJCF_FIELD(Camera, quat, "@quat"), MJCF_FIELD(Camera, euler, "@euler"),
        MJCF_FIELD(Camera, axisangle, "@axisangle"), MJCF_FIELD(Camera, xyaxes, "@xyaxes"),
        MJCF_FIELD(Camera, zaxis, "@zaxis"), MJCF_FIELD(Camera, resolution, "@resolution"),
        MJCF_FIELD(Camera, trackposspeed, "@trackposspeed"), MJCF_FIELD(Camera, trackrotspeed, "@trackrotspeed"),
        MJCF_FIELD(Camera, info, "@__info"), MJCF_FIELD(Camera, depth, "@depth"), MJCF_FIELD(Camera, znear, "@znear"),
        MJCF_FIELD(Camera, zfar, "@zfar"));
}

}  // namespace mjcf
