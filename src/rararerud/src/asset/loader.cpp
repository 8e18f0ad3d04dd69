/*
 * Loads all assets of a scene and gathers them into one output, either from disk or from buffers
 * the caller already holds. Both entry points run the mesh loader, then the height field loader,
 * and pass the results to a shared assembly step. Materials and textures are handed over
 * unchanged.
 */
#include "rararerud/asset/loader.hpp"

#include "rararerud/asset/hfield.hpp"
#include "rararerud/asset/meshes.hpp"

#include <vector>

namespace rararerud::asset {

namespace {

// `specs` comes by reference because its meshes and height fields have already been moved out by
// the callers; only materials and textures are still taken from it.
rararerud_hl::asset::AssetLoadOutput assemble(LoadedMeshes meshes, HFieldMap hfields,
                                              tarquen_scene_descriptor::assets::AssetSpecs& specs) {
    rararerud_hl::asset::AssetLoadOutput out;
    out.mesh_sources = std::move(meshes.sources);
    out.in_file_meshes = std::move(meshes.in_file_meshes);
    // Numbered in name order: the map's order, the same on every run.
    std::vector<rararerud_core::model::hfield::HField> ordered;
    for (auto& entry : hfields) ordered.push_back(std::move(entry.second));
    out.hfields = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>(std::move(ordered));
    out.materials = std::move(specs.materials);
    out.textures = std::move(specs.textures);
    return out;
}

}  // namespace

rararerud_hl::asset::AssetLoadOutput Loader::load_asset(tarquen_scene_descriptor::assets::AssetSpecs specs) && {
    LoadedMeshes meshes = TsdMeshesLoader{base_dir, std::move(specs.meshes)}.load_meshes();
    HFieldMap hfields = HFieldSetLoader{base_dir, std::move(specs.hfields)}.load_hfields();
    return assemble(std::move(meshes), std::move(hfields), specs);
}

rararerud_hl::asset::AssetLoadOutput load_asset_from_buf(tarquen_scene_descriptor::assets::AssetSpecs specs, BufMap bufs,
                                                         std::filesystem::path base_dir) {
    // Both loaders draw on the same `bufs` and must resolve against the same directory, so
    // `base_dir` is copied here and moved only into the second one.
    LoadedMeshes meshes = TsdMeshesLoader{base_dir, std::move(specs.meshes)}.load_from_buf(bufs);
    HFieldMap hfields = HFieldSetLoader{std::move(base_dir), std::move(specs.hfields)}.load_from_bufs(bufs);
    return assemble(std::move(meshes), std::move(hfields), specs);
}

}  // namespace rararerud::asset
