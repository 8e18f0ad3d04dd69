// The forward pass of a view: its colour pass and its items drawn in runs.

#include "forward_common.hpp"
#include "forward_renderer.hpp"
#include "instanced_runs.hpp"

#include <render_platform/render/color.hpp>

namespace render_platform::render::detail {

// The viewport maps the view into its part of the target and the scissor confines drawing to that
// part. record_view sets both again after it reopens the pass.
void ForwardRenderer::set_view_rect(gpu::CommandRecorder& commands, const ExtractedView& view) {
    commands.set_viewport(static_cast<float>(view.position.x()), static_cast<float>(view.position.y()), static_cast<float>(view.size.x()),
                          static_cast<float>(view.size.y()), view.min_depth, view.max_depth);
    commands.set_scissor(static_cast<std::int32_t>(view.position.x()), static_cast<std::int32_t>(view.position.y()), view.size.x(), view.size.y());
}

// Draws one class of a view's items with as few binds and draws as the sorted order allows. It
// needs an open rendering with the view's rectangle set, and the items sorted with their records
// appended, as gather_items leaves them.
void ForwardRenderer::draw_items(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set, VkDescriptorSet draw_set,
                                 Items items) const {
    const std::uint32_t view_offset[] = {prepared.view_offset};
    const bool prepass = items == Items::prepass;
    // A deferred view's forward pass draws only its blended items.
    const auto pipeline_of = [&](const DrawItem& item) {
        // Empty for an item without a prepass pipeline, which leaves the item out of the prepass.
        if (prepass) return item.prepass;
        // An opaque item is drawn in the opaque call of a view that is not deferred; in the
        // blended call, or in a deferred view, it gets no pipeline and is skipped.
        if (item.blend != (items == Items::blended) || (prepared.deferred && !item.blend)) return std::optional<gpu::PipelineId>();
        return std::optional<gpu::PipelineId>(item.pipeline);
    };
    // The items' records are consecutive, in item order.
    std::optional<gpu::PipelineId> bound_pipeline;
    // Stays false while the bound pipeline cannot be used, so its runs are passed over without
    // touching any sets.
    bool pipeline_ready = false;
    InstancedRuns runs;
    const std::size_t end = prepared.first_item + prepared.item_count;
    for (std::size_t i = prepared.first_item; i < end;) {
        const DrawItem& item = items_[i];
        const std::optional<gpu::PipelineId> pipeline = pipeline_of(item);
        const std::size_t first = i;
        // A run shares pipeline, mesh and material set, so it can be one instanced draw over
        // consecutive records: items 3 to 6 give first = 3 and i = 7. Moving i here, before the
        // skips below, is what makes the loop advance past undrawn runs.
        i = run_end(i, end, [&](std::size_t next) {
            return pipeline_of(items_[next]) == pipeline && items_[next].mesh == item.mesh && items_[next].material == item.material;
        });
        // Blended items have no prepass pipeline, a deferred view's others no forward one.
        if (!pipeline) continue;
        // The id is remembered even when binding fails, so neighbouring runs of the same pipeline
        // do not try again.
        if (bound_pipeline != pipeline) {
            bound_pipeline = pipeline;
            pipeline_ready = commands.bind_pipeline(*pipeline);
            if (pipeline_ready) {
                commands.bind_group(0, view_set, view_offset);
                commands.bind_group(1, draw_set);
                // Two 4 x 4 float matrices take 128 bytes, the least push constant space Vulkan
                // guarantees, so there is no room for more on every device.
                if (prepass && (prepared.normals || prepared.motion_vectors)) {
                    const Eigen::Matrix4f matrices[2] = {prepared.uniforms.view_from_world, prepared.uniforms.previous_clip_from_world};
                    commands.push_constants(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                            std::as_bytes(std::span<const Eigen::Matrix4f>(matrices)));
                }
                // Set 3 is bound once per pipeline, which suffices because the fragment list and
                // transmission flags behind item.transparency are part of the pipeline key. The
                // view must have its transparency prepared, as the result is dereferenced
                // directly.
                if (!prepass && item.transparency) {
                    const auto transparency = transparency_->bound(prepared.view.entity);
                    commands.bind_group(3, transparency->set);
                    if (item.blend && transparency->alpha_threshold) {
                        commands.push_constants(VK_SHADER_STAGE_FRAGMENT_BIT, 0, bytes_of(*transparency->alpha_threshold));
                    }
                }
            }
            runs.pipeline_bound();
        }
        if (!pipeline_ready) continue;
        runs.draw(commands, item.material, *item.mesh, first, i);
    }
}

// Opens a rendering on the image and leaves it open; the caller ends it. Without a clear the image
// keeps what it holds.
void ForwardRenderer::begin_color(gpu::CommandRecorder& commands, const PreparedView& prepared, const gpu::Image& image, bool clear_color,
                                  const gpu::DepthAttachment* depth) const {
    const ExtractedView& view = prepared.view;
    commands.use(image, gpu::Access::color_attachment);
    gpu::ColorAttachment color;
    color.view = image.view();
    // A clear bypasses the shaders, so where they would encode colour the clear value must be
    // encoded here: linear 0.5 becomes about 0.735. Alpha stays linear.
    const auto clear_value = [&](const Eigen::Vector4f& linear) {
        VkClearColorValue value{};
        const bool encode = encodes_in_shader(image.format());
        for (int i = 0; i < 3; ++i) value.float32[i] = encode ? srgb_encode(linear[i]) : linear[i];
        value.float32[3] = linear[3];
        return value;
    };
    // Stays empty when the caller asks for no clear or the camera's setting is neither a custom
    // nor the default colour.
    std::optional<VkClearColorValue> clear;
    if (const auto* custom = std::get_if<ClearColorCustom>(&view.clear_color); clear_color && custom != nullptr) {
        clear = clear_value(custom->color);
    } else if (clear_color && std::holds_alternative<ClearColorDefault>(view.clear_color)) {
        clear = clear_value(clear_color_);
    }
    // A camera drawing into part of its target clears only that part.
    const bool whole = view.position.isZero() && view.size.x() == image.width() && view.size.y() == image.height();
    // A clear at the start of a pass would cover the whole image. A 960 x 1080 view at x = 960 of
    // a 1920 x 1080 image therefore clears its rectangle below, which needs the rendering already
    // open.
    if (whole) color.clear = clear;
    commands.begin_rendering({std::span(&color, 1), depth});
    if (!whole && clear) {
        commands.clear_attachment(0, *clear, static_cast<std::int32_t>(view.position.x()), static_cast<std::int32_t>(view.position.y()),
                                  view.size.x(), view.size.y());
    }
}

// Draws opaque items, sky, blended items and then overlays into one colour image, breaking the
// pass only where transparency has to read or copy what was drawn.
void ForwardRenderer::record_view(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                  VkDescriptorSet view_set, VkDescriptorSet draw_set, bool clear_depth) {
    const ExtractedView& view = prepared.view;
    // The lists must be empty before any blended item adds to them, and this is done before the
    // rendering opens.
    if (prepared.fragment_lists) transparency_->clear_lists(commands, view.entity);
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    gpu::DepthAttachment depth;
    depth.view = prepared.depth.view();
    // With reverse Z, 0 is the farthest depth. Without the clear, the depth already in the image
    // is kept and tested against.
    if (clear_depth) depth.clear = 0.0f;
    begin_color(commands, prepared, prepared.color(), !prepared.deferred, &depth);
    set_view_rect(commands, view);
    draw_items(commands, prepared, view_set, draw_set, Items::opaque);
    // Behind the opaque meshes, under the blended ones.
    if (prepared.sky) skybox_->record(commands, *prepared.sky, view_set, prepared.view_offset);
    // Passes that follow keep what this one drew.
    depth.clear.reset();
    // Vulkan allows no image copy inside a rendering, so the pass is closed, the opaque colour
    // copied for transmissive meshes to sample, and the pass reopened with neither colour nor
    // depth cleared.
    if (prepared.opaque_copy) {
        commands.end_rendering();
        transparency_->copy_opaque(commands, view.entity, prepared.color());
        begin_color(commands, prepared, prepared.color(), false, &depth);
        set_view_rect(commands, view);
    }
    draw_items(commands, prepared, view_set, draw_set, Items::blended);
    // Resolving comes after the last blended item, when the lists are complete. It has to leave a
    // rendering open, since the overlays and the final end_rendering follow.
    if (prepared.fragment_lists) {
        commands.end_rendering();
        transparency_->resolve(commands, view, prepared.color(), depth);
    }
    if (!prepared.phased) record_overlays(commands, prepared, view_draws, view_set, prepared.view_offset);
    commands.end_rendering();
}

}  // namespace render_platform::render::detail
