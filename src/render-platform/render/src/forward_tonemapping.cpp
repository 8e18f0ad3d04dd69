// Tone-mapping of a deferred view's HDR main texture into its target.

#include "forward_renderer.hpp"

#include <render_platform/render/fullscreen.hpp>

namespace render_platform::render::detail {

// Covers the target with one three-vertex draw that samples `main`. Both images change access
// before rendering begins, and `main` must be a different image from the target, since it is read
// while the target is written.
void ForwardRenderer::record_tonemapping(gpu::CommandRecorder& commands, const PreparedView& prepared, const gpu::Image& main) {
    commands.use(main, gpu::Access::sampled);
    commands.use(prepared.target, gpu::Access::color_attachment);
    const gpu::ColorAttachment color{prepared.target.view()};
    commands.begin_rendering({std::span(&color, 1)});
    // When the pipeline cannot be bound, the pass still begins and ends, just without a draw.
    if (commands.bind_pipeline(prepared.tonemap)) {
        const gpu::BindingResource source{0, main.view()};
        commands.bind_group(0, context_->bindings().group(texture_layout_, std::span(&source, 1)));
        set_fullscreen_rect(commands, prepared.view);
        commands.draw(3);
    }
    commands.end_rendering();
}

}  // namespace render_platform::render::detail
