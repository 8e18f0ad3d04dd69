#pragma once

// Lexical path arithmetic shared by the loaders. Paths are byte strings with
// "/" as separator; the file system is read only for the current directory.

#include "vorrik_utils/error.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace vorrik_utils::path {

/// A failed path operation: what failed (`desc`), on which path, and the
/// underlying I/O error `e`. what() is "{desc}: {path}: {e}".
class PathError : public Error {
public:
    /// `e` from the operating system; shown as "<message> (os error <code>)".
    PathError(std::filesystem::path path, std::error_code e, std::string desc);
    /// `e` with its own display text.
    PathError(std::filesystem::path path, std::error_code e, std::string e_display, std::string desc);

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::error_code& e() const noexcept { return e_; }
    const std::string& e_display() const noexcept { return e_display_; }
    const std::string& desc() const noexcept { return desc_; }

private:
    std::filesystem::path path_;
    std::error_code e_;
    std::string e_display_;
    std::string desc_;
};

/// An operating-system error as "<message> (os error <code>)".
std::string os_error_text(const std::error_code& e);

/// The path as text, byte sequences that are not UTF-8 each shown as U+FFFD.
std::string display(const std::filesystem::path& path);

/// Drops "." and repeated separators and lets ".." cancel the preceding
/// name; ".." above a relative start is kept, ".." at the root vanishes.
std::filesystem::path normalize_path(const std::filesystem::path& path);

/// The path leading from `base` to `path` (both expected absolute); "." when
/// they are equal, `path` normalised when they share nothing.
std::filesystem::path diff_absolute_paths(const std::filesystem::path& path, const std::filesystem::path& base);

/// `path` expressed relative to `base` where that can be formed lexically;
/// otherwise `path` unchanged (absolute path, relative base) or made
/// absolute. Throws `PathError` when the current directory cannot be read.
std::filesystem::path relative_from(const std::filesystem::path& path, const std::filesystem::path& base);

/// Makes `buffer` absolute against the current directory without resolving
/// links: "." and repeated separators go, ".." and a trailing separator stay.
/// Throws `PathError` (buffer unchanged) for an empty buffer or when the
/// current directory cannot be read.
void to_absolute(std::filesystem::path& buffer);

/// `path` without its last component; the parent of a single name is the
/// empty path. Panics "Path has no parent: {}" for the empty path and the root.
std::filesystem::path parent_path(const std::filesystem::path& path);

}  // namespace vorrik_utils::path
