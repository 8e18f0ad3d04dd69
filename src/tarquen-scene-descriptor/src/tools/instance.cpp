/*
 * Prepares a world for placing and attaches it to another. apply_options turns the stored options
 * into changes on an owned world: it cuts out a link, renames, then moves. attach_tsd rebases the
 * asset paths of the incoming world, hangs its hierarchy under a parent link if one is given, and
 * merges the rest. It works on a copy, so the target changes just when all steps have succeeded.
 */
#include "tarquen_scene_descriptor/tools/instance.hpp"

#include "tarquen_scene_descriptor/tools/asset_paths.hpp"
#include "tarquen_scene_descriptor/tools/error.hpp"
#include "tarquen_scene_descriptor/tools/name.hpp"
#include "tarquen_scene_descriptor/tools/sub_world.hpp"
#include "vorrik_utils/format.hpp"
#include "world_merge.hpp"

#include <fmt/format.h>

#include <iterator>
#include <utility>
#include <vector>

namespace tarquen_scene_descriptor::instance {
namespace {

using tools::WorldToolError;

// Moves the items out, so the source list keeps its length but its elements must not be relied on
// afterwards.
template <class T>
void append(std::vector<T>& to, std::vector<T>&& items) {
    to.insert(to.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

std::string debug_name(const std::optional<std::string>& name) {
    return vorrik_utils::format::optional(name, vorrik_utils::format::quoted);
}

/// Bodies under a link must be fixed to it.
void check_attachable(const multibody::Hierarchy& hierarchy) {
    for (const multibody::Body& body : hierarchy.bodies) {
        // A child link has no free or mocap setting of its own, and attach_under takes just the
        // body's link, so these settings would be lost without notice.
        if (body.free) {
            throw WorldToolError(
                fmt::format("Body '{}' is free and cannot be attached to a link", debug_name(body.link.name)));
        }
        if (body.mocap) {
            throw WorldToolError(
                fmt::format("Body '{}' is mocap and cannot be attached to a link", debug_name(body.link.name)));
        }
    }
}

// World-level items become items of the parent link, so their poses are from then on relative to
// that link. Run check_attachable first, as nothing is tested here.
void attach_under(multibody::Link& parent, multibody::Hierarchy&& hierarchy) {
    for (multibody::Body& body : hierarchy.bodies) parent.children.push_back(std::move(body.link));
    append(parent.geoms, std::move(hierarchy.geoms));
    append(parent.cameras, std::move(hierarchy.cameras));
    append(parent.lights, std::move(hierarchy.lights));
    append(parent.sites, std::move(hierarchy.sites));
    append(parent.gaussian_splats, std::move(hierarchy.gaussian_splats));
}

}  // namespace

// The variant holds either an owned world or a reference to one; a borrowed world must outlive
// this instance.
const World& TsdInstance::current() const {
    if (const World* owned = std::get_if<World>(&world)) return *owned;
    return std::get<std::reference_wrapper<const World>>(world);
}

void TsdInstance::apply_options() {
    // Done before renaming, because link_name is looked up as the world has it, without prefix or
    // suffix.
    if (link_name) {
        // The new world is complete before the assignment destroys the old one, which current()
        // may refer to.
        world = tools::sub_world::gen_sub_world(current(), *link_name);
        link_name.reset();
    }
    // A borrowed world is copied first, so the changes below do not reach its owner.
    if (const auto* borrowed = std::get_if<std::reference_wrapper<const World>>(&world)) world = World(borrowed->get());
    World& owned = std::get<World>(world);
    if (prefix) {
        tools::name::modify_name_with_kind(owned, tools::name::NameKind::Prefix, *prefix, false);
        // Options are cleared once applied, so calling apply_options again does not add the prefix
        // twice or repeat the move.
        prefix.reset();
    }
    if (suffix) {
        tools::name::modify_name_with_kind(owned, tools::name::NameKind::Suffix, *suffix, false);
        suffix.reset();
    }
    if (transform) {
        owned.hierarchy.apply_transform(transform->rotation, transform->translation);
        transform.reset();
    }
}

void attach_tsd(World& target, std::optional<std::string_view> parent_link_name, World other) {
    // Without a source path there is no directory to start from, and the asset paths stay as they
    // are.
    if (other.source_path) {
        const auto base = tools::asset_paths::rebase_directory(*other.source_path, target.source_path);
        tools::asset_paths::rebase_all(other.assets, base);
    }
    // Built aside so that every failure leaves the target as it was.
    World staged = target;
    if (parent_link_name) {
        // Taken out of `other` so that the merge below does not add the same bodies a second time
        // at world level.
        multibody::Hierarchy hierarchy = std::exchange(other.hierarchy, {});
        // Searched in the copy, not in the target. The pointer is used before the merge, which may
        // change the lists that hold the link.
        multibody::Link* parent = staged.hierarchy.find_link_mut(*parent_link_name);
        if (!parent) {
            throw WorldToolError(fmt::format("Link '{}' not found in the world {}", *parent_link_name, target.name));
        }
        check_attachable(hierarchy);
        attach_under(*parent, std::move(hierarchy));
    }
    tools::merge_checked(staged, std::move(other));
    // Reached only if nothing above has thrown.
    target = std::move(staged);
}

}  // namespace tarquen_scene_descriptor::instance
