#pragma once

// Scene loaders: a file path, a buffer with an optional source path, or a
// built `World` turned into a `World` or a compiled `Model`. Every reading
// runs to completion on the calling thread; every failure is a `LoadError`.

#include <common_compiler/file_source.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <variant>

namespace rararerud::loader {

enum class SceneFormat : std::uint8_t { Mjcf = 0, Urdf = 1, Usd = 2, Tsd = 3, TsdMsgpack = 4 };

/// The format of a file extension (without its dot), compared exactly; none
/// for any other text.
std::optional<SceneFormat> format_of_extension(std::string_view extension);

/// The reading of one buffer. `format` holds the path whose extension named
/// no format when the caller met one.
struct AsyncTsdLoaderFromBuf {
    std::optional<std::filesystem::path> path;
    std::variant<SceneFormat, std::filesystem::path> format;
    std::span<const std::uint8_t> buf;
    const common_compiler::AsyncLoad2Buf& source;

    tarquen_scene_descriptor::World try_load() &&;
};

/// The reading of one file: its extension chooses the format before it is read.
struct AsyncTsdLoaderFromFile {
    std::filesystem::path path;
    const common_compiler::AsyncLoad2Buf& source;

    tarquen_scene_descriptor::World try_load() &&;
};

/// `path`, or `InvalidPath` with an empty path and "loading {kind} from a
/// buffer requires a source path".
std::filesystem::path required_source_path(const std::optional<std::filesystem::path>& path, std::string_view kind);
/// `required_source_path`, then the path must name a regular file of the
/// local file system.
std::filesystem::path required_filesystem_file(const std::optional<std::filesystem::path>& path, std::string_view kind);

struct TsdLoaderFromBuf {
    std::optional<std::filesystem::path> path;
    std::span<const std::uint8_t> buf;
    SceneFormat format;
    tarquen_scene_descriptor::World try_load() &&;
};

struct TsdLoaderFromFile {
    std::filesystem::path path;
    tarquen_scene_descriptor::World try_load() &&;
};

struct TsdLoaderFromMsgpack {
    std::optional<std::filesystem::path> path;
    std::span<const std::uint8_t> buf;
    tarquen_scene_descriptor::World try_load() &&;
};

/// Compiles with the file-system asset loader rooted at the parent of the
/// world's source path.
struct SceneLoaderFromTsd {
    tarquen_scene_descriptor::World world;
    rararerud_core::model::Model try_load() &&;
};

struct SceneLoaderFromBuf {
    std::optional<std::filesystem::path> path;
    std::span<const std::uint8_t> buf;
    SceneFormat format;
    rararerud_core::model::Model try_load() &&;
};

struct SceneLoaderFromFile {
    std::filesystem::path path;
    rararerud_core::model::Model try_load() &&;
};

/// An MJCF document compiled into a model (`SceneLoaderFromBuf`, format
/// `Mjcf`); `path`, when given, is where its includes and assets are
/// found, and without it an include is refused.
rararerud_core::model::Model load_mjcf_str(std::string_view xml,
                                           std::optional<std::filesystem::path> path = std::nullopt);

}  // namespace rararerud::loader
