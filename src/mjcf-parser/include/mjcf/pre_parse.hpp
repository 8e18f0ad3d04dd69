#pragma once

// The pass in front of the typed reading: include elements replaced by their
// files' content, and every start tag given `__info` "at line: N in: path"
// as its first attribute.

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf::pre_parse {

/// The expanded document. `guard` comes from an enclosing load, or is made
/// for this expansion when null. Throws `ParseError`.
std::string extend_include_and_info(std::string_view bytes, const std::optional<std::filesystem::path>& source_path,
                                    const common_compiler::AsyncLoad2Buf& source,
                                    common_compiler::CycleIncludeChecker* guard = nullptr);

/// The file a source location names: the text after the first " in: ",
/// trimmed of white space; none without one.
std::optional<std::filesystem::path> get_mjcf_file_path(std::string_view location);

}  // namespace mjcf::pre_parse
