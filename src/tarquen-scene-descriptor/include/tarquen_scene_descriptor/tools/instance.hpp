#pragma once

// Placing one scene into another: an instance prepares a world (cut to a
// sub-tree, renamed, moved), and `attach_tsd` puts a prepared world under a
// link of a target world or at its root.

#include "tarquen_scene_descriptor/world.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarquen_scene_descriptor::instance {

struct RigidTransform {
    /// Used as given, without normalising.
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// A world with the options of one use of it.
struct TsdInstance {
    /// Owned, or borrowed from the caller and copied before anything
    /// changes it.
    std::variant<World, std::reference_wrapper<const World>> world;
    /// Keep only the sub-tree rooted at the link of this name.
    std::optional<std::string> link_name;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    /// Moves the bodies and world items.
    std::optional<RigidTransform> transform;

    /// Cuts, renames (prefix, then suffix, asset names included) and moves
    /// the world, in that order, using the options up; afterwards the
    /// instance owns the prepared world. Throws `tools::WorldToolError`
    /// when the cut fails, and then leaves the instance as it was.
    void apply_options();

    /// The world as it stands, owned or borrowed.
    const World& current() const;
};

/// Puts `other` into `target`: under the link named `parent_link_name`
/// (its bodies' base links become that link's last children, its world
/// items the link's items), or at the root; then merges the rest. Relative
/// asset paths of `other` are rebased from its scene file's directory to
/// the target's. Throws `tools::WorldToolError`, and then leaves `target`
/// as it was.
void attach_tsd(World& target, std::optional<std::string_view> parent_link_name, World other);

}  // namespace tarquen_scene_descriptor::instance
