/*
 * Loads the meshes of a scene in two passes: one reads the distinct files into a buffer map, the
 * other decodes them and lists one source per mesh. Sources refer to decoded contents by key, so
 * meshes that share a file share its decoded data. Callers that already hold the bytes enter at
 * the second pass.
 */
#include "rararerud/asset/meshes.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/mesh/reader.hpp>
#include <rararerud_hl/asset_user.hpp>
#include <vorrik_log/progress.hpp>
#include <vorrik_utils/interrupt.hpp>
#include <vorrik_utils/path.hpp>

#include <algorithm>
#include <set>

namespace rararerud::asset {

namespace {

namespace assets = tarquen_scene_descriptor::assets;
using rararerud_hl::asset::InFileMeshMaterial;

// Takes the bytes out of the map, so it can run only once per path; `load_from_buf` ensures this
// by checking for the key first. One file may yield several entries, each with its own mesh and
// optional material and texture.
std::vector<InFileMeshMaterial> decode_file(const std::filesystem::path& resolved, BufMap& bufs) {
    auto found = bufs.find(resolved);
    if (found == bufs.end()) throw common_compiler::LoadError::invalid_path(resolved, "failed to load file");
    const common_compiler::Bytes bytes = std::move(bufs.extract(found).mapped());
    // The path the bytes came from: the files a mesh file names (glTF buffers,
    // COLLADA textures) are found from its directory.
    auto set = common_compiler::VorrikMeshLoader{}.read_buf(bytes, resolved);
    std::vector<InFileMeshMaterial> out;
    for (auto& [name, bundle] : std::move(set).into_render_meshes()) {
        out.push_back({name, std::move(bundle.mesh), std::move(bundle.material), std::move(bundle.texture)});
    }
    return out;
}

}  // namespace

LoadedMeshes TsdMeshesLoader::load_meshes() && {
    BufMap bufs;
    // A set, so that the progress total counts files and not meshes: three meshes naming two files
    // give a total of 2, matching the two reads that return true below.
    std::set<std::filesystem::path> files;
    for (const auto& [name, mesh] : meshes) {
        if (const auto* file = std::get_if<assets::MeshSource::Path>(&mesh.source.value)) files.insert(resolve(base_dir, file->path));
    }
    vorrik_log::ProgressLog log("rararerud::asset", "reading mesh files", files.size(), now);
    for (const auto& [name, mesh] : meshes) {
        if (const auto* file = std::get_if<assets::MeshSource::Path>(&mesh.source.value)) {
            vorrik_utils::check_interrupt();
            bool read = false;
            try {
                read = read_into(bufs, resolve(base_dir, file->path));
            } catch (const common_compiler::LoadError& failure) {
                // Rethrown with the mesh's name, since the read error alone does not tell which
                // mesh asked for the file.
                throw rararerud_hl::asset::MeshFileError(name, failure.what());
            }
            if (read) log.advance(vorrik_utils::path::display(file->path));
        }
    }
    return std::move(*this).load_from_buf(bufs);
}

LoadedMeshes TsdMeshesLoader::load_from_buf(BufMap& bufs) && {
    LoadedMeshes out;
    const auto known = [&](const assets::AssetPath& key) {
        // A linear scan over the list, which keeps the contents in the order in which they were
        // first met.
        return std::ranges::any_of(out.in_file_meshes, [&](const auto& entry) { return entry.first == key; });
    };
    vorrik_log::ProgressLog log("rararerud::asset", "decoding mesh files", meshes.size(), now);
    for (auto& [name, mesh] : std::exchange(meshes, {})) {
        vorrik_utils::check_interrupt();
        assets::AssetPath key;
        std::set<std::string> using_meshes;
        if (auto* file = std::get_if<assets::MeshSource::Path>(&mesh.source.value)) {
            const std::filesystem::path resolved = resolve(base_dir, file->path);
            key.location = resolved;
            // With meshes "a" and "b" on one file, "a" decodes it and "b" finds the key, giving
            // one contents entry and two sources. Without the check, the second decode would find
            // its bytes gone and throw.
            if (!known(key)) out.in_file_meshes.emplace_back(key, decode_file(resolved, bufs));
            using_meshes = std::move(file->using_meshes);
            log.advance(vorrik_utils::path::display(file->path));
        } else {
            // In-memory data is keyed by the mesh's own name and carries no material or texture;
            // its `using_meshes` stays empty.
            key.location = assets::AssetPath::Memory{name};
            if (!known(key)) {
                auto& data = std::get<assets::MeshSource::Buffer>(mesh.source.value).data;
                std::vector<InFileMeshMaterial> one;
                one.push_back({name, std::move(data), std::nullopt, std::nullopt});
                out.in_file_meshes.emplace_back(key, std::move(one));
            }
            log.advance(name);
        }
        out.sources.push_back({std::move(key), name, std::move(using_meshes), std::move(mesh.transform),
                               mesh.collision_cooking});
    }
    return out;
}

}  // namespace rararerud::asset
