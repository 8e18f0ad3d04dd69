#pragma once

// Tone-mapping as a pass of the render step: a view lit deferred with an
// HDR main texture is tone-mapped into its target in its output phase, by
// the camera's `Tonemapping` curve, dithered by `DebandDither` where the
// target is 8-bit ("render/tonemapping.frag").

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <map>
#include <memory>
#include <tuple>

namespace render_platform::render::detail {

class TonemappingPass {
public:
    /// `texture_layout`: set 0, the one sampled texture.
    TonemappingPass(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout texture_layout);

    /// The pipeline that tone-maps the camera's main texture into a target of `format`.
    gpu::PipelineId prepare(const app::World& world, app::Entity camera, gpu::Format format);
    /// Tone-maps `main`, the view's HDR main texture after the post-process
    /// phase, into `target` with `pipeline`; recorded outside a pass.
    void record(gpu::CommandRecorder& commands, const ExtractedView& view, gpu::PipelineId pipeline, const gpu::Image& main,
                const gpu::Image& target) const;

private:
    std::shared_ptr<gpu::GpuContext> context_;
    gpu::BindGroupLayout texture_layout_;
    /// By target format, curve and dithering.
    std::map<std::tuple<gpu::Format, Tonemapping, bool>, gpu::PipelineId> pipelines_;
};

}  // namespace render_platform::render::detail
