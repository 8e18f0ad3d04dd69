/*
 * Replaces the file names written in the model's assets by paths that were found to exist,
 * expressed relative to the model directory where possible. resolve_asset_paths chooses the
 * configured directory for each kind of asset; resolve_file_path tries that directory first and
 * then the directory of the file that declared the asset, which it recovers from the element's
 * location text. When a mesh is missing, the error is extended with a geom that uses it.
 */
#include "mjcf/post_parse.hpp"

#include "mjcf/error.hpp"
#include "mjcf/pre_parse.hpp"

#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <type_traits>
#include <variant>

namespace mjcf::post_parse {
namespace {

using std::filesystem::path;

// Blocks until the asynchronous answer has arrived.
bool exists(const common_compiler::AsyncLoad2Buf& source, const path& candidate) {
    return source.exists(candidate).get();
}

// The specific directory wins over the general one; with neither set, file names stand on their
// own.
std::optional<path> directory_of(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    if (first) return path(*first);
    if (second) return path(*second);
    return std::nullopt;
}

// Searches depth first in document order and returns the first match. The pointer leads into the
// given tree, so it holds only while that tree is unchanged.
const Geom* geom_using(const std::vector<TreeNode>& nodes, std::string_view mesh) {
    for (const TreeNode& node : nodes) {
        const Geom* found = std::visit(
            [&](const auto& element) -> const Geom* {
                using E = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<E, Geom>) {
                    // A geom without a mesh compares unequal and is passed over.
                    return element.mesh == mesh ? &element : nullptr;
                } else if constexpr (std::is_same_v<E, Body>) {
                    return geom_using(element.child_nodes, mesh);
                } else if constexpr (std::is_same_v<E, Frame>) {
                    return geom_using(element.nodes, mesh);
                } else if constexpr (std::is_same_v<E, Replicate>) {
                    return geom_using(element.child_nodes, mesh);
                } else {
                    return nullptr;
                }
            },
            static_cast<const TreeNodeKinds&>(node));
        if (found) return found;
    }
    return nullptr;
}

/// A mesh file that is missing, with the first geom that uses the mesh and
/// where it stands.
ParseError naming_geom(const ParseError& failure, const Mujoco& model, const Mesh& mesh) {
    // Only a missing path gains the geom; other failures, such as an I/O error, are returned as
    // they came.
    const auto* invalid = std::get_if<ParseError::InvalidPath>(&failure.value());
    if (!invalid) return failure;
    // A mesh without a name is referred to by the stem of its file.
    const std::string key = mesh.name ? *mesh.name : mesh.file_stem();
    for (const WorldBody& world : model.worldbody) {
        const Geom* geom = geom_using(world.child_nodes, key);
        if (!geom) continue;
        return ParseError(ParseError::InvalidPath{
            invalid->path, fmt::format("{}; mesh `{}` is used by geom `{}` {}", invalid->reason, key,
                                       geom->name.value_or("<unnamed>"), geom->info)});
    }
    return failure;
}

}  // namespace

// With model directory /m, directory \"meshes\" and file \"a.stl\", the first candidate is
// /m/meshes/a.stl and the result is meshes/a.stl. If that is absent and the asset was declared in
// /m/arm/arm.xml, /m/arm/a.stl is tried next.
path resolve_file_path(const std::optional<path>& directory, const common_compiler::AsyncLoad2Buf& source,
                       std::string_view file, std::string_view info, const path& model_dir) {
    // Joining with an absolute file discards the directory before it, so such a name is looked up
    // as written.
    const path primary = directory ? *directory / path(file) : path(file);
    const path under_model = model_dir / primary;
    if (exists(source, under_model)) return vorrik_utils::path::normalize_path(primary);

    auto not_found = [&](std::string reason) {
        return ParseError(ParseError::InvalidPath{under_model, std::move(reason)});
    };
    const std::string missing =
        fmt::format("asset `{}` was not found at the primary path or relative to its include file", file);
    const auto declaring = pre_parse::get_mjcf_file_path(info);
    // A file name alone has the empty directory; the root and the empty
    // path have none.
    if (!declaring || !declaring->has_relative_path()) throw not_found(missing);
    // Source locations name files as text; under a model directory whose
    // name is not UTF-8 they show U+FFFD and name another file.
    if (!vorrik_utils::is_utf8(model_dir.native()) && declaring->native().find("\xEF\xBF\xBD") != std::string::npos)
        throw not_found(missing + ", and the model directory is not valid UTF-8, so its include files cannot be named");
    // The configured directory is left out here: the name is taken relative to the declaring file
    // alone.
    const path fallback = vorrik_utils::path::parent_path(*declaring) / path(file);
    if (!exists(source, fallback)) throw not_found(missing);
    try {
        return vorrik_utils::path::relative_from(fallback, model_dir);
    } catch (const vorrik_utils::path::PathError& error) {
        throw ParseError(ParseError::Io{error});
    }
}

// Meant to run once per model. The results already include the configured directory, so a second
// pass would put a relative directory in front again.
void resolve_asset_paths(Mujoco& model, const path& model_dir, const common_compiler::AsyncLoad2Buf& source) {
    const Compiler settings = model.merged_compiler().value_or(Compiler{});
    const auto mesh_dir = directory_of(settings.mesh_dir, settings.asset_dir);
    const auto texture_dir = directory_of(settings.texture_dir, settings.asset_dir);
    const auto asset_dir = directory_of(settings.asset_dir, std::nullopt);
    auto resolve = [&](const std::optional<path>& directory, std::string_view file, std::string_view info) {
        return resolve_file_path(directory, source, file, info, model_dir);
    };
    for (Asset& section : model.asset) {
        for (Mesh& mesh : section.mesh) {
            if (!mesh.file) continue;
            // Only meshes are caught here, because the geom search goes by mesh name. The stored
            // file is still the written one, as set_file runs only after a successful lookup.
            try {
                mesh.set_file(resolve(mesh_dir, *mesh.file, mesh.info));
            } catch (const ParseError& failure) {
                throw naming_geom(failure, model, mesh);
            }
        }
        for (Texture& texture : section.texture)
            if (texture.file) texture.set_file(resolve(texture_dir, *texture.file, texture.info));
        // Height fields share the mesh directory.
        for (HField& hfield : section.hfield)
            if (hfield.file) hfield.set_file(resolve(mesh_dir, *hfield.file, hfield.info));
        // Gaussian clouds use the general asset directory only, and attached models use no
        // configured directory at all.
        for (GaussianCloud& cloud : section.gsplat) cloud.file = resolve(asset_dir, cloud.file, cloud.info).native();
        for (Model& attached : section.model) attached.set_file(resolve(std::nullopt, attached.file, attached.info));
    }
}

}  // namespace mjcf::post_parse
