#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace tarquen_editor::files {

/// File extensions, without the dot, that a tree lists; empty lists every file.
using ExtensionFilters = std::set<std::string>;

/// One entry of a browsed directory, expanded only on demand.
struct FileTree {
    std::filesystem::path path;
    /// Absent: not expanded (always for a file). Present: the listed
    /// entries, directories first, then by the bytes of their names.
    std::optional<std::vector<FileTree>> children;

    /// A node for `path`, already expanded one level; `error` is set and the
    /// node left unexpanded when the directory cannot be listed.
    static FileTree create(std::filesystem::path path, const ExtensionFilters& filters, std::error_code& error);

    /// Lists the directory into `children` unless it is expanded already or
    /// is not a directory. Names starting with "." are hidden.
    std::error_code expand(const ExtensionFilters& filters);
};

/// The editor's browsable directory: its tree, the filters and the file
/// last opened.
struct FileExplorer {
    std::filesystem::path directory = ".";
    FileTree tree{".", std::nullopt};
    std::optional<std::filesystem::path> selected_file;
    ExtensionFilters extension_filters;
    /// The tree must be rebuilt before it is drawn next.
    bool refresh_pending = true;

    /// Applies from the next expansion or refresh on.
    void add_extension_filter(const std::string& extension) { extension_filters.insert(extension); }

    /// Rebuilds the tree one level deep; on failure nothing changes.
    std::error_code refresh();

    /// Makes `path` absolute, stores it and refreshes. When the refresh
    /// fails the new directory stays with the old tree.
    std::error_code set_directory(const std::filesystem::path& path);
};

/// The last component of `path` (the whole path without one) as text,
/// invalid bytes shown as U+FFFD.
std::string entry_name(const std::filesystem::path& path);

}  // namespace tarquen_editor::files
