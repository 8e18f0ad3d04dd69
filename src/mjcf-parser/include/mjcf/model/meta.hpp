#pragma once

// The ordered child list of the body tree: `TreeNode`, one of nine element
// kinds, with the two grouping elements `<frame>` and `<replicate>`.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/usize.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/model/attach.hpp"
#include "mjcf/model/body/body.hpp"
#include "mjcf/model/body/camera.hpp"
#include "mjcf/model/body/geom.hpp"
#include "mjcf/model/body/gsplat.hpp"
#include "mjcf/model/body/site.hpp"
#include "mjcf/model/stand_ins.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace mjcf {

class DefaultMap;

/// A named pose grouping child elements; its `child_class` covers them.
struct Frame {
    std::optional<std::string> name;
    std::optional<std::string> child_class;
    std::optional<std::array<float, 3>> pos;
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axis_angle;
    std::optional<std::array<float, 6>> xy_axes;
    std::optional<std::array<float, 3>> z_axis;
    std::vector<TreeNode> nodes;
    std::string info;

    bool operator==(const Frame&) const = default;
};

constexpr auto mjcf_table(const Frame*) noexcept {
    return de_wrap::table<Frame>(
        "Frame", MJCF_FIELD(Frame, name, "@name"), MJCF_FIELD(Frame, child_class, "@childclass"),
        MJCF_FIELD(Frame, pos, "@pos"), MJCF_FIELD(Frame, quat, "@quat"), MJCF_FIELD(Frame, euler, "@euler"),
        MJCF_FIELD(Frame, axis_angle, "@axisangle"), MJCF_FIELD(Frame, xy_axes, "@xyaxes"),
        MJCF_FIELD(Frame, z_axis, "@zaxis"), MJCF_FIELD(Frame, nodes, "$value"), MJCF_FIELD(Frame, info, "@__info"));
}

/// Child elements that the compiler repeats `count` times.
struct Replicate {
    de_wrap::Usize count;
    std::optional<std::string> sep;
    std::optional<std::array<float, 3>> offset;
    std::optional<std::array<float, 3>> euler;
    std::vector<TreeNode> child_nodes;
    std::string info;

    bool operator==(const Replicate&) const = default;
};

constexpr auto mjcf_table(const Replicate*) noexcept {
    return de_wrap::table<Replicate>(
        "Replicate", MJCF_REQUIRED_FIELD(Replicate, count, "@count"), MJCF_FIELD(Replicate, sep, "@sep"),
        MJCF_FIELD(Replicate, offset, "@offset"), MJCF_FIELD(Replicate, euler, "@euler"),
        MJCF_FIELD(Replicate, child_nodes, "$value"), MJCF_FIELD(Replicate, info, "@__info"));
}

using TreeNodeKinds = std::variant<Body, Replicate, Frame, Geom, Site, GaussianSplat, Light, Camera, Attach>;

/// One entry of a child list, owning its subtree.
struct TreeNode : TreeNodeKinds {
    using TreeNodeKinds::TreeNodeKinds;
    explicit TreeNode(TreeNodeKinds kinds) : TreeNodeKinds(std::move(kinds)) {}

    bool operator==(const TreeNode&) const = default;

    /// The default walk of the subtree with the class handed down. Throws
    /// `ParseError`.
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
    /// Depth first, stopping at the first error. Throws `ParseError`.
    void validate() const;
    /// Coordinates of the subtree. Throws `ParseError` when a replicate's
    /// product overflows 64 bits.
    std::uint64_t nqpos() const;
    std::uint64_t nqvel() const;
};

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Choices<TreeNodeKinds> {
    static constexpr std::array<std::string_view, 9> names{"body", "replicate", "frame",  "geom",  "site",
                                                           "gsplat", "light",   "camera", "attach"};
};

template <>
struct Value<TreeNode> {
    static std::string_view expected() { return Value<TreeNodeKinds>::expected(); }
    static TreeNode from_text(Reader& reader, Text text) { return TreeNode(Value<TreeNodeKinds>::from_text(reader, text)); }
    static TreeNode from_element(Reader& reader, pugi::xml_node element) {
        return TreeNode(Value<TreeNodeKinds>::from_element(reader, element));
    }
};

}  // namespace mjcf::de_wrap
