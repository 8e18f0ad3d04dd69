/*
 * Works out how asset paths must change when one world is merged into another, and rewrites them.
 * rebase_directory finds the base from the two source files, and rebase_all then applies it to the
 * assets in place.
 */
#include "tarquen_scene_descriptor/tools/asset_paths.hpp"

#include "tarquen_scene_descriptor/tools/error.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::tools::asset_paths {
namespace {

namespace fs = std::filesystem;
namespace path = vorrik_utils::path;

/// What `path::parent_path` refuses: the empty path and a root, however
/// written.
bool has_parent(const fs::path& file) {
    const std::string& text = file.native();
    if (text.empty()) return false;
    // A non-empty relative path passes, even a bare file name.
    if (text.front() != '/') return true;
    std::string_view rest = text;
    while (!rest.empty()) {
        // Without a further slash find returns npos, which is cut down to the end of the text.
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, end);
        // One real part is enough: "/a" has a parent, while "/", "//" and "/./" are roots and have
        // none.
        if (!part.empty() && part != ".") return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

fs::path directory_of(const fs::path& file) {
    if (!has_parent(file)) throw WorldToolError(fmt::format("Path has no parent: {}", path::display(file)));
    return path::parent_path(file);
}

}  // namespace

fs::path rebase_directory(const fs::path& other_source, const std::optional<fs::path>& target_source) {
    const fs::path other_directory = directory_of(other_source);
    // With no target file to be relative to, the other world's directory is used as it stands.
    if (!target_source) return other_directory;
    const fs::path target_directory = directory_of(*target_source);
    try {
        return path::relative_from(other_directory, target_directory);
    } catch (const path::PathError& failure) {
        // Rethrown so that callers have one error type to handle for both failures.
        throw WorldToolError(failure.what());
    }
}

// An absolute file replaces the base when joined, so it keeps pointing to the same place.
fs::path rebase(const fs::path& base, const fs::path& file) { return path::normalize_path(base / file); }

void rebase_all(assets::AssetSpecs& assets, const fs::path& base) {
    // Run this once per merge, since a second pass would prepend a relative base again.
    for (fs::path* file : assets.iter_path_mut()) *file = rebase(base, *file);
}

}  // namespace tarquen_scene_descriptor::tools::asset_paths
