#pragma once

// Include entries composed down a chain of nested scene files into one
// pose, one name and one set of switches.

#include <tarquen_scene_descriptor/tsdx.hpp>

#include <filesystem>
#include <string_view>

namespace tsd_loader::include {

using Include = tarquen_scene_descriptor::Include;

/// The top file: no name, identity pose, every switch on.
Include root(const std::filesystem::path& path);

/// The child placed by the parent: name "{parent}/{child or fallback}",
/// pose composed (parent on the left), switches combined by AND. The
/// child's quaternion is normalised first; throws `LoadError` (`Parse`)
/// naming the include when its norm is zero or not finite.
Include append(const Include& parent, Include child, std::string_view fallback_name);

}  // namespace tsd_loader::include
