/*
 * Looks up loaded mesh sources by name and resolves which canonical meshes and materials belong to
 * them. `mesh_source` yields a reference object whose methods then walk the source's canonical
 * ids. That object and the pointers it hands out refer into the `MeshModelSet`, which must outlive
 * them.
 */
#include "rararerud_hl/asset.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace rararerud_hl::asset {

const rararerud_mesh_cooking::pipeline::source::MeshSourceInfo* MeshModelSet::find_source(std::string_view name) const {
    const auto found = meshes.sources.find(name);
    return found == meshes.sources.end() ? nullptr : &found->second;
}

// Inverts the asset transform: x -> Rx + p becomes x -> R'x - R'p. The conjugate is the inverse
// only for a unit quaternion. A quarter turn about z with position (1, 0, 0) gives the translation
// (0, 1, 0).
MeshFrame mesh_frame_in_geometry(const assets::MeshTransform& transform) {
    MeshFrame frame;
    if (transform.rotation) frame.rotation = transform.rotation->conjugate();
    if (transform.position) frame.translation = -(frame.rotation * *transform.position);
    return frame;
}

MeshSourceRef mesh_source(const MeshModelSet& set, std::string_view name) {
    const auto* source = set.find_source(name);
    if (source == nullptr) {
        throw MeshSourceNotLoaded(fmt::format("mesh asset {} not loaded", vorrik_utils::format::quoted(name)));
    }
    return MeshSourceRef(set, *source);
}

// Pairs each mesh of the source with the one requested material, or with null when none is
// requested; the meshes' own bindings are not consulted.
std::vector<std::pair<const CanonicalMesh*, const visual::Material*>> MeshSourceRef::iter_material_meshes(
    const std::optional<std::string>& material) const {
    const visual::Material* bound = nullptr;
    if (material) {
        const auto found = set_->materials.find(*material);
        if (found == set_->materials.end()) {
            vorrik_utils::panic("material {} is referenced but not defined", vorrik_utils::format::quoted(*material));
        }
        bound = &found->second;
    }
    std::vector<std::pair<const CanonicalMesh*, const visual::Material*>> meshes;
    meshes.reserve(source_->canonical_ids.size());
    for (std::size_t id : source_->canonical_ids) meshes.emplace_back(&vorrik_utils::check::at(set_->meshes.meshes, id), bound);
    return meshes;
}

// Filters instead of binding: an id stays only if its own entry in `mesh_materials` names the
// material, so the result can be empty. With ids {3, 5} and only 5 bound to `red`, asking for
// `red` gives {5}.
std::vector<std::size_t> MeshSourceRef::iter_material_mesh_indices(const std::optional<std::string>& material) const {
    if (!material) return source_->canonical_ids;
    if (!set_->materials.contains(*material)) {
        throw vorrik_utils::Error(
            fmt::format("material {} is referenced but not defined", vorrik_utils::format::quoted(*material)));
    }
    std::vector<std::size_t> indices;
    for (std::size_t id : source_->canonical_ids) {
        const auto bound = set_->mesh_materials.find(id);
        if (bound != set_->mesh_materials.end() && bound->second == material) indices.push_back(id);
    }
    return indices;
}

}  // namespace rararerud_hl::asset
