/*
 * Renders the shadow maps for the batched tiles and builds the descriptor sets through which lit
 * draws read them. Each frame runs begin_frame, add_view for the views, then finish, and after
 * that record_tile while commands are recorded. A view has one layered depth image that its tiles
 * share, so a tile's lit draws must be recorded before record_tile is called for the next one.
 * Per-view maps and sets are indexed like the frame's views, and a null entry means the view has
 * no shadows.
 */
#include "shard_shadows.hpp"

#include <basic_render/overrides/specialization.hpp>

#include <render_platform/render/shadow_records.hpp>

#include <render_platform/gpu/upload_buffer.hpp>
#include <render_platform/gpu/white_image.hpp>

#include <algorithm>

namespace basic_render::detail {
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;

namespace {

constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// Whether item `item` casts into `pass`: a directional light's casters are
// gathered per light; a spot or point light's are the casters on its layers
// (any, where each tile's copies are its own world's).
bool casts(const FrameWork& work, const ViewShadows& view, std::size_t item, const ShadowPass& pass) {
    // One byte per item holds a bit for each directional light plus one for local lights. With
    // bits 0101, light 2 gives 5 >> 2 & 1 = 1 and casts, while light 1 gives 0. The local marker
    // is tested for first because it is not a bit position.
    const std::uint8_t bits = work.shadows.casts()[item];
    if (pass.light != ShadowPass::kLocalLight) return (bits >> pass.light & 1u) != 0;
    if ((bits >> CASTS_ON_ITS_LAYERS_BIT & 1u) == 0) return false;
    return view.world_layers ||
           render_platform::app::layers_or_default(work.shadows.item_layers()[item]).intersects(render_platform::app::layers_or_default(pass.layers));
}

}  // namespace

// The view, draw, empty and mesh layouts come from the caller so that the sets it passes to
// record_tile fit these pipelines.
ShardShadows::ShardShadows(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout view_layout, gpu::BindGroupLayout draw_layout,
                           gpu::BindGroupLayout empty_layout, gpu::BindGroupLayout mesh_layout)
    : context_(std::move(context)),
      view_layout_(std::move(view_layout)),
      draw_layout_(std::move(draw_layout)),
      empty_layout_(std::move(empty_layout)),
      mesh_layout_(std::move(mesh_layout)) {
    gpu::BindingCache& bindings = context_->bindings();
    const gpu::BindingLayoutEntry mask_entry{0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    mask_layout_ = bindings.layout(std::span(&mask_entry, 1));
    // Set 0 for lit draws: the view record plus the shadow record and maps. Having two dynamic
    // uniform buffers, it takes two offsets at each bind.
    const gpu::BindingLayoutEntry lit_entries[] = {
        {0, gpu::BindingType::dynamic_uniform_buffer, kVertexFragment, 1},
        {rr::SHADOW_UNIFORM_BINDING, gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {rr::DIRECTIONAL_SHADOW_MAPS_BINDING, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {rr::SPOT_SHADOW_MAPS_BINDING, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {rr::POINT_SHADOW_MAPS_BINDING, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1}};
    lit_view_layout_ = bindings.layout(lit_entries);
    // The maps are read through a comparison sampler; the plain one serves the white image of the
    // cut-out casters.
    compare_sampler_ = context_->create_sampler(rr::shadow_compare_sampler());
    texture_sampler_ = context_->create_sampler(gpu::SamplerDesc{});
    // The override pass samples no textures: a cut-out casts by its base colour's alpha alone.
    white_ = gpu::white_image(*context_, "batch_shadow_white");
    const gpu::BindingResource binding{0, gpu::ImageSampler{white_.view(), texture_sampler_}};
    white_set_ = bindings.group(mask_layout_, std::span(&binding, 1));
}

// The key packs the two flags into 0 to 3, mask in bit 0 and tangents in bit 1, so a masked mesh
// with tangents uses entry 3.
gpu::PipelineId ShardShadows::caster_pipeline(bool mask, bool tangents) {
    const int key = (mask ? 1 : 0) | (tangents ? 2 : 0);
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    gpu::GraphicsPipelineDesc desc;
    desc.label = mask ? "batch_shadow_caster_mask" : "batch_shadow_caster";
    desc.vertex = {"basic_render/shadow_caster.glsl", gpu::ShaderStage::vertex, {}};
    // An opaque caster needs no fragment stage, since depth is written without one; a cut-out
    // needs it to discard.
    if (mask) desc.fragment = gpu::ShaderSource{"render/shadow_caster.frag", gpu::ShaderStage::fragment, {}};
    // Location 1 is left out because the caster shader is fed just the first attribute and the two
    // floats at byte 24; the stride still has to match the full vertex.
    desc.vertex_buffers = {{tangents ? 48u : 32u, false, {{0, gpu::VertexFormat::float32x3, 0}, {2, gpu::VertexFormat::float32x2, 24}}}};
    // Both faces: a plane seen from its back still stops the light.
    desc.cull = VK_CULL_MODE_NONE;
    desc.depth = gpu::DepthState{};
    // The empty layouts at 3 and 4 keep the mesh records at set 5, the number record_tile binds
    // them to.
    desc.layout.sets = {view_layout_, draw_layout_, mask_layout_, empty_layout_, empty_layout_, mesh_layout_};
    desc.layout.push_constants = {{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(Eigen::Matrix4f)}};
    const gpu::PipelineId id = context_->pipelines().queue(std::move(desc));
    pipelines_.emplace(key, id);
    return id;
}

// Clears the per-view entries and unmarks the maps, so that finish can drop those no view claims
// this frame.
void ShardShadows::begin_frame(const FrameWork& work) {
    view_maps_.assign(work.views.size(), nullptr);
    sets_.assign(work.views.size(), VK_NULL_HANDLE);
    for (auto& [camera, maps] : maps_) maps.used = false;
}

void ShardShadows::add_view(const FrameWork& work, std::size_t v) {
    const std::vector<ViewShadows>& views = work.shadows.views();
    // A view without shadow layers keeps its null map and set.
    if (v >= views.size() || views[v].layers == 0) return;
    const ViewShadows& view = views[v];
    Maps& maps = maps_[work.views[v].camera.to_bits()];
    maps.used = true;
    // The image lasts from frame to frame and is made again only when its size or layer count
    // changes.
    if (!maps.image || maps.image.width() != view.map_size || maps.image.desc().layers != view.layers) {
        gpu::ImageDesc desc;
        desc.label = "batch_shadow_maps";
        desc.width = desc.height = view.map_size;
        desc.layers = view.layers;
        desc.kind = gpu::ImageKind::d2_array;
        desc.format = gpu::Format::d32_float;
        desc.usage = gpu::ImageUsage::depth_attachment | gpu::ImageUsage::sampled;
        maps.image = context_->create_image(desc);
        maps.layers.clear();
        // Each pass renders into a single layer, so each needs a view of its own; the old views
        // are cleared first because they belong to the replaced image.
        for (std::uint32_t layer = 0; layer < view.layers; ++layer) maps.layers.push_back(maps.image.view(gpu::ImageKind::d2, layer, 1));
    }
    for (const ItemWork& item : work.views[v].items) {
        // Queues the variants these items can need ahead of recording, where record_tile asks with
        // the same two flags and finds them.
        caster_pipeline((item.key.mesh_key & overrides::MESH_KEY_MAY_DISCARD) != 0, (item.key.mesh_key & overrides::MESH_KEY_TANGENTS) != 0);
    }
    view_maps_[v] = &maps;
}

// Runs after the last add_view, and needs the view buffer already uploaded, because the sets made
// here refer to it.
void ShardShadows::finish(const FrameWork& work, const gpu::Buffer& gpu_views) {
    std::erase_if(maps_, [](const auto& entry) { return !entry.second.used; });
    if (std::none_of(view_maps_.begin(), view_maps_.end(), [](const Maps* maps) { return maps != nullptr; }) || !gpu_views) return;
    gpu::upload_buffer(*context_, uniform_buffer_, work.shadows.uniforms().bytes(), gpu::BufferUsage::uniform, "batch_shadow_uniforms");
    for (std::size_t v = 0; v < work.views.size(); ++v) {
        if (view_maps_[v] == nullptr) continue;
        const gpu::ImageView maps = view_maps_[v]->image.view();
        // Only directional lights cast here: the spot and point bindings hold the same maps, never read.
        const gpu::BindingResource resources[] = {
            {0, gpu::BufferBinding{gpu_views, 0, sizeof(rr::GpuView)}},
            {rr::SHADOW_UNIFORM_BINDING, gpu::BufferBinding{uniform_buffer_, 0, sizeof(rr::GpuShadows)}},
            {rr::DIRECTIONAL_SHADOW_MAPS_BINDING, gpu::ImageSampler{maps, compare_sampler_}},
            {rr::SPOT_SHADOW_MAPS_BINDING, gpu::ImageSampler{maps, compare_sampler_}},
            {rr::POINT_SHADOW_MAPS_BINDING, gpu::ImageSampler{maps, compare_sampler_}}};
        sets_[v] = context_->bindings().group(lit_view_layout_, resources);
    }
}

// Tiles of all views share one offset table: with a first_tile of 6, tile 2 reads entry 8.
std::uint32_t ShardShadows::tile_offset(const FrameWork& work, std::size_t view, std::uint32_t tile) const {
    return work.shadows.uniform_offsets()[work.shadows.views()[view].first_tile + tile];
}

// Call this outside any open rendering, as it begins one of its own per layer, and only for a view
// that add_view gave maps.
void ShardShadows::record_tile(gpu::CommandRecorder& commands, const FrameWork& work, std::size_t view, std::uint32_t tile,
                               const CasterBindings& bindings) {
    const ViewShadows& shadows = work.shadows.views()[view];
    const ViewWork& view_work = work.views[view];
    Maps& maps = *view_maps_[view];
    commands.use(maps.image, gpu::Access::depth_attachment);
    for (std::uint32_t layer = 0; layer < shadows.layers; ++layer) {
        // Passes are stored tile by tile, layer by layer: with first_pass 10 and 4 layers, layer 1
        // of tile 2 is pass 10 + 2 * 4 + 1 = 19.
        const ShadowPass& pass = work.shadows.passes()[shadows.first_pass + tile * shadows.layers + layer];
        if (!pass.drawn) continue;
        // The layer is cleared to 0.0 for each drawn pass, which removes the casters of the tile
        // that used it before.
        const gpu::DepthAttachment depth{maps.layers[layer], 0.0f};
        commands.begin_rendering({std::span<const gpu::ColorAttachment>(), &depth});
        for (std::size_t k = 0; k < view_work.items.size(); ++k) {
            const ItemWork& item = view_work.items[k];
            const rr::GpuMesh* mesh = bindings.meshes[k];
            // The count check keeps the tile within the item's own run of mesh offsets, read
            // below.
            if (mesh == nullptr || tile >= item.mesh_record_count) continue;
            if (!casts(work, shadows, shadows.first_item + k, pass)) continue;
            const bool mask = (item.key.mesh_key & overrides::MESH_KEY_MAY_DISCARD) != 0;
            if (!commands.bind_pipeline(caster_pipeline(mask, (item.key.mesh_key & overrides::MESH_KEY_TANGENTS) != 0))) continue;
            const std::uint32_t view_offset[] = {bindings.view_offset};
            const std::uint32_t mesh_offset[] = {work.mesh_offsets[item.first_mesh_record + tile]};
            commands.bind_group(0, bindings.view_set, view_offset);
            commands.bind_group(1, bindings.draw_set);
            // Set 2 is bound for cut-outs alone; the opaque pipeline has no fragment stage to read
            // it.
            if (mask) commands.bind_group(2, white_set_);
            commands.bind_group(5, bindings.mesh_set, mesh_offset);
            commands.push_constants(VK_SHADER_STAGE_VERTEX_BIT, 0, std::as_bytes(std::span(pass.clip_from_world.data(), 16)));
            commands.bind_vertex_buffer(0, mesh->vertices);
            commands.bind_index_buffer(mesh->indices);
            commands.draw_indexed(mesh->index_count, 1, 0, 0, item.draw_record);
        }
        commands.end_rendering();
    }
    // Hands the maps back for sampling, so the tile's lit draws can read what was just rendered.
    commands.use(maps.image, gpu::Access::sampled);
}

}  // namespace basic_render::detail
