#pragma once

// Walks of one link and its descendants that check names of one kind of
// item against a table shared by the caller; `World::check_names` runs them.

#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "vorrik_utils/fields.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarquen_scene_descriptor::tools::check_name {

/// Name to the label of its first occurrence: the owning link's name,
/// "<unnamed>", "world", or "root" for links.
using LocationTable = std::unordered_map<std::string, std::string>;

/// Each returns empty, or the duplicate message of the first name found in
/// the table; names not yet there enter it.
std::optional<std::string> check_link_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_joint_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_geom_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_site_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_light_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_camera_names_recursive(const multibody::Link& link, LocationTable& table);
std::optional<std::string> check_gaussian_splat_names_recursive(const multibody::Link& link, LocationTable& table);

namespace fields = vorrik_utils::fields;

/// The name an item takes part with: a present optional name or a required
/// one.
template <class T>
const std::string* present_name(const T& item) {
    if constexpr (requires { item.name.has_value(); }) {
        return item.name ? &*item.name : nullptr;
    } else {
        return &item.name;
    }
}

/// Items of one list, by index: "Duplicate {kind} name found: `{}`, at
/// indices {} and {}".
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

/// Sets whose lists share one name space (sensors, equality constraints):
/// the lists are the set's fields, in order, labelled by `labels`; "Duplicate
/// {group} name found: `{}`, in {} {member} at index {} and {} {member} at
/// index {}".
template <fields::Described Set, std::size_t N>
std::optional<std::string> check_grouped(const Set& set, const std::array<std::string_view, N>& labels,
                                         std::string_view group, std::string_view member) {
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
}

}  // namespace tarquen_scene_descriptor::tools::check_name
