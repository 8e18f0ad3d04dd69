/*
 * Builds a self-contained world from one link's sub-tree. The link's place among the source's
 * joint coordinates is worked out first, then the assets and records that belong to the sub-tree
 * are copied, and finally the keyframes are cut to the same coordinates and actuators. The
 * actuators have to be selected before the keyframes are cut, because their source indices pick
 * the control entries.
 */
#include "tarquen_scene_descriptor/tools/sub_world.hpp"

#include "sub_tree_records.hpp"

#include "tarquen_scene_descriptor/tools/error.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::tools::sub_world {
namespace {

using multibody::Link;

/// Where the sub-tree's coordinates start in the source's, and how many
/// it has.
struct DofSlice {
    // Positions and velocities need separate offsets and counts because a ball joint takes four
    // position values but three velocity values.
    std::uint64_t pos_offset = 0;
    std::uint64_t vel_offset = 0;
    std::uint64_t pos_count = 0;
    std::uint64_t vel_count = 0;
};

/// Coordinates of the links before the first one named `link_name`, bodies
/// in order, each depth first; free joints do not count.
DofSlice dof_slice(const multibody::Hierarchy& hierarchy, const Link& found, std::string_view link_name) {
    // The counts come from the found link and the offsets start at zero, to be advanced by the
    // joints passed on the way to it.
    DofSlice slice{.pos_count = found.num_dof_pos(), .vel_count = found.num_dof_vel()};
    for (const multibody::Body& body : hierarchy.bodies) {
        for (const Link* link : body.link.iter_links()) {
            // Returns before this link's own joints are added, so the offsets point at its first
            // coordinate.
            if (link->name && *link->name == link_name) return slice;
            for (const multibody::Joint& joint : link->joints) {
                const bool ball = joint.type_ == multibody::JointType::Ball;
                // With one ball joint and two other joints ahead of the link, pos_offset is 4 + 1
                // + 1 = 6 and vel_offset is 3 + 1 + 1 = 5.
                slice.pos_offset += ball ? 4 : 1;
                slice.vel_offset += ball ? 3 : 1;
            }
        }
    }
    return slice;
}

std::vector<float> cut(const std::vector<float>& values, std::uint64_t offset, std::uint64_t count,
                       std::size_t keyframe, std::string_view list, std::string_view link_name) {
    // An empty list is passed through as empty, not treated as too short.
    if (values.empty()) return {};
    // Only a list that ends before the slice does is refused: offset 6 and count 3 need 9 entries,
    // and entries beyond those are ignored.
    if (values.size() < offset + count) {
        throw WorldToolError(fmt::format("Keyframe at index {} cannot be cut for link '{}': {} has {} entries, {} needed",
                                         keyframe, link_name, list, values.size(), offset + count));
    }
    return {values.begin() + static_cast<std::ptrdiff_t>(offset),
            values.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

std::vector<keyframe::Keyframe> cut_keyframes(const std::vector<keyframe::Keyframe>& keyframes, const DofSlice& slice,
                                              const std::vector<std::size_t>& kept_actuators,
                                              std::string_view link_name) {
    std::vector<keyframe::Keyframe> out;
    for (std::size_t k = 0; k < keyframes.size(); ++k) {
        const keyframe::Keyframe& source = keyframes[k];
        keyframe::Keyframe keyframe{
            .name = source.name,
            .time = source.time,
            .dof_pos = cut(source.dof_pos, slice.pos_offset, slice.pos_count, k, "dof_pos", link_name),
            .dof_vel = cut(source.dof_vel, slice.vel_offset, slice.vel_count, k, "dof_vel", link_name),
            .ctrl = {}};
        if (!source.ctrl.empty()) {
            for (std::size_t actuator : kept_actuators) {
                // Control entries are picked one by one, since the kept actuators need not be
                // neighbours in the source. The list only has to reach the highest kept index.
                if (actuator >= source.ctrl.size()) {
                    throw WorldToolError(fmt::format(
                        "Keyframe at index {} cannot be cut for link '{}': ctrl has {} entries, no entry for actuator {}",
                        k, link_name, source.ctrl.size(), actuator));
                }
                keyframe.ctrl.push_back(source.ctrl[actuator]);
            }
        }
        // A keyframe with no values left is dropped together with its name and time, so positions
        // in the result can differ from the source. The error messages above give the source
        // index.
        if (keyframe.dof_pos.empty() && keyframe.dof_vel.empty() && keyframe.ctrl.empty()) continue;
        out.push_back(std::move(keyframe));
    }
    return out;
}

std::vector<std::array<std::string, 2>> kept_pairs(const collision::CollisionIgnores& ignores, const NameSet& links) {
    std::vector<std::array<std::string, 2>> out;
    for (const auto& pair : ignores.link_pairs) {
        // A pair needs both of its links in the sub-tree.
        if (links.contains(pair[0]) && links.contains(pair[1])) out.push_back(pair);
    }
    return out;
}

}  // namespace

// Throws WorldToolError when the link is not found or a keyframe list is too short. World fields
// that are not assigned here keep their defaults.
World gen_sub_world(const World& world, std::string_view link_name) {
    const Link* found = world.hierarchy.find_link(link_name);
    if (!found) throw WorldToolError(fmt::format("Link '{}' not found in the world {}", link_name, world.name));
    const DofSlice slice = dof_slice(world.hierarchy, *found, link_name);

    World sub;
    sub.name = world.name;
    sub.source_path = world.source_path;
    const SubTreeNames names = gather_names(*found);
    sub.assets = carried_assets(world.assets, names);
    const std::vector<std::size_t> kept_actuators = carry_referring_records(world, names, sub);
    sub.collision_ignores.link_pairs = kept_pairs(world.collision_ignores, names.links);
    sub.keyframes = cut_keyframes(world.keyframes, slice, kept_actuators, link_name);
    sub.hierarchy = *world.hierarchy.get_sub(link_name);
    return sub;
}

}  // namespace tarquen_scene_descriptor::tools::sub_world
