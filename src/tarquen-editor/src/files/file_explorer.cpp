/*
 * Reads directories into a tree one level at a time. FileTree::expand() lists a folder's direct
 * entries, filtered and sorted, and leaves each subfolder closed until it is expanded itself.
 * FileExplorer holds the root of that tree and replaces it when the directory changes or a refresh
 * is asked for.
 */
#include <tarquen_editor/files/file_explorer.hpp>

#include <vorrik_utils/path.hpp>

#include <algorithm>
#include <utility>

namespace tarquen_editor::files {

namespace fs = std::filesystem;

std::string entry_name(const fs::path& path) {
    const fs::path name = path.filename();
    // A path such as "/" has no filename, so the full path is shown instead of a blank name.
    return vorrik_utils::path::display(name.empty() ? path : name);
}

namespace {

bool existing_directory(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool listed(const fs::directory_entry& entry, const ExtensionFilters& filters) {
    // Folders pass whatever the filters are, so matching files deeper down stay reachable.
    if (filters.empty() || existing_directory(entry.path())) return true;
    const std::string extension = entry.path().extension().string();
    // "a.png" has the extension ".png" and is looked up as "png"; "a" and "a." have nothing after
    // a dot and are left out.
    if (extension.size() < 2) return false;
    return filters.contains(vorrik_utils::path::display(extension.substr(1)));
}

}  // namespace

std::error_code FileTree::expand(const ExtensionFilters& filters) {
    // Does nothing for a file or an open folder; reset `children` first to read the disk again.
    if (children || !existing_directory(path)) return {};
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error) return error;
    std::vector<FileTree> kept;
    // A failure partway through ends the listing with the entries read so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (entry_name(entry.path()).starts_with('.')) continue;
        if (!listed(entry, filters)) continue;
        std::error_code absolute_error;
        fs::path absolute = fs::absolute(entry.path(), absolute_error);
        if (absolute_error) continue;
        kept.push_back(FileTree{std::move(absolute), std::nullopt});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const FileTree& a, const FileTree& b) {
        const bool a_file = !existing_directory(a.path);
        const bool b_file = !existing_directory(b.path);
        // Folders sort before files: if the kinds differ, `a` goes first exactly when `b` is the
        // file.
        if (a_file != b_file) return b_file;
        return a.path.filename().native() < b.path.filename().native();
    });
    children = std::move(kept);
    return {};
}

FileTree FileTree::create(fs::path path, const ExtensionFilters& filters, std::error_code& error) {
    FileTree node{std::move(path), std::nullopt};
    error = node.expand(filters);
    return node;
}

std::error_code FileExplorer::refresh() {
    std::error_code error;
    FileTree fresh = FileTree::create(directory, extension_filters, error);
    // The old tree stays, and the refresh stays pending, if the directory cannot be opened.
    if (error) return error;
    tree = std::move(fresh);
    refresh_pending = false;
    return {};
}

std::error_code FileExplorer::set_directory(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return error;
    // Stored before the refresh, which lists whatever `directory` holds.
    directory = std::move(absolute);
    return refresh();
}

}  // namespace tarquen_editor::files
