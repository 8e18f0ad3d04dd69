// A view drawn through the phases: its prepass, the registered nodes in
// phase order and its forward pass as the main phase.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/app/entity.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <exception>

namespace render_platform::render::detail {
namespace {

const gpu::Image* optional_image(const std::optional<gpu::Image>& image) { return image ? &*image : nullptr; }

}  // namespace

void ForwardRenderer::run_node(gpu::Frame& frame, const ViewNode& node, const PreparedView& prepared, VkDescriptorSet view_set,
                               MainTextures& main_textures) {
    const ViewTextures textures{prepared.target,
                                prepared.depth,
                                optional_image(prepared.normals),
                                optional_image(prepared.motion_vectors),
                                optional_image(prepared.gbuffer),
                                optional_image(prepared.lighting_id),
                                main_textures.current(),
                                optional_image(prepared.previous_depth),
                                optional_image(prepared.skipped_lights)};
    MainTextures* ping_pong = node.phase == ViewPhase::post_process ? &main_textures : nullptr;
    try {
        frame.add_pass(node.label, [&](gpu::CommandRecorder& commands) {
            node.record(ViewNodeContext{prepared.view, prepared.uniforms, textures, commands, view_set, prepared.view_offset, ping_pong});
        });
    } catch (const std::exception& error) {
        vorrik_log::error(kLogTarget, "view node \"{}\" of camera {} is skipped: {}", node.label, app::debug_string(prepared.view.entity),
                          error.what());
    }
}

void ForwardRenderer::copy_back(gpu::Frame& frame, const PreparedView& prepared, const MainTextures& main_textures) {
    // A view drawing into its target gets the post-processed image copied back.
    const gpu::Image& result = main_textures.current();
    if (prepared.main || result.id() == prepared.target.id()) return;
    frame.add_pass("post_process_result", [&](gpu::CommandRecorder& commands) {
        commands.use(result, gpu::Access::copy_src);
        commands.use(prepared.target, gpu::Access::copy_dst);
        commands.copy_image(result, 0, prepared.target, 0);
    });
}

void ForwardRenderer::record_phases(gpu::Frame& frame, const ViewNodes* nodes, const ViewDraws* view_draws, const PreparedView& prepared,
                                    VkDescriptorSet view_set, VkDescriptorSet draw_set) {
    // Post-process nodes swap the main colour with its twin; the others see
    // whichever holds the image so far.
    MainTextures main_textures(prepared.color(), optional_image(prepared.twin));
    const auto run = [&](const ViewNode& node) { run_node(frame, node, prepared, view_set, main_textures); };
    const std::span<const ViewNode> all = nodes != nullptr ? nodes->nodes() : std::span<const ViewNode>();
    const auto first_of = [&](ViewPhase phase) {
        return std::find_if(all.begin(), all.end(), [phase](const ViewNode& node) { return node.phase >= phase; });
    };
    const auto forward = [&] {
        frame.add_pass("camera", [&](gpu::CommandRecorder& commands) { record_view(commands, prepared, view_draws, view_set, draw_set, false); });
    };
    // Overlays carry no motion vectors: drawn after the post-process phase,
    // over the filtered image, they are never blended with an old frame.
    const auto overlays = [&] {
        if (line_count_ == 0 && point_count_ == 0 && (view_draws == nullptr || view_draws->draws.empty())) return;
        frame.add_pass("overlays", [&](gpu::CommandRecorder& commands) {
            record_overlay_pass(commands, prepared, view_draws, view_set, main_textures.current());
        });
    };
    frame.add_pass("prepass", [&](gpu::CommandRecorder& commands) { record_prepass(commands, prepared, view_set, draw_set); });
    const auto main = first_of(ViewPhase::main), transparent = first_of(ViewPhase::transparent), output = first_of(ViewPhase::output);
    if (!prepared.deferred) {
        std::for_each(all.begin(), main, run);
        forward();
        std::for_each(main, output, run);
        overlays();
        copy_back(frame, prepared, main_textures);
        std::for_each(output, all.end(), run);
        return;
    }
    // Deferred: the lighting nodes shade the opaque meshes into the cleared
    // colour, the forward pass adds the blended ones over them.
    frame.add_pass("deferred_lighting_id", [&](gpu::CommandRecorder& commands) { record_lighting_id(commands, prepared); });
    std::for_each(all.begin(), main, run);
    frame.add_pass("main_clear", [&](gpu::CommandRecorder& commands) {
        begin_color(commands, prepared, prepared.color(), true, nullptr);
        commands.end_rendering();
    });
    std::for_each(main, transparent, run);
    forward();
    std::for_each(transparent, output, run);
    overlays();
    if (prepared.main) {
        frame.add_pass("tonemapping", [&](gpu::CommandRecorder& commands) {
            tonemapping_->record(commands, prepared.view, prepared.tonemap, main_textures.current(), prepared.target);
        });
    }
    copy_back(frame, prepared, main_textures);
    std::for_each(output, all.end(), run);
}

}  // namespace render_platform::render::detail
