/*
 * Reads scene files and flattens a top file with its includes into one validated world.
 * from_raw_async makes the top record's paths absolute and passes its includes to
 * load_recursive_async, which reads each file by its extension, composes its placement, merges it
 * into the shared target and then descends into that file's own includes. One cycle checker and
 * one AssetOrigins serve the whole load, so cycles and asset clashes are judged across the tree
 * and not per file. Path, read, cycle and USD conversion failures are turned into LoadError.
 */
#include "tsd_loader/reader.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/error_in_file.hpp>
#include <mjcf2tsd/compile.hpp>
#include <tarquen_scene_descriptor/io/read.hpp>
#include <tarquen_scene_descriptor/tools/asset_paths.hpp>
#include <tarquen_scene_descriptor/tools/record_count.hpp>
#include <urdf2tsd/load.hpp>
#include <usd2tsd/convert.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <optional>
#include <system_error>

namespace tsd_loader::reader {
namespace {

namespace fs = std::filesystem;
namespace io = tarquen_scene_descriptor::io;
using common_compiler::LoadError;
using vorrik_utils::path::display;

enum class IncludeFormat { Mjcf, Urdf, Usd, TsdJson, TsdMsgpack };

std::optional<IncludeFormat> include_format(const fs::path& path) {
    const std::string extension = path.extension().native();
    if (extension.empty() || !vorrik_utils::is_utf8(extension)) return std::nullopt;
    // The extension keeps its dot, so "robot.urdf" gives ".urdf" and then "urdf". The comparison
    // is case-sensitive: "URDF" is accepted, "XML" is not.
    const std::string_view name = std::string_view(extension).substr(1);
    if (name == "xml") return IncludeFormat::Mjcf;
    if (name == "urdf" || name == "URDF") return IncludeFormat::Urdf;
    if (name == "usd" || name == "usda" || name == "usdc") return IncludeFormat::Usd;
    if (name == "json") return IncludeFormat::TsdJson;
    if (name == "tsdb") return IncludeFormat::TsdMsgpack;
    return std::nullopt;
}

TsdX scene_file(std::string_view bytes, io::Format format) {
    try {
        return io::read_scene_file(bytes, format);
    } catch (const io::ReadError& failure) {
        throw LoadError::parse(failure.what());
    }
}

// Only the world is filled in, so MJCF, URDF and USD files hand no includes on to
// load_recursive_async.
TsdX wrapped(World world) {
    TsdX out;
    out.tsd = std::move(world);
    return out;
}

// Taken by value because to_absolute rewrites its argument in place.
fs::path made_absolute(fs::path path) {
    try {
        vorrik_utils::path::to_absolute(path);
    } catch (const vorrik_utils::path::PathError& failure) {
        throw LoadError(LoadError::IoError{failure});
    }
    return path;
}

// The caller keeps the returned guard while the file's own includes load, so that one of them
// leading back to this path is found.
common_compiler::IncludeGuard enter(common_compiler::CycleIncludeChecker& checker, const fs::path& path) {
    try {
        return checker.enter(path);
    } catch (const common_compiler::CycleIncludeErr& cycle) {
        throw LoadError(LoadError::CycleInclude{cycle});
    }
}

void validate(const World& world) {
    if (auto failure = world.validate()) throw LoadError::parse(fmt::format("Scene validation failed: {}", *failure));
}

}  // namespace

void check_filesystem_file(const fs::path& path, std::string_view kind) {
    std::error_code error;
    // The overload with an error code does not throw for a failed lookup, so the failure can be
    // reported as LoadError together with the path.
    const fs::file_status status = fs::status(path, error);
    if (error) {
        throw LoadError::invalid_path(path, fmt::format("failed to access filesystem-backed {} source: {}", kind, error.message()));
    }
    if (!fs::is_regular_file(status)) {
        throw LoadError::invalid_path(path, fmt::format("filesystem-backed {} source is not a file", kind));
    }
}

World compile_usd(const fs::path& path) {
    usd2tsd::convert::CompiledUsd compiled;
    try {
        compiled = usd2tsd::convert::compile_file(path);
    } catch (const vorrik_utils::Error& failure) {
        throw LoadError::compile(fmt::format("failed to compile USD `{}`: {}", display(path), failure.what()));
    } catch (const fs::filesystem_error& failure) {
        throw LoadError::compile(fmt::format("failed to compile USD `{}`: {}", display(path), failure.what()));
    }
    usd2tsd::emit_composition_diagnostics(display(path), compiled.composition_diagnostics);
    return std::move(compiled.world);
}

TsdX deserialize_tsdx(std::string_view bytes, const fs::path& path) {
    // The kind is the inner extension: "scene.tsdx.json" has the stem "scene.tsdx" and so the kind
    // "tsdx". Without an inner extension the whole stem counts, so "tsdx.json" is also of kind
    // "tsdx", while "scene.json" has the kind "scene". A path ending in a slash has no file name
    // and is refused.
    const fs::path stem = path.filename().empty() ? fs::path() : path.stem();
    if (stem.empty()) throw LoadError::invalid_path(path, "path has no file stem");
    const fs::path kind_extension = stem.extension();
    const std::string kind = display(kind_extension.empty() ? stem : fs::path(kind_extension.native().substr(1)));
    if (kind != "tsdx") return scene_file(bytes, io::Format::Json);
    try {
        return io::read_json<TsdX>(bytes);
    } catch (const io::ReadError& failure) {
        throw LoadError::parse(failure.what());
    }
}

TsdX deserialize_tsdx_msgpack(std::string_view bytes) { return scene_file(bytes, io::Format::MessagePack); }

void add_absolute_base_to_tsdx(TsdX& tsdx, const fs::path& base) {
    const fs::path absolute_base = made_absolute(base);
    // This has to happen while the record's own directory is still known; once its assets are
    // merged, nothing tells which file a relative path counted from.
    for (fs::path* path : tsdx.tsd.assets.iter_path_mut()) {
        *path = tarquen_scene_descriptor::tools::asset_paths::rebase(absolute_base, *path);
    }
    for (include::Include& item : tsdx.includes) {
        item.path = tarquen_scene_descriptor::tools::asset_paths::rebase(absolute_base, item.path);
    }
}

TsdX load_into_tsdx_async(const fs::path& path, const common_compiler::AsyncLoad2Buf& source,
                          common_compiler::CycleIncludeChecker& checker) {
    common_compiler::Bytes bytes;
    try {
        // get waits for the bytes, so includes are read one after another.
        bytes = source.try_load_async(path).get();
    } catch (const vorrik_utils::path::PathError& failure) {
        throw LoadError(LoadError::IoError{failure});
    }
    // A view into bytes, which outlives the reader calls below because the lambda runs before this
    // function returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto format = include_format(path);
    // Checked after the load, so a file that cannot be read reports that first, even when its
    // extension is unknown.
    if (!format) throw LoadError::invalid_extension(path);
    return common_compiler::naming_file(path, [&]() -> TsdX {
        switch (*format) {
            case IncludeFormat::Mjcf:
                // The MJCF reader enters the file and its own includes on the
                // same checker, so a cycle through both formats is caught.
                return wrapped(mjcf2tsd::compile_from_buf(text, path, source, &checker));
            case IncludeFormat::Usd:
                // The converter reads the stage from disk itself.
                check_filesystem_file(path, "USD");
                return wrapped(compile_usd(path));
            case IncludeFormat::Urdf:
                return wrapped(urdf2tsd::compile_from_buf_async(text, path, source));
            case IncludeFormat::TsdJson:
                return deserialize_tsdx(text, path);
            case IncludeFormat::TsdMsgpack:
                return deserialize_tsdx_msgpack(text);
        }
        // Each format returns above; this covers a value outside the enumeration.
        throw LoadError::invalid_extension(path);
    });
}

void load_recursive_async(const include::Include& parent, std::vector<include::Include> includes,
                          const common_compiler::AsyncLoad2Buf& source, World& target,
                          common_compiler::CycleIncludeChecker& checker, merge::AssetOrigins& origins) {
    for (include::Include& item : includes) {
        std::optional<common_compiler::IncludeGuard> guard;
        // An ".xml" file is entered by the MJCF reader itself, and a second entry here would look
        // like a cycle. For other files the guard lives to the end of the iteration and so covers
        // the nested load below.
        if (item.path.extension() != ".xml") guard.emplace(enter(checker, item.path));
        TsdX read = load_into_tsdx_async(item.path, source, checker);
        // Counted before the world and the include entry are moved away.
        checker.add_records(tarquen_scene_descriptor::tools::record_count(read.tsd), item.path);
        // The scene's own name serves when the include entry gives none. It is copied because
        // append takes only a view.
        const std::string fallback = read.tsd.name;
        const include::Include child = include::append(parent, std::move(item), fallback);
        // Runs before both the merge and the recursion, since the first takes the asset paths and
        // the second opens the include paths. The child's path is already absolute, made so when
        // its parent's record was rebased.
        add_absolute_base_to_tsdx(read, child.path.parent_path());
        merge::merge_tsd(std::move(read.tsd), target, child, origins);
        // The composed child becomes the parent, so poses, names and switches accumulate with
        // depth. Its world is merged already, which means option blocks of nested includes are
        // applied after its own.
        load_recursive_async(child, std::move(read.includes), source, target, checker, origins);
    }
}

World from_raw_async(TsdX tsdx, const fs::path& path, const common_compiler::AsyncLoad2Buf& source) {
    // The absolute form goes on the checker, so that a file including
    // itself by its absolute path is caught before it is merged.
    const fs::path top = vorrik_utils::path::normalize_path(made_absolute(path));
    // After normalising, only a bare root such as "/" has no relative part, and it cannot name a
    // scene file.
    if (!top.has_relative_path()) throw LoadError::invalid_path(path, "path has no parent directory");
    common_compiler::CycleIncludeChecker checker;
    // Held until the function returns, so an include at any depth that leads back to the top file
    // is caught.
    const auto guard = enter(checker, top);
    checker.add_records(tarquen_scene_descriptor::tools::record_count(tsdx.tsd), top);
    add_absolute_base_to_tsdx(tsdx, top.parent_path());
    merge::AssetOrigins origins;
    // Recorded first, and before the world is moved out, so that the top file is named for its own
    // assets. It is noted under the path as the caller gave it.
    origins.record(tsdx.tsd.assets, path);
    World world = std::move(tsdx.tsd);
    // The root entry's path is not used for resolving; the include paths were made absolute above.
    load_recursive_async(include::root(path), std::move(tsdx.includes), source, world, checker, origins);
    // Runs once on the merged result; included worlds are not validated one by one here.
    validate(world);
    vorrik_log::info("tsd_loader::reader", "TSD loaded successfully: {}", display(path));
    // Set after all merges, so that no included world can replace it.
    world.source_path = path;
    return world;
}

}  // namespace tsd_loader::reader
