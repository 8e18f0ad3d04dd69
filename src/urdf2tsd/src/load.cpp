/*
 * Takes URDF text to a finished world: parse, compile, then resolve the asset paths the compile
 * step left in the catalog. The parsed robot is kept until the end because a path error is traced
 * back through it to the element at fault. Failures leave as `LoadError`, with the source file
 * named where it is known.
 */
#include "urdf2tsd/load.hpp"

#include "asset_user.hpp"

#include "urdf2tsd/compile.hpp"
#include "urdf2tsd/package_uri.hpp"
#include "urdf2tsd/parse.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace urdf2tsd {

common_compiler::LoadError parse_error(std::string message, const std::optional<std::filesystem::path>& source_path) {
    if (!source_path) return common_compiler::LoadError::parse(std::move(message));
    return common_compiler::LoadError::parse(
        fmt::format("Failed to parse URDF `{}`: {}", vorrik_utils::path::display(*source_path), message));
}

namespace {

/// A refused asset path with the element that names it and the URDF file
/// added to its reason.
common_compiler::LoadError naming_element(const common_compiler::LoadError& failure, const urdf::Robot& robot,
                                          const std::optional<std::filesystem::path>& source_path) {
    const auto* invalid = std::get_if<common_compiler::LoadError::InvalidPath>(&failure.value());
    if (!invalid) return failure;
    // The lookup needs the path exactly as the URDF spells it; otherwise only the file is added.
    // With both known, the reason ends like (<mesh> of the <visual> of link `arm` in
    // `robot.urdf`).
    const std::optional<std::string> element = element_naming(robot, invalid->path.native());
    std::string where = element.value_or("");
    if (source_path) where += fmt::format("{}in `{}`", element ? " " : "", vorrik_utils::path::display(*source_path));
    if (where.empty()) return failure;
    return package_uri::invalid_path(invalid->path, fmt::format("{} ({})", invalid->reason, where));
}

}  // namespace

tarquen_scene_descriptor::World compile_from_buf_async(std::string_view bytes,
                                                       const std::optional<std::filesystem::path>& source_path,
                                                       const common_compiler::AsyncLoad2Buf& source) {
    urdf::Robot robot;
    try {
        robot = parse_urdf(bytes);
    } catch (const UrdfParseError& failure) {
        throw parse_error(failure.what(), source_path);
    }
    CompiledRobot compiled = compile_robot(robot, source_path);
    package_uri::PackageRoots roots;
    std::optional<package_uri::UrdfDirectory> directory;
    // Without a source path, `roots` stays empty and `directory` unset, so resolution has no
    // location to start from.
    if (source_path) {
        const std::filesystem::path normalized = package_uri::normalize_source_path(*source_path);
        // A bare root such as `/` names no file and is refused.
        if (!normalized.has_relative_path()) {
            throw package_uri::invalid_path(*source_path, "source path has no containing directory");
        }
        roots = package_uri::discover_package_roots(source, normalized.parent_path());
        directory.emplace(package_uri::UrdfDirectory{source, normalized.parent_path()});
    }
    try {
        package_uri::resolve_asset_paths(compiled.world.assets, roots, directory);
    } catch (const common_compiler::LoadError& failure) {
        throw naming_element(failure, robot, source_path);
    }
    // Logged only once resolution has succeeded; a failed load reports just its error.
    for (const std::string& warning : compiled.warnings) vorrik_log::warn("urdf2tsd", "{}", warning);
    return std::move(compiled.world);
}

}  // namespace urdf2tsd
