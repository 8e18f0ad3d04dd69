/*
 * Paints a single colour into every face and mip level of a diffuse and a specular cube, one
 * fullscreen draw per face and level. The work is gated by the `modified` flag in
 * ExtractedSimpleEnv, which falls only once a frame has been submitted. An early return for a
 * missing resource, pipeline or image therefore leaves the flag set, and the next run starts over.
 */
#include <render_toolkit/simple_env/simple_env_plugin.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <fmt/format.h>

#include <span>
#include <string>

namespace render_toolkit::simple_env {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace render = render_platform::render;

namespace {

constexpr std::uint32_t kFaces = 6;

void fill(gpu::Frame& frame, const std::string& label, const gpu::ImageView& target, gpu::PipelineId pipeline, VkDescriptorSet group) {
    frame.add_pass(label, [&](gpu::CommandRecorder& commands) {
        render::draw_fullscreen(commands, target, pipeline, group);
    });
}

}  // namespace

void simple_env_pass(app::World& world) {
    auto extracted = world.get_resource_mut<ExtractedSimpleEnv>();
    if (!extracted || !extracted.bypass_change_detection().modified) return;
    ExtractedSimpleEnv& state = extracted.bypass_change_detection();
    const auto* device = world.get_resource<render::RenderDevice>();
    const auto* pipeline = world.get_resource<SimpleEnvPipeline>();
    const auto* uniform = world.get_resource<SimpleEnvUniformBuffer>();
    const auto* images = world.get_resource<app::Assets<render::Image>>();
    auto assets = world.get_resource_mut<render::RenderAssets>();
    if (device == nullptr || pipeline == nullptr || uniform == nullptr || images == nullptr || !assets) return;
    gpu::GpuContext& context = *device->context;
    context.pipelines().process();
    // Both pipelines are required before anything is drawn, so the two cubes are filled in the
    // same frame or not at all.
    if (context.pipelines().state(pipeline->diffuse_pipeline) != gpu::PipelineState::ready ||
        context.pipelines().state(pipeline->specular_pipeline) != gpu::PipelineState::ready)
        return;
    render::RenderAssets& gpu_assets = assets.bypass_change_detection();
    gpu_assets.apply_events(world);
    const gpu::Image* diffuse = gpu_assets.image(*images, state.resources.diffuse.id());
    const gpu::Image* specular = gpu_assets.image(*images, state.resources.specular.id());
    if (diffuse == nullptr || specular == nullptr) return;

    const gpu::BindingResource binding{0, gpu::BufferBinding{uniform->buffer}};
    // One descriptor set serves all draws, because both pipelines were built with this same
    // layout.
    const VkDescriptorSet group = context.bindings().group(pipeline->layout, std::span(&binding, 1));
    {
        gpu::Frame frame = context.begin_frame();
        frame.add_pass("simple_env", [](gpu::CommandRecorder&) {});
        for (std::uint32_t face = 0; face < kFaces; ++face) {
            fill(frame, fmt::format("env_diffuse_face_{}", face), diffuse->view(gpu::ImageKind::d2, face, 1, 0, 1), pipeline->diffuse_pipeline,
                 group);
        }
        // The level count is read from the GPU image, so the loop follows the cube's real mip
        // chain. With five levels this makes 5 x 6 = 30 specular draws after the 6 diffuse ones.
        for (std::uint32_t mip = 0; mip < specular->desc().mip_levels; ++mip) {
            for (std::uint32_t face = 0; face < kFaces; ++face) {
                fill(frame, fmt::format("env_specular_mip_{}_face_{}", mip, face), specular->view(gpu::ImageKind::d2, face, 1, mip, 1),
                     pipeline->specular_pipeline, group);
            }
        }
        context.submit(frame);
    }
    // Must stay behind the submit: clearing it earlier would lose the fill when one of the checks
    // above returns.
    state.modified = false;
}

}  // namespace render_toolkit::simple_env
