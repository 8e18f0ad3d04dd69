#pragma once

// The opaque phase of overridden views: one item per mesh a view draws,
// each drawn once per view of the shard's tiles.

#include <basic_render/overrides/specialization.hpp>

#include <render_platform/render/mesh.hpp>

#include <render_platform/app/asset_id.hpp>

#include <cstdint>

namespace basic_render::overrides::phase {

/// A phase item: the mesh, the key of its pipeline, and its records. In
/// view i it is drawn with mesh record `first_mesh_record + i` while
/// i < `mesh_record_count`.
struct Opaque3dOverridePass {
    render_platform::app::AssetId<render_platform::render::Mesh> mesh;
    OverrideMaterialPipelineKey key;
    /// The standard material's record (the instance of the draw).
    std::uint32_t draw_record = 0;
    std::uint32_t first_mesh_record = 0;
    std::uint32_t mesh_record_count = 0;
    /// The dynamic offset of the mesh's segmentation slot.
    std::uint32_t segmentation_offset = 0;
};

}  // namespace basic_render::overrides::phase
