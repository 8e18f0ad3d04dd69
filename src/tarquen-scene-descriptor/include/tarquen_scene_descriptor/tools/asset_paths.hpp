#pragma once

// Keeping the relative file paths of one scene's assets pointing at the
// same files once the scene is placed into a scene that lives elsewhere.
// Paths are rewritten as text; no file is opened or created.

#include "tarquen_scene_descriptor/tools/held.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/path.hpp"

#include <filesystem>
#include <optional>
#include <type_traits>

namespace tarquen_scene_descriptor::tools::asset_paths {

/// The directory that the asset paths of a scene read from
/// `other_source` become relative to when it is placed into a scene read
/// from `target_source` (none: the other scene's own directory). Throws
/// `WorldToolError` "Path has no parent: {}" for a source path without a
/// directory, or with the text of a failure to make a path absolute.
std::filesystem::path rebase_directory(const std::filesystem::path& other_source,
                                       const std::optional<std::filesystem::path>& target_source);

/// `base` joined with `path`, normalised; an absolute `path` stays itself,
/// normalised.
std::filesystem::path rebase(const std::filesystem::path& base, const std::filesystem::path& path);

/// Rebases every file path held anywhere in `value` (its described records,
/// optionals, lists, maps and variants).
template <class T>
void rebase_all(T& value, const std::filesystem::path& base) {
    if constexpr (std::is_same_v<T, std::filesystem::path>) {
        value = rebase(base, value);
    } else if constexpr (vorrik_utils::fields::Described<T>) {
        vorrik_utils::fields::visit_fields(value, [&](auto, auto& member) { rebase_all(member, base); });
    } else if constexpr (held::Holder<T>) {
        held::for_each_held(value, [&](auto& item) { rebase_all(item, base); });
    }
}

}  // namespace tarquen_scene_descriptor::tools::asset_paths
