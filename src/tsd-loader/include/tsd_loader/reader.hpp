#pragma once

// tsd scene files: their two encodings read into a `TsdX`, and a top file
// loaded with every include, recursively, into one validated world.

#include "tsd_loader/include.hpp"
#include "tsd_loader/merge.hpp"

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>
#include <tarquen_scene_descriptor/tsdx.hpp>

#include <filesystem>
#include <string_view>
#include <vector>

namespace tsd_loader::reader {

using tarquen_scene_descriptor::TsdX;
using tarquen_scene_descriptor::World;

/// JSON bytes; the file-name kind "tsdx" asks for a `TsdX`, any other kind
/// takes a bare `World` too, but only when the value is not shaped like a
/// `TsdX`, so that no wrapper is read as an empty world. Throws `LoadError`
/// (`Parse`, or `InvalidPath` "path has no file stem").
TsdX deserialize_tsdx(std::string_view bytes, const std::filesystem::path& path);

/// `InvalidPath` ("failed to access filesystem-backed {kind} source: {}",
/// "filesystem-backed {kind} source is not a file") unless `path` names a
/// regular file of the local file system, links followed.
void check_filesystem_file(const std::filesystem::path& path, std::string_view kind);

/// The USD stage at `path` (a file the converter reads itself) converted,
/// its composition diagnostics logged. Throws `LoadError` (`Compile`,
/// "failed to compile USD `{}`: {}").
World compile_usd(const std::filesystem::path& path);

/// MessagePack bytes, by the same rule without a kind. Throws `LoadError`.
TsdX deserialize_tsdx_msgpack(std::string_view bytes);

/// The top file's record loaded with its includes through `source`; a
/// relative `path` counts from the working directory. The result's
/// `source_path` is `path` as given. Throws `LoadError`.
World from_raw_async(TsdX tsdx, const std::filesystem::path& path, const common_compiler::AsyncLoad2Buf& source);

/// Loads and merges `includes`, each placed by `parent`, depth first.
void load_recursive_async(const include::Include& parent, std::vector<include::Include> includes,
                          const common_compiler::AsyncLoad2Buf& source, World& target,
                          common_compiler::CycleIncludeChecker& checker, merge::AssetOrigins& origins);

/// One included file read into a `TsdX` by its extension.
TsdX load_into_tsdx_async(const std::filesystem::path& path, const common_compiler::AsyncLoad2Buf& source,
                          common_compiler::CycleIncludeChecker& checker);

/// Every asset path and include path joined to `base` (made absolute
/// against the working directory) and normalised.
void add_absolute_base_to_tsdx(TsdX& tsdx, const std::filesystem::path& base);

}  // namespace tsd_loader::reader
