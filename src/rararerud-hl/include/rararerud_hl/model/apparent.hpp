#pragma once

// The user-facing model of a compiled scene: bodies, links, joints and
// geometries exactly as the scene declares them, in a fixed order, with
// their name tables.

#include "rararerud_hl/model/collider.hpp"
#include "rararerud_hl/model/floatingbase.hpp"
#include "rararerud_hl/model/joint.hpp"
#include "rararerud_hl/model/link.hpp"
#include "rararerud_hl/type_names.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rararerud_hl::model::apparent {

using NameTable = std::unordered_map<std::string, std::size_t>;

enum class BodyKind : std::uint8_t {
    /// No free joint and no joints on the base link.
    Fixed,
    /// Has a free joint.
    Floating,
    /// No free joint; the base link's own joints attach it to the world.
    Jointed,
};

struct ApparentBody {
    /// The base link's name.
    std::optional<std::string> name;
    BodyKind kind = BodyKind::Fixed;
    /// For a fixed body: whether it is moved kinematically.
    bool mocap = false;
    /// For a floating body: its index in `floating_bases`.
    std::optional<std::size_t> floating_base;
    std::size_t base_link = 0;
    /// The body's links are [base_link, base_link + link_count).
    std::size_t link_count = 0;
    link::IndexRange joints;
    link::IndexRange geometries;
};

/// The colliders and the material one geometry was compiled into.
struct GeomLowMap {
    bool present = false;
    std::uint64_t first_collider = 0;
    std::uint64_t collider_count = 0;
    std::uint64_t material = 0;
};

/// Marks a low-level collider no geometry produced.
inline constexpr std::uint64_t kNoGeometry = std::numeric_limits<std::uint64_t>::max();

struct ApparentModel {
    static constexpr std::string_view kTypeName = type_names::kApparentModel;

    /// In scene order.
    std::vector<ApparentBody> bodies;
    /// Depth first (a link, then each child subtree in order), body after body.
    std::vector<link::ApparentLink> links;
    /// In link order, and in declaration order within a link.
    std::vector<joint::ApparentJoint> joints;
    /// The world geometries, then each link's in link order.
    std::vector<collider::ApparentGeometry> geometries;
    /// One per body with a free joint, in body order.
    std::vector<floatingbase::FloatingBase> floating_bases;

    // Name tables; unnamed items are not entered. A body is named after its
    // base link, a floating base after its free joint.
    NameTable body_names;
    NameTable link_names;
    NameTable joint_names;
    NameTable geometry_names;
    NameTable floating_base_names;

    /// One per link, filled when the low-level tree is built.
    std::vector<link::LowLinkMap> link_low_maps;
    /// One per geometry, filled when the low-level tree is built.
    std::vector<GeomLowMap> geom_low_maps;
    /// Per low-level collider the geometry that produced it, `kNoGeometry` for none.
    std::vector<std::uint64_t> low_collider_owner;

    /// Stores the geometry maps and rebuilds the owner of each of the
    /// `low_collider_count` colliders.
    void set_geom_low_maps(std::vector<GeomLowMap> maps, std::uint64_t low_collider_count);
};

}  // namespace rararerud_hl::model::apparent
