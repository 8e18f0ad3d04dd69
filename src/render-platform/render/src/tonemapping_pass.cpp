// Tone-mapping of a deferred view's HDR main texture into its target.

#include "tonemapping_pass.hpp"

#include "forward_common.hpp"

#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/tonemapping.hpp>

#include <span>
#include <utility>
#include <vector>

namespace render_platform::render::detail {

TonemappingPass::TonemappingPass(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout texture_layout)
    : context_(std::move(context)), texture_layout_(std::move(texture_layout)) {}

// Reads the camera's settings on each call, so a changed curve or dither takes effect at the next
// one. Pipelines are shared by cameras whose format, curve and dithering agree, and each
// combination is queued once.
gpu::PipelineId TonemappingPass::prepare(const app::World& world, app::Entity camera, gpu::Format format) {
    const Tonemapping* curve = world.get<Tonemapping>(camera);
    // A camera without a curve still gets a pipeline, built with the "none" method.
    const Tonemapping tonemapping = curve != nullptr ? *curve : Tonemapping::none;
    // Dithered only where 8-bit output would band.
    const DebandDither* dither = world.get<DebandDither>(camera);
    const bool eight_bit = format == gpu::Format::rgba8_unorm || format == gpu::Format::rgba8_srgb || format == gpu::Format::bgra8_srgb;
    const bool deband = eight_bit && dither != nullptr && *dither == DebandDither::enabled;
    // The key holds the resolved dithering, not the camera's setting: for a format outside the
    // three above, cameras with and without dithering share one pipeline.
    const auto key = std::tuple(format, tonemapping, deband);
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(format)) defines.push_back({"SRGB_ENCODE"});
    if (const char* method = tonemap_method_define(tonemapping)) defines.push_back({method});
    if (deband) defines.push_back({"DEBAND_DITHER"});
    const gpu::PipelineId id = context_->pipelines().queue(
        fullscreen_pipeline("tonemapping", {"render/tonemapping.frag", gpu::ShaderStage::fragment, defines}, format, texture_layout_));
    pipelines_.emplace(key, id);
    return id;
}

void TonemappingPass::record(gpu::CommandRecorder& commands, const ExtractedView& view, gpu::PipelineId pipeline, const gpu::Image& main,
                             const gpu::Image& target) const {
    // Both images are declared before rendering begins, so that the main texture is readable and
    // the target writable when the draw runs.
    commands.use(main, gpu::Access::sampled);
    commands.use(target, gpu::Access::color_attachment);
    const gpu::ColorAttachment color{target.view()};
    commands.begin_rendering({std::span(&color, 1)});
    // If the pipeline can't be bound, the draw is skipped, but the pass is still ended to match
    // its beginning.
    if (commands.bind_pipeline(pipeline)) {
        const gpu::BindingResource source{0, main.view()};
        // The group is requested at each recording because the main texture is an argument and may
        // differ between calls.
        commands.bind_group(0, context_->bindings().group(texture_layout_, std::span(&source, 1)));
        set_fullscreen_rect(commands, view);
        commands.draw(3);
    }
    commands.end_rendering();
}

}  // namespace render_platform::render::detail
