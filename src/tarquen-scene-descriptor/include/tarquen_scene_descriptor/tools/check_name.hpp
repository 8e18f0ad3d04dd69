#pragma once

// Walks of one link and its descendants that check names of one kind of
// item against a table shared by the caller; `World::check_names` runs them.

#include "tarquen_scene_descriptor/multibody/link.hpp"

#include <optional>
#include <string>
#include <unordered_map>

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

}  // namespace tarquen_scene_descriptor::tools::check_name
