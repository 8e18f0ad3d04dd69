/*
 * Picks a reader by scene format and turns bytes into a World. The file loader derives the format
 * from the extension, fetches the bytes through its source and then hands both to the buffer
 * loader, so the two share one dispatch. MJCF and URDF accept a buffer without a path, while TSD,
 * TSDB and USD need one and fail with an invalid path error otherwise.
 */
#include "rararerud/loader.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/error_in_file.hpp>
#include <mjcf2tsd/compile.hpp>
#include <tsd_loader/reader.hpp>
#include <urdf2tsd/load.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

namespace rararerud::loader {

namespace {

using common_compiler::LoadError;
using tarquen_scene_descriptor::World;

// Matching is exact and case-sensitive: "urdf" and "URDF" are both listed, but "XML" is not found.
// The size in the type must follow the number of rows.
constexpr std::array<std::pair<std::string_view, SceneFormat>, 7> kExtensions{{
    {"xml", SceneFormat::Mjcf},
    {"usd", SceneFormat::Usd},
    {"urdf", SceneFormat::Urdf},
    {"URDF", SceneFormat::Urdf},
    {"usda", SceneFormat::Usd},
    {"usdc", SceneFormat::Usd},
    {"json", SceneFormat::Tsd},
}};

std::string_view as_text(std::span<const std::uint8_t> buf) {
    // The view shares the buffer's memory, so the buffer must outlive its use.
    return {reinterpret_cast<const char*>(buf.data()), buf.size()};
}

World read_tsd(const AsyncTsdLoaderFromBuf& reading, std::string_view kind, bool msgpack) {
    // The path is demanded before any decoding, since from_raw_async takes it for both encodings;
    // kind only words the error.
    const std::filesystem::path path = required_source_path(reading.path, kind);
    const std::string shown = vorrik_utils::path::display(path);
    if (msgpack) {
        vorrik_log::info("tsd_loader", "Loading TSD from msgpack buffer: {}", shown);
    } else {
        vorrik_log::info("tsd_loader", "Loading TSD from buffer: {}", shown);
    }
    auto tsdx = msgpack ? tsd_loader::reader::deserialize_tsdx_msgpack(as_text(reading.buf))
                        : tsd_loader::reader::deserialize_tsdx(as_text(reading.buf), path);
    return tsd_loader::reader::from_raw_async(std::move(tsdx), path, reading.source);
}

}  // namespace

std::optional<SceneFormat> format_of_extension(std::string_view extension) {
    if (extension == "tsdb") return SceneFormat::TsdMsgpack;
    for (const auto& [text, format] : kExtensions) {
        if (text == extension) return format;
    }
    return std::nullopt;
}

std::filesystem::path required_source_path(const std::optional<std::filesystem::path>& path, std::string_view kind) {
    if (path) return *path;
    throw LoadError::invalid_path({}, fmt::format("loading {} from a buffer requires a source path", kind));
}

std::filesystem::path required_filesystem_file(const std::optional<std::filesystem::path>& path, std::string_view kind) {
    // Two checks in order: first that a path was given at all, then that it passes the reader's
    // test for a file.
    std::filesystem::path checked = required_source_path(path, kind);
    tsd_loader::reader::check_filesystem_file(checked, kind);
    return checked;
}

World AsyncTsdLoaderFromBuf::try_load() && {
    // The format is either a known SceneFormat or the path whose extension was not recognised. The
    // second case must be dealt with first, because std::get below would throw on it.
    if (const auto* unknown = std::get_if<std::filesystem::path>(&format)) throw LoadError::invalid_extension(*unknown);
    const auto read = [&]() -> World {
        switch (std::get<SceneFormat>(format)) {
            case SceneFormat::Mjcf:
                return mjcf2tsd::compile_from_buf(as_text(buf), path, source);
            case SceneFormat::Urdf:
                return urdf2tsd::compile_from_buf_async(as_text(buf), path, source);
            case SceneFormat::Usd:
                // The converter opens the stage by its path; the buffer is not read.
                return tsd_loader::reader::compile_usd(required_filesystem_file(path, "USD"));
            case SceneFormat::Tsd:
                return read_tsd(*this, "TSD", false);
            case SceneFormat::TsdMsgpack:
                return read_tsd(*this, "TSDB", true);
        }
        // Reached only if the enum holds a value outside the cases above; each case returns by
        // itself.
        throw LoadError::invalid_extension(path.value_or(std::filesystem::path{}));
    };
    // The read is wrapped with the file's name when there is one; a buffer without a path is read
    // bare.
    return path ? common_compiler::naming_file(*path, read) : read();
}

World AsyncTsdLoaderFromFile::try_load() && {
    // extension() keeps its dot, so "arm.urdf" gives ".urdf" and then "urdf". The has_extension
    // test matters: substr(1) on an empty string throws.
    const std::string extension = path.has_extension() ? path.extension().string().substr(1) : std::string{};
    const std::optional<SceneFormat> format = format_of_extension(extension);
    // An unknown extension is refused before any bytes are fetched.
    if (!format) throw LoadError::invalid_extension(path);
    common_compiler::Bytes bytes;
    try {
        bytes = source.try_load_async(path).get();
    } catch (const vorrik_utils::path::PathError& failure) {
        // Path errors are turned into LoadError so that callers meet a single error type for them;
        // other exceptions pass through.
        throw LoadError(LoadError::IoError{failure});
    }
    // bytes is a local that the buffer loader reads during this call, so it has to live until
    // try_load returns.
    return AsyncTsdLoaderFromBuf{path, *format, bytes, source}.try_load();
}

}  // namespace rararerud::loader
