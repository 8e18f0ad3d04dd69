// The forward renderer's frame: the stages in order, with the frame's
// start, its uploads and bindings, its submission and its end. The stage
// bodies are in the files beside this one.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_platform/render/view_history.hpp>

#include <render_platform/app/query.hpp>

#include <render_platform/gpu/upload_buffer.hpp>
#include <render_platform/gpu/white_image.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace render_platform::render::detail {

// Takes a frame from the world to the GPU and back. The constructor makes the layouts, sampler and
// helpers that outlast a frame; render() then runs the stages in a fixed order: reset, extraction,
// preparation, pipeline processing, upload and binding, recording, clean-up and delivery. The
// stages pass their data through members such as prepared_, items_ and draw_records_, which
// begin_frame empties, so a stage moved out of order would find them empty or unfinished. State
// that carries over to the next frame, such as the previous placements, is updated and pruned in
// end_frame.
ForwardRenderer::ForwardRenderer(std::shared_ptr<gpu::GpuContext> context)
    : context_(std::move(context)),
      environment_(context_),
      view_records_(sizeof(GpuView), context_->limits().min_uniform_offset_alignment) {
    add_render_shaders(context_->shaders().library());
    // The layouts are made before the helpers that take them, so the order of these statements
    // matters.
    view_layout_ = view_layout(*context_);
    skybox_.emplace(*context_, view_layout_);
    const gpu::BindingLayoutEntry draw_entry{0, gpu::BindingType::storage_buffer, kVertexFragment, 1};
    draw_layout_ = context_->bindings().layout(std::span(&draw_entry, 1));
    const gpu::BindingLayoutEntry material_entries[] = {
        {0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {2, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {3, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {4, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    material_layout_ = context_->bindings().layout(material_entries);
    const gpu::BindingLayoutEntry texture_entry{0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    texture_layout_ = context_->bindings().layout(std::span(&texture_entry, 1));
    gpu::SamplerDesc sampler;
    sampler.address = gpu::AddressMode::repeat;
    sampler_ = context_->create_sampler(sampler);
    white_ = gpu::white_image(*context_, "white");
    // This takes the material entries themselves; mesh_pipeline uses the layout it offers in place
    // of material_layout_ as set 2.
    detail_normals_.emplace(context_, material_entries, sampler_);
    tonemapping_.emplace(context_, texture_layout_);
    shadows_.emplace(context_, view_layout_, draw_layout_);
    transparency_.emplace(context_, view_layout_, draw_layout_, material_layout_);
}

// Asset events are applied first, so that the lookups of all later stages see this frame's assets.
// Delivery comes last, when the renderer's own state is already settled, because it runs observers
// that may change the world.
void ForwardRenderer::render(app::World& world, RenderAssets& assets) {
    assets.apply_events(world);
    begin_frame(world);
    pack_gizmos(world);
    const auto* view_draws = world.get_resource<ViewDraws>();
    if (view_draws != nullptr) {
        for (const auto& draw : view_draws->draws) draw->prepare(world, assets);
    }
    extract_views(world, views_);
    gather_reads(world);
    shadows_->begin_frame(world, assets);
    environment_.begin_frame(world, assets);
    // Without an image store prepared_ stays empty, and the later stages run with no view to draw.
    if (world.contains_resource<app::Assets<Image>>()) prepare_views(world, assets);
    report_drawn(world);
    // Processing after the preparation lets pipelines queued there be bound in this same frame.
    context_->pipelines().process();
    const VkDescriptorSet draw_set = bind_views();
    record_frame(world, assets, view_draws, draw_set);
    end_frame(world);
    deliver(world);
}

void ForwardRenderer::begin_frame(app::World& world) {
    prepared_.clear();
    items_.clear();
    sampled_.clear();
    placements_.clear();
    view_records_.clear();
    draw_records_.clear();
    // Entries not marked as used again during the frame are erased by end_frame.
    for (auto& [key, images] : camera_images_) images.used = false;
    transparency_->begin_frame();
    detail_normals_->begin_frame();
    clear_color_ = world.get_resource<ClearColor>() ? world.get_resource<ClearColor>()->color : ClearColor{}.color;
}

void ForwardRenderer::pack_gizmos(app::World& world) {
    // Gizmo instances: start, end, colour, size and line style as 12 packed floats.
    line_count_ = point_count_ = 0;
    auto* gizmos = world.get_resource<Gizmos>();
    // The counts are already zero here, so without the resource no gizmo is drawn even if the
    // buffers still hold older ones.
    if (gizmos == nullptr) return;
    const auto pack = [&](const std::vector<GizmoPrimitive>& primitives, gpu::Buffer& buffer, const char* label) {
        gizmo_scratch_.clear();
        for (const GizmoPrimitive& p : primitives) {
            gizmo_scratch_.insert(gizmo_scratch_.end(), p.start.data(), p.start.data() + 3);
            gizmo_scratch_.insert(gizmo_scratch_.end(), p.end.data(), p.end.data() + 3);
            gizmo_scratch_.insert(gizmo_scratch_.end(), p.color.data(), p.color.data() + 4);
            gizmo_scratch_.push_back(p.size);
            gizmo_scratch_.push_back(static_cast<float>(p.style));
        }
        // Three gizmos make 36 floats or 144 bytes, which is 48 per instance, the stride
        // gizmo_pipeline declares.
        gpu::upload_buffer(*context_, buffer, std::as_bytes(std::span<const float>(gizmo_scratch_)), gpu::BufferUsage::vertex, label);
        return static_cast<std::uint32_t>(primitives.size());
    };
    line_count_ = pack(gizmos->lines(), line_buffer_, "gizmo_lines");
    point_count_ = pack(gizmos->points(), point_buffer_, "gizmo_points");
}

// Publishes the cameras that were prepared and empties the list that gather_reads has already
// copied. Bypassing change detection keeps these writes of every frame from marking the resources
// as changed.
void ForwardRenderer::report_drawn(app::World& world) {
    if (auto drawn = world.get_resource_mut<DrawnCameras>()) {
        auto& cameras = drawn.bypass_change_detection().cameras;
        cameras.clear();
        for (const PreparedView& prepared : prepared_) cameras.push_back(prepared.view.entity);
    }
    if (auto shown = world.get_resource_mut<TargetReads>()) shown.bypass_change_detection().images.clear();
}

// Uploads the records and builds the descriptor sets that point at them. It has to follow the
// preparation, when the records are complete, and come before the recording, which reads view_set
// from each view.
VkDescriptorSet ForwardRenderer::bind_views() {
    gpu::upload_buffer(*context_, view_buffer_, view_records_.bytes(), gpu::BufferUsage::uniform, "view_uniforms");
    gpu::upload_buffer(*context_, draw_buffer_, std::as_bytes(std::span<const GpuDraw>(draw_records_)), gpu::BufferUsage::storage, "draw_records");
    shadows_->upload();
    environment_.upload();
    for (PreparedView& prepared : prepared_) {
        const auto environment = environment_.bindings(prepared.environment);
        const auto shadows = shadows_->bindings(prepared.view.entity);
        // Set 0: the view's record, its environment, then its shadows.
        std::array<gpu::BindingResource, 1 + environment.size() + shadows.size()> view_bindings;
        // The range covers a single record; the dynamic offset given when the set is bound selects
        // which view's record is read.
        view_bindings[0] = {0, gpu::BufferBinding{view_buffer_, 0, sizeof(GpuView)}};
        // The inner copy returns the place after the last environment binding, where the shadows
        // go on. With 3 environment bindings, for example, they fill slots 1 to 3 and the shadows
        // start at 4.
        std::copy(shadows.begin(), shadows.end(), std::copy(environment.begin(), environment.end(), view_bindings.begin() + 1));
        prepared.view_set = context_->bindings().group(view_layout_, view_bindings);
    }
    transparency_->bind();
    // Without items there is nothing to bind, and Vulkan does not allow a buffer range of zero
    // bytes.
    if (items_.empty()) return VK_NULL_HANDLE;
    const gpu::BindingResource draw_binding{0, gpu::BufferBinding{draw_buffer_, 0, draw_records_.size() * sizeof(GpuDraw)}};
    return context_->bindings().group(draw_layout_, std::span(&draw_binding, 1));
}

void ForwardRenderer::record_frame(app::World& world, RenderAssets& assets, const ViewDraws* view_draws, VkDescriptorSet draw_set) {
    // A frame with no view, no copy and no queued upload has nothing to submit;
    // it still waits for work others submitted, as a drawing frame would.
    if (prepared_.empty() && !context_->transfer_pending() && world.query<const Screenshot>().is_empty() &&
        world.query<const Readback>().is_empty()) {
        // Clearing here keeps deliver, which still runs after this early return, from finding old
        // requests.
        captured_.clear();
        context_->poll(true);
        return;
    }
    gpu::Frame frame = context_->begin_frame();
    if (!prepared_.empty()) {
        // This pass draws nothing: it declares the sampled textures once, ahead of the shadow and
        // camera passes.
        frame.add_pass("material_textures", [&](gpu::CommandRecorder& commands) {
            for (const gpu::Image& image : sampled_) commands.use(image, gpu::Access::sampled);
            environment_.use(commands);
        });
        shadows_->record(frame);
    }
    const auto* nodes = world.get_resource<ViewNodes>();
    for (const PreparedView& prepared : prepared_) {
        if (prepared.phased) {
            record_phases(frame, nodes, view_draws, prepared, prepared.view_set, draw_set);
        } else {
            frame.add_pass("camera", [&](gpu::CommandRecorder& commands) {
                record_view(commands, prepared, view_draws, prepared.view_set, draw_set, true);
            });
        }
    }
    // The read-backs are added after the views, so the copies hold what this frame has drawn.
    record_readbacks(world, assets, frame);
    context_->submit(frame);
    // Waiting here gives the read-back callbacks their results before deliver looks at them.
    context_->poll(true);
    transparency_->check_overflow();
}

void ForwardRenderer::end_frame(app::World& world) {
    // The used flags are settled first, because the clip matrices below are kept only for cameras
    // that still have an entry here.
    std::erase_if(camera_images_, [](const auto& entry) { return !entry.second.used; });
    transparency_->end_frame();
    detail_normals_->end_frame();
    for (const PreparedView& prepared : prepared_) {
        // Stored only after recording, so until this point the map holds the matrices of the frame
        // before.
        if (prepared.phased) previous_clip_from_world_[prepared.view.entity.to_bits()] = prepared.unjittered_clip_from_world;
    }
    std::erase_if(previous_clip_from_world_, [&](const auto& entry) { return !camera_images_.contains(entry.first); });
    if (auto histories = world.get_resource_mut<ViewHistories>()) histories.bypass_change_detection().end_frame();
    ++frame_;
    // The counter has just gone up, so the stamp tells fresh entries from stale ones: when it goes
    // from 7 to 8, entities placed this frame get 8, and an entry still at 7 is erased by the next
    // line.
    for (const auto& [entity, world_from_local] : placements_) previous_placements_[entity] = Placement{world_from_local, frame_};
    std::erase_if(previous_placements_, [&](const auto& entry) { return entry.second.frame != frame_; });
    // Gizmos last for one frame: they are cleared once drawn and have to be added again to stay
    // visible.
    if (auto gizmos = world.get_resource_mut<Gizmos>()) gizmos.bypass_change_detection().clear();
}

}  // namespace render_platform::render::detail
