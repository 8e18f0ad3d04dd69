#pragma once

// The last component of a file text as written in a model, with "/" as the
// only separator, and what unnamed assets are called after it.

#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

/// The final component: empty components and "." are passed over; none
/// when nothing is left or the last one is "..". "a/b/box.obj" gives
/// "box.obj", "dir/" gives "dir", "/", "." and "a/.." give none.
std::optional<std::string_view> file_name(std::string_view file) noexcept;

/// The final component up to its last "."; a component without one, or
/// whose only "." comes first, is its own stem ("box.obj" gives "box",
/// ".obj" gives ".obj").
std::optional<std::string_view> file_stem(std::string_view file) noexcept;

/// What follows the last "." of the final component ("scan." gives "");
/// none when there is no such ".".
std::optional<std::string_view> file_extension(std::string_view file) noexcept;

/// The stem, or `ParseError::InvalidModel` "invalid file {file}".
std::string stem_or_error(std::string_view file);

/// What an asset that may go by its file is called: its name when set
/// (empty included), else its file's stem, else empty. Throws as
/// `stem_or_error`.
std::string name_or_stem(const std::optional<std::string>& name, const std::optional<std::string>& file);

}  // namespace mjcf
