#pragma once

// The spine of the body tree: `<body>` and `<worldbody>`. A world body is
// read exactly like a body and validated by a stricter rule set.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/body/inertial.hpp"
#include "mjcf/model/body/joint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

class DefaultMap;
struct TreeNode;

struct Body {
    std::optional<std::string> name;
    std::optional<std::string> child_class;
    std::vector<TreeNode> child_nodes;
    std::optional<std::array<float, 3>> pos;
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axis_angle;
    std::optional<std::array<float, 6>> xy_axes;
    std::optional<std::array<float, 3>> z_axis;
    bool mocap = false;
    std::optional<Inertia> inertial;
    std::vector<Joint> joints;
    std::optional<FreeJoint> free_joint;
    float gravcomp = 0.0F;
    std::string info;

    bool operator==(const Body&) const = default;

    /// Walks the child nodes, then the joints, with the body's `child_class`
    /// when set, else `inherited`. Throws `ParseError`.
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
    /// The inertial, the child nodes, then the joints. Throws `ParseError`.
    void validate() const;
    /// Coordinates of the joints, the free joint and the subtree. Throws
    /// `ParseError` when a replicate's product overflows 64 bits.
    std::uint64_t nqpos() const;
    std::uint64_t nqvel() const;
};

constexpr auto mjcf_table(const Body*) noexcept {
    return de_wrap::table<Body>(
        "Body", MJCF_FIELD(Body, name, "@name"), MJCF_FIELD(Body, child_class, "@childclass"),
        MJCF_FIELD(Body, child_nodes, "$value"), MJCF_FIELD(Body, pos, "@pos"), MJCF_FIELD(Body, quat, "@quat"),
        MJCF_FIELD(Body, euler, "@euler"), MJCF_FIELD(Body, axis_angle, "@axisangle"),
        MJCF_FIELD(Body, xy_axes, "@xyaxes"), MJCF_FIELD(Body, z_axis, "@zaxis"), MJCF_FIELD(Body, mocap, "@mocap"),
        MJCF_FIELD(Body, inertial, "inertial"), MJCF_FIELD(Body, joints, "joint"),
        MJCF_FIELD(Body, free_joint, "freejoint"), MJCF_FIELD(Body, gravcomp, "@gravcomp"),
        MJCF_FIELD(Body, info, "@__info"));
}

/// One `<worldbody>` section: a body that may have no pose, joints, mass or
/// child class of its own.
struct WorldBody : Body {
    /// The world-body rules in order, then the body's own. Throws `ParseError`.
    void validate() const;
};

/// Read with the body's fields.
constexpr auto mjcf_table(const WorldBody*) noexcept { return mjcf_table(static_cast<const Body*>(nullptr)); }

}  // namespace mjcf
