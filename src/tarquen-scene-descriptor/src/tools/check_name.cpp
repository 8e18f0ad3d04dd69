#include "tarquen_scene_descriptor/tools/check_name.hpp"

#include "tarquen_scene_descriptor/world.hpp"
#include "vorrik_utils/fields.hpp"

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

namespace fields = vorrik_utils::fields;
using multibody::Link;

/// The name an item takes part with: a present optional name or a required
/// one; records without a name field take no part.
template <class T>
const std::string* present_name(const T& item) {
    if constexpr (requires { item.name.has_value(); }) {
        return item.name ? &*item.name : nullptr;
    } else if constexpr (requires { requires std::is_same_v<decltype(T::name), std::string>; }) {
        return &item.name;
    } else {
        return nullptr;
    }
}

std::string_view link_label(const Link& link) { return link.name ? std::string_view(*link.name) : "<unnamed>"; }

template <class Item>
std::optional<std::string> check_indexed(const std::vector<Item>& items, std::string_view kind) {
    std::unordered_map<std::string_view, std::size_t> table;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string* name = present_name(items[i]);
        if (!name) continue;
        const auto [earlier, inserted] = table.try_emplace(*name, i);
        if (!inserted) return fmt::format("Duplicate {} name found: `{}`, at indices {} and {}", kind, *name, earlier->second, i);
    }
    return std::nullopt;
}

/// Sets whose lists share one name space: the lists are the set's fields,
/// in order, labelled by `labels`.
template <class Set, std::size_t N>
std::optional<std::string> check_grouped(const Set& set, const std::array<std::string_view, N>& labels,
                                         std::string_view group, std::string_view member) {
    if constexpr (fields::Described<Set>) {
        static_assert(fields::field_count<Set> == N);
        std::unordered_map<std::string_view, std::pair<std::string_view, std::size_t>> table;
        std::optional<std::string> failure;
        std::size_t list = 0;
        fields::visit_fields(set, [&](std::string_view, const auto& items) {
            const std::string_view label = labels[list++];
            for (std::size_t i = 0; i < items.size() && !failure; ++i) {
                const std::string* name = present_name(items[i]);
                if (!name) continue;
                const auto [earlier, inserted] = table.try_emplace(*name, label, i);
                if (inserted) continue;
                failure = fmt::format("Duplicate {} name found: `{}`, in {} {} at index {} and {} {} at index {}", group,
                                      *name, earlier->second.first, member, earlier->second.second, label, member, i);
            }
        });
        return failure;
    } else {
        return std::nullopt;
    }
}

template <class Item>
std::optional<std::string> check_located(const Link& root, std::vector<Item> Link::*items, LocationTable& table,
                                         std::string_view kind, std::string_view owner) {
    for (const Link* link : root.iter_links()) {
        const std::string_view label = link_label(*link);
        for (const Item& item : link->*items) {
            const std::string* name = present_name(item);
            if (!name) continue;
            const auto [earlier, inserted] = table.try_emplace(*name, label);
            if (!inserted) {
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
    LocationTable table;
    for (const Item& item : world_items) {
        const std::string* name = present_name(item);
        if (!name) continue;
        const auto [earlier, inserted] = table.try_emplace(*name, "world");
        if (!inserted) return fmt::format("Duplicate {} name found: `{}`, in '{}' and 'world'", kind, *name, earlier->second);
    }
    for (const multibody::Body& body : hierarchy.bodies) {
        if (auto failure = check_links(body.link, table)) return failure;
    }
    return std::nullopt;
}

std::optional<std::string> check_plugin_instances(const extension::Extension& extension) {
    for (const auto& [key, plugin] : extension.plugins) {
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

template <class TendonSet>
std::optional<std::string> check_tendons(const TendonSet& tendon_set) {
    if constexpr (requires { tendon_set.tendons; }) {
        return check_indexed(tendon_set.tendons, "tendon");
    } else {
        return std::nullopt;
    }
}

constexpr std::array<std::string_view, 6> kSensorLabels{"subtree", "frame", "joint", "touch", "contact", "lidar"};
constexpr std::array<std::string_view, 3> kEqualityLabels{"connect", "weld", "joint"};

}  // namespace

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

std::optional<std::string> World::check_names() const {
    if (auto failure = check_indexed(actuators, "actuator")) return failure;
    if (auto failure = check_grouped(sensors, kSensorLabels, "sensor", "sensor")) return failure;
    if (auto failure = check_grouped(equality_constraint_set, kEqualityLabels, "equality constraint", "constraint")) {
        return failure;
    }
    if (auto failure = check_plugin_instances(extension)) return failure;
    if (auto failure = check_tendons(tendon_set)) return failure;
    if (auto failure = check_indexed(keyframes, "keyframe")) return failure;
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
    LocationTable links;
    for (const multibody::Body& body : hierarchy.bodies) {
        if (auto failure = check_link_names_recursive(body.link, links)) return failure;
    }
    if (auto failure = check_camera_names()) return failure;
    if (auto failure = check_light_names()) return failure;
    return check_gaussian_splat_names();
}

std::optional<std::string> World::check_camera_names() const {
    return check_world_then_links(hierarchy, hierarchy.cameras, "camera", check_camera_names_recursive);
}

std::optional<std::string> World::check_light_names() const {
    return check_world_then_links(hierarchy, hierarchy.lights, "light", check_light_names_recursive);
}

std::optional<std::string> World::check_gaussian_splat_names() const {
    return check_world_then_links(hierarchy, hierarchy.gaussian_splats, "Gaussian splat",
                                  check_gaussian_splat_names_recursive);
}

}  // namespace tarquen_scene_descriptor
