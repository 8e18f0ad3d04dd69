/*
 * Draws the depth display in two steps joined by one heap-allocated `Frame`. Once per frame the
 * preparation picks a pipeline for the target format of each matching camera and packs the
 * settings into one uniform buffer. During rendering the node looks its camera up in that `Frame`
 * and draws over the target, or leaves the target alone when no entry or ready pipeline exists.
 * `build` ties both to the same `Frame` and orders the preparation before the render step, so the
 * offsets the node reads belong to the current frame.
 */
#include <render_toolkit/depth_utils/depth_plugin.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/view_nodes.hpp>
#include <render_platform/render/views.hpp>

#include <cstring>
#include <span>

namespace render_toolkit::depth_utils {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

constexpr const char* kShaderPath = "render_toolkit/depth_utils/depth_post_processing.frag";

// Queues a pipeline the first time a format appears and returns the cached id afterwards. The id
// is stored before the pipeline is known to be usable, so `record` has to check its state before
// drawing.
gpu::PipelineId pipeline_for(gpu::GpuContext& context, DepthPostProcessPipeline& pass, gpu::Format format) {
    if (const auto found = pass.pipelines.find(format); found != pass.pipelines.end()) return found->second;
    std::vector<gpu::ShaderDefine> defines;
    // The shader encodes colour itself where the target stores plain unorm bytes.
    if (format == gpu::Format::rgba8_unorm) defines.push_back({"SRGB_ENCODE"});
    const gpu::PipelineId id = context.pipelines().queue(
        render::fullscreen_pipeline("depth_post_process_pipeline", {kShaderPath, gpu::ShaderStage::fragment, defines}, format, pass.layout));
    pass.pipelines.emplace(format, id);
    return id;
}

void record(gpu::GpuContext& context, const gpu::BindGroupLayout& layout, const DepthPostProcessPipeline::Frame& frame,
            const render::ViewNodeContext& node) {
    const auto found = frame.views.find(node.view.entity.to_bits());
    if (found == frame.views.end() || !frame.buffer) return;
    const DepthPostProcessPipeline::View& view = found->second;
    // Checked before any command is recorded, so a view whose pipeline is not ready keeps its
    // image.
    if (context.pipelines().state(view.pipeline) != gpu::PipelineState::ready) return;
    gpu::CommandRecorder& commands = node.commands;
    // Both accesses are declared ahead of `begin_rendering`, because Vulkan does not allow image
    // layout transitions inside a dynamic rendering scope.
    commands.use(node.textures.depth, gpu::Access::sampled);
    commands.use(node.textures.target, gpu::Access::color_attachment);
    const gpu::BindingResource resources[] = {
        {0, node.textures.depth.view()},
        {1, gpu::BufferBinding{frame.buffer, 0, sizeof(DepthRenderSettings)}},
    };
    const VkDescriptorSet group = context.bindings().group(layout, resources);
    const gpu::ColorAttachment color{node.textures.target.view()};
    commands.begin_rendering({std::span(&color, 1)});
    if (commands.bind_pipeline(view.pipeline)) {
        const std::uint32_t offset[] = {view.offset};
        commands.bind_group(0, group, offset);
        render::set_fullscreen_rect(commands, node.view);
        commands.draw(3);
    }
    // Outside the `if`, so that the rendering scope is closed even when binding the pipeline
    // fails.
    commands.end_rendering();
}

}  // namespace

void prepare_depth_post_process_pipelines(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    auto pass = world.get_resource_mut<DepthPostProcessPipeline>();
    const auto* images = world.get_resource<app::Assets<render::Image>>();
    if (device == nullptr || !pass || images == nullptr) return;
    DepthPostProcessPipeline& state = pass.bypass_change_detection();
    DepthPostProcessPipeline::Frame& frame = *state.frame;
    // Entries are kept from frame to frame, so that a frame allocates
    // nothing; those of cameras no longer shown go at the end.
    for (auto& [camera, view] : frame.views) view.active = false;
    // Offsets restart here, which is why the loop below rewrites the entry of each camera it shows
    // instead of reusing last frame's.
    frame.records.clear();
    const auto* window = world.get_resource<render::WindowImage>();
    for (auto [camera, settings, depth] :
         world.query<app::Entity, const render::Camera, const DepthRenderSettings, app::With<render::DepthPrepass>>()) {
        const app::Handle<render::Image>* target = render::resolve_target(settings.target, window);
        const render::Image* image = target != nullptr ? images->get(*target) : nullptr;
        const std::optional<gpu::Format> format = image != nullptr ? render::to_gpu_format(image->format) : std::nullopt;
        // A camera without a target, with an image not found in the assets, or with a format that
        // has no GPU counterpart is skipped. Its entry stays inactive and is erased below.
        if (!format) continue;
        const std::uint32_t offset = frame.records.push(std::as_bytes(std::span(&depth, 1)));
        // Replaces the whole entry, so a camera whose target changed format switches pipeline in
        // the same frame.
        frame.views[camera.to_bits()] = DepthPostProcessPipeline::View{pipeline_for(*device->context, state, *format), offset, true};
    }
    std::erase_if(frame.views, [](const auto& entry) { return !entry.second.active; });
    const std::span<const std::byte> bytes = frame.records.bytes();
    // With no camera shown the existing buffer is kept for later; `views` is empty by now, so
    // `record` returns early.
    if (bytes.empty()) return;
    // Grows to twice the need, at least 4096 bytes, and never shrinks: 1024 bytes of records give
    // a 4096-byte buffer, 5000 bytes give 10000.
    if (!frame.buffer || frame.buffer.size() < bytes.size()) {
        frame.buffer = device->context->create_buffer(
            {"depth_render_settings", std::max<std::uint64_t>(bytes.size() * 2, 4096), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
    }
    std::memcpy(frame.buffer.mapped().data(), bytes.data(), bytes.size());
}

void DepthPlugin::build(app::App& app) {
    app::World& world = app.world();
    std::shared_ptr<gpu::GpuContext> context = render::view_node_context(world, detail::embedded_shaders());
    if (!context) return;
    DepthPostProcessPipeline pass;
    const gpu::BindingLayoutEntry entries[] = {
        {0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    pass.layout = context->bindings().layout(entries);
    // The node captures the layout and a shared pointer to the `Frame` before `pass` is moved into
    // the world. After the move `pass.frame` would be null, whereas now the node and the resource
    // refer to the same `Frame`.
    world.resource_mut<render::ViewNodes>().bypass_change_detection().add(render::ViewNode{
        "depth_post_process_pass", render::ViewPhase::output, 0,
        [context, layout = pass.layout, frame = pass.frame](const render::ViewNodeContext& node) { record(*context, layout, *frame, node); }});
    world.insert_resource(std::move(pass));
    app.add_systems(app::Render{}, app::system("render_toolkit::depth_utils::prepare_depth_post_process_pipelines",
                                               prepare_depth_post_process_pipelines)
                                       .before("render_platform::render::render"));
}

}  // namespace render_toolkit::depth_utils
