/*
 * Finds duplicate names in a world and reports the first as text, or nothing when names are
 * unique. World::check_names goes through the kinds one after another and stops at the first
 * failure. Items in the hierarchy are entered in location tables, which map a name to where it was
 * first seen. One table is handed from body to body, so clashes between bodies are found too,
 * while separate kinds have separate tables and may share a name.
 */
#include "tarquen_scene_descriptor/tools/check_name.hpp"

#include "tarquen_scene_descriptor/world.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarquen_scene_descriptor {
namespace tools::check_name {
namespace {

using multibody::Link;

std::string_view link_label(const Link& link) { return link.name ? std::string_view(*link.name) : "<unnamed>"; }

// The member pointer picks which list of the link to check, so one walk serves joints, geoms,
// sites and the rest. The table may already hold names from earlier calls, and keeps this call's
// names for the next.
template <class Item>
std::optional<std::string> check_located(const Link& root, std::vector<Item> Link::*items, LocationTable& table,
                                         std::string_view kind, std::string_view owner) {
    for (const Link* link : root.iter_links()) {
        const std::string_view label = link_label(*link);
        for (const Item& item : link->*items) {
            const std::string* name = present_name(item);
            // Items without a name cannot clash and are not entered.
            if (!name) continue;
            // On a clash try_emplace leaves the old entry in place, so `earlier` still gives the
            // first location.
            const auto [earlier, inserted] = table.try_emplace(*name, label);
            if (!inserted) {
                // With owner "link " the text ends "in link 'a' and link 'b'"; with an empty owner
                // it ends "in 'a' and 'b'". Two items on the same link show its label twice.
                return fmt::format("Duplicate {} name found: `{}`, in {}'{}' and {}'{}'", kind, *name, owner,
                                   earlier->second, owner, label);
            }
        }
    }
    return std::nullopt;
}

using LinkCheck = std::optional<std::string> (*)(const Link&, LocationTable&);

/// World items enter the table first, then every body's links.
template <class Item>
std::optional<std::string> check_world_then_links(const multibody::Hierarchy& hierarchy,
                                                  const std::vector<Item>& world_items, std::string_view kind,
                                                  LinkCheck check_links) {
    // Shared by the world items and all bodies, so a geom of the world and one on a link cannot
    // have the same name.
    LocationTable table;
    for (const Item& item : world_items) {
        const std::string* name = present_name(item);
        if (!name) continue;
        const auto [earlier, inserted] = table.try_emplace(*name, "world");
        // Links have not been entered yet, so a clash at this point is between two world items.
        if (!inserted) return fmt::format("Duplicate {} name found: `{}`, in '{}' and 'world'", kind, *name, earlier->second);
    }
    for (const multibody::Body& body : hierarchy.bodies) {
        if (auto failure = check_links(body.link, table)) return failure;
    }
    return std::nullopt;
}

// Instance names must be unique within a plugin. The table starts anew for each plugin, so two
// plugins may use the same instance name.
std::optional<std::string> check_plugin_instances(const extension::Extension& extension) {
    for (const auto& [key, plugin] : extension.plugins) {
        // The keys are views of names held by the extension, which outlives the table, so no
        // strings are copied.
        std::unordered_map<std::string_view, std::size_t> table;
        for (std::size_t i = 0; i < plugin.instances.size(); ++i) {
            const std::string& name = plugin.instances[i].name;
            const auto [earlier, inserted] = table.try_emplace(name, i);
            if (!inserted) {
                return fmt::format("Plugin '{}' has duplicate instance name: `{}`, at indices {} and {}", plugin.name,
                                   name, earlier->second, i);
            }
        }
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 6> kSensorLabels{"subtree", "frame", "joint", "touch", "contact", "lidar"};
constexpr std::array<std::string_view, 3> kEqualityLabels{"connect", "weld", "joint"};

}  // namespace

// Every link is entered under "root", not under its parent, so the message tells which name is
// repeated but not where in the tree. Pass the same table for all bodies to find clashes between
// them.
std::optional<std::string> check_link_names_recursive(const Link& link, LocationTable& table) {
    for (const Link* each : link.iter_links()) {
        if (!each->name) continue;
        const auto [earlier, inserted] = table.try_emplace(*each->name, "root");
        if (!inserted) {
            return fmt::format("Duplicate link name found: `{}`, previous occurrence in '{}'", *each->name,
                               earlier->second);
        }
    }
    return std::nullopt;
}

// Unlike the other located checks, this one puts "link " before the labels in its message.
std::optional<std::string> check_joint_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::joints, table, "joint", "link ");
}

std::optional<std::string> check_geom_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::geoms, table, "geom", "");
}

std::optional<std::string> check_site_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::sites, table, "site", "");
}

std::optional<std::string> check_light_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::lights, table, "light", "");
}

std::optional<std::string> check_camera_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::cameras, table, "camera", "");
}

std::optional<std::string> check_gaussian_splat_names_recursive(const Link& link, LocationTable& table) {
    return check_located(link, &Link::gaussian_splats, table, "Gaussian splat", "");
}

}  // namespace tools::check_name

using namespace tools::check_name;

// The order of the checks decides which duplicate is reported when a world has several. Later
// kinds are not looked at until the earlier ones pass.
std::optional<std::string> World::check_names() const {
    if (auto failure = check_indexed(actuators, "actuator")) return failure;
    if (auto failure = check_grouped(sensors, kSensorLabels, "sensor", "sensor")) return failure;
    if (auto failure = check_grouped(equality_constraint_set, kEqualityLabels, "equality constraint", "constraint")) {
        return failure;
    }
    if (auto failure = check_plugin_instances(extension)) return failure;
    if (auto failure = check_indexed(tendon_set.joint_tendons, "tendon")) return failure;
    if (auto failure = check_indexed(keyframes, "keyframe")) return failure;
    // Joints have no world-level list, so the bodies are looped over directly with a table that
    // outlives the loop. A table made inside it would miss clashes between bodies.
    LocationTable joints;
    for (const multibody::Body& body : hierarchy.bodies) {
        if (auto failure = check_joint_names_recursive(body.link, joints)) return failure;
    }
    if (auto failure = check_world_then_links(hierarchy, hierarchy.geoms, "geom", check_geom_names_recursive)) {
        return failure;
    }
    if (auto failure = check_world_then_links(hierarchy, hierarchy.sites, "site", check_site_names_recursive)) {
        return failure;
    }
    // Separate from the joint table, so a link may be named like one of its joints.
    LocationTable links;
    for (const multibody::Body& body : hierarchy.bodies) {
        if (auto failure = check_link_names_recursive(body.link, links)) return failure;
    }
    if (auto failure = check_camera_names()) return failure;
    if (auto failure = check_light_names()) return failure;
    return check_gaussian_splat_names();
}

// Covers world cameras and those on links. check_names calls it near the end, but it needs no
// earlier check to have run.
std::optional<std::string> World::check_camera_names() const {
    return check_world_then_links(hierarchy, hierarchy.cameras, "camera", check_camera_names_recursive);
}

std::optional<std::string> World::check_light_names() const {
    return check_world_then_links(hierarchy, hierarchy.lights, "light", check_light_names_recursive);
}

// World splats and splats on links share one set of names, as cameras and lights do within their
// own kinds.
std::optional<std::string> World::check_gaussian_splat_names() const {
    return check_world_then_links(hierarchy, hierarchy.gaussian_splats, "Gaussian splat",
                                  check_gaussian_splat_names_recursive);
}

}  // namespace tarquen_scene_descriptor
