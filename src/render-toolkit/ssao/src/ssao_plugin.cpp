/*
 * Runs ambient occlusion as three compute passes per camera view and hands the result to deferred
 * lighting. In each frame extraction copies camera settings into per-view state, preparation then
 * sizes textures, picks pipelines, assigns uniform slots and publishes the result image, and the
 * view nodes record depth preprocessing, occlusion and denoising in that order. The node callbacks
 * hold shared pointers to the same view map and uniform buffers that the SsaoViews resource owns,
 * so what the two systems write is what the passes read. The systems must therefore run before
 * rendering, extraction first.
 */
#include <render_toolkit/ssao/ssao_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/log.hpp>

#include <cstring>
#include <string_view>

namespace render_toolkit::ssao {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::ssao";

// Supplies the tail of the "Msaa::" text in the extraction error; a count other than 2, 4 or 8
// reads as "Off".
std::string_view msaa_name(std::uint32_t samples) {
    switch (samples) {
        case 2: return "Sample2";
        case 4: return "Sample4";
        case 8: return "Sample8";
        default: return "Off";
    }
}

// The variant index is part of the key, so a custom level with the same counts as a named one
// still gets a pipeline of its own.
SsaoPipelineKey key_of(const ScreenSpaceAmbientOcclusionQualityLevel& level, bool temporal_jitter) {
    return {level.value.index(), level.slice_count(), level.samples_per_slice_side(), temporal_jitter};
}

// Both usages are needed because one pass writes the image as storage and a later reader samples
// it.
gpu::Image working_texture(gpu::GpuContext& context, std::string label, std::uint32_t width, std::uint32_t height,
                           std::uint32_t mips, gpu::Format format) {
    gpu::ImageDesc desc;
    desc.label = std::move(label);
    desc.width = width;
    desc.height = height;
    desc.mip_levels = mips;
    desc.format = format;
    desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::storage;
    return context.create_image(desc);
}

// The four textures of a view, made again only when its target's size
// changes; `format` is the visibilities'.
void ensure_textures(gpu::GpuContext& context, SsaoView& view, const Eigen::Vector2f& target_size, gpu::Format format) {
    // The result is created last, so when it is set the other textures exist too and only a size
    // change calls for new ones.
    if (view.result && view.target_size == target_size) return;
    const auto width = static_cast<std::uint32_t>(target_size.x());
    const auto height = static_cast<std::uint32_t>(target_size.y());
    // A target smaller than 16 pixels has fewer levels; the views of the
    // missing ones alias the last, which only such tiny views ever read.
    std::uint32_t mips = 1;
    while (mips < 5 && (std::max(width, height) >> mips) > 0) ++mips;
    view.target_size = target_size;
    view.preprocessed_depth = working_texture(context, "ssao_preprocessed_depth_texture", width, height, mips, gpu::Format::r32_float);
    // Five views are filled whatever the level count, since the preprocess group binds five. A
    // target 8 pixels across gets 4 levels (8, 4, 2, 1), so slots 3 and 4 both view level 3; from
    // 16 pixels on, each slot has its own level.
    for (std::uint32_t level = 0; level < 5; ++level) {
        view.preprocessed_depth_mips[level] = view.preprocessed_depth.view(gpu::ImageKind::d2, 0, 1, std::min(level, mips - 1), 1);
    }
    view.noisy = working_texture(context, "ssao_noisy_texture", width, height, 1, format);
    view.depth_differences = working_texture(context, "ssao_depth_differences_texture", width, height, 1, gpu::Format::r32_uint);
    view.result = working_texture(context, "ssao_texture", width, height, 1, format);
}

// Asked by prepare_ssao before it publishes a result and again by record_pass before it records,
// so a view needs all three pipelines in both places.
bool pipelines_ready(gpu::GpuContext& context, const SsaoExtPipelines& pipelines, gpu::PipelineId ssao) {
    const gpu::PipelineCache& cache = context.pipelines();
    return cache.state(pipelines.preprocess_depth_pipeline) == gpu::PipelineState::ready &&
           cache.state(ssao) == gpu::PipelineState::ready &&
           cache.state(pipelines.spatial_denoise_pipeline) == gpu::PipelineState::ready;
}

// The view's records for this frame, written where its passes read them.
void write_view_records(const ViewportSizeUniforms& uniforms, const SsaoView& view, const render::ViewNodeContext& node) {
    // Zero-initialised so that fields not assigned below reach the shader as zero.
    SsaoViewUniform record{};
    std::memcpy(record.view_from_clip, node.uniforms.view_from_clip.data(), sizeof(record.view_from_clip));
    record.viewport[0] = static_cast<float>(node.view.position.x());
    record.viewport[1] = static_cast<float>(node.view.position.y());
    record.viewport[2] = static_cast<float>(node.view.size.x());
    record.viewport[3] = static_cast<float>(node.view.size.y());
    record.projection_00 = node.uniforms.clip_from_view(0, 0);
    // The offset comes from the slot prepare_ssao gave this view in the same frame; writing with
    // an offset from an earlier frame could hit another view's record.
    std::memcpy(uniforms.views.mapped().data() + view.view_uniform_offset, &record, sizeof(record));
    const ViewportSize sizes = prepare_ssao_view_data(node.view, node.uniforms.target_size);
    std::memcpy(uniforms.viewport_sizes.mapped().data() + view.viewport_size_uniform_offset, &sizes, sizeof(sizes));
}

// Declared in data-flow order: each pass samples what the one before it wrote.
enum class Pass : std::uint8_t { preprocess_depth, ssao, spatial_denoise };

// Records one pass for one view: declares image access, builds the pass's own group 0 and the
// common group 1, then dispatches. It records nothing when an input is absent or out of step.
void record_pass(gpu::GpuContext& context, const SsaoExtPipelines& pipelines, const ViewportSizeUniforms& uniforms, const SsaoView& view,
                 Pass pass, const render::ViewNodeContext& node) {
    const render::ViewTextures& textures = node.textures;
    // Settings and textures appear only after prepare_ssao has handled the view, normals come from
    // the prepass, and an empty viewport has no pixels to dispatch over.
    if (textures.normals == nullptr || !view.result || !view.settings_buffer || node.view.size.x() == 0 || node.view.size.y() == 0) return;
    // Textures made for another target size would not line up with this frame's depth and normals,
    // so the view sits out until they match.
    if (node.uniforms.target_size != view.target_size || !pipelines_ready(context, pipelines, view.pipeline)) return;
    // Written once per frame, by the pass with the lowest node order; the other two passes read
    // the same records.
    if (pass == Pass::preprocess_depth) write_view_records(uniforms, view, node);
    gpu::CommandRecorder& commands = node.commands;
    gpu::BindingCache& bindings = context.bindings();
    // The buffer bindings start at 0 and span one record, so this group is the same for each view;
    // the dynamic offsets given at bind time select the view's slot.
    const gpu::BindingResource common[] = {{0, pipelines.point_clamp_sampler},
                                           {1, pipelines.linear_clamp_sampler},
                                           {2, gpu::BufferBinding{uniforms.views, 0, sizeof(SsaoViewUniform)}},
                                           {3, gpu::BufferBinding{uniforms.viewport_sizes, 0, sizeof(ViewportSize)}}};
    const VkDescriptorSet common_group = bindings.group(pipelines.common_layout, common);
    // Counts follow the viewport, not the target, rounded up: 17 x 9 pixels give 2 x 1 preprocess
    // groups and 3 x 2 for the other passes.
    const SsaoWorkgroups groups = ssao_workgroups(node.view.size.x(), node.view.size.y());
    std::array<std::uint32_t, 2> dispatch{};
    gpu::PipelineId pipeline = 0;
    VkDescriptorSet own_group = VK_NULL_HANDLE;
    switch (pass) {
        case Pass::preprocess_depth: {
            commands.use(textures.depth, gpu::Access::sampled);
            commands.use(view.preprocessed_depth, gpu::Access::storage_write);
            const gpu::BindingResource entries[] = {{0, textures.depth.view()},
                                                    {1, view.preprocessed_depth_mips[0]},
                                                    {2, view.preprocessed_depth_mips[1]},
                                                    {3, view.preprocessed_depth_mips[2]},
                                                    {4, view.preprocessed_depth_mips[3]},
                                                    {5, view.preprocessed_depth_mips[4]}};
            own_group = bindings.group(pipelines.preprocess_depth_layout, entries);
            pipeline = pipelines.preprocess_depth_pipeline;
            dispatch = groups.preprocess_depth;
            break;
        }
        case Pass::ssao: {
            // The chain written by the preprocess pass changes from storage to sampled here, which
            // is why that pass has to be recorded earlier in the frame.
            commands.use(view.preprocessed_depth, gpu::Access::sampled);
            commands.use(*textures.normals, gpu::Access::sampled);
            commands.use(pipelines.hilbert_index_lut, gpu::Access::sampled);
            commands.use(view.noisy, gpu::Access::storage_write);
            commands.use(view.depth_differences, gpu::Access::storage_write);
            const gpu::BindingResource entries[] = {{0, view.preprocessed_depth.view()},
                                                    {1, textures.normals->view()},
                                                    {2, pipelines.hilbert_index_lut.view()},
                                                    {3, view.noisy.view()},
                                                    {4, view.depth_differences.view()},
                                                    {5, gpu::BufferBinding{pipelines.globals, 0, sizeof(SsaoGlobals)}},
                                                    {6, gpu::BufferBinding{view.settings_buffer, 0, sizeof(SsaoSettings)}}};
            own_group = bindings.group(pipelines.ssao_layout, entries);
            // Only the occlusion pipeline varies with quality level and jitter, so it is stored
            // per view; the other two are shared.
            pipeline = view.pipeline;
            dispatch = groups.ssao;
            break;
        }
        case Pass::spatial_denoise: {
            commands.use(view.noisy, gpu::Access::sampled);
            commands.use(view.depth_differences, gpu::Access::sampled);
            commands.use(view.result, gpu::Access::storage_write);
            const gpu::BindingResource entries[] = {{0, view.noisy.view()}, {1, view.depth_differences.view()}, {2, view.result.view()}};
            own_group = bindings.group(pipelines.spatial_denoise_layout, entries);
            pipeline = pipelines.spatial_denoise_pipeline;
            dispatch = groups.spatial_denoise;
            break;
        }
    }
    if (!commands.bind_pipeline(pipeline)) return;
    // Same order as bindings 2 and 3 of the common group: view record first, then viewport sizes.
    // Swapping them would make each binding read at the other's slot.
    const std::uint32_t offsets[] = {view.view_uniform_offset, view.viewport_size_uniform_offset};
    commands.bind_group(0, own_group);
    commands.bind_group(1, common_group, offsets);
    commands.dispatch(dispatch[0], dispatch[1]);
}

}  // namespace

// Both prepasses are required, as the passes read depth and normals. Insertions go through
// commands because adding components while the query is being walked would change what it
// iterates, and markers already present are left alone.
void insert_ssao_prepass_markers(app::World& world) {
    app::Commands commands = world.commands();
    for (const app::Entity camera : world.query<app::Entity, app::With<ScreenSpaceAmbientOcclusion>>()) {
        if (!world.has<render::DepthPrepass>(camera)) commands.entity(camera).insert(render::DepthPrepass{});
        if (!world.has<render::NormalPrepass>(camera)) commands.entity(camera).insert(render::NormalPrepass{});
    }
}

// Works as mark and sweep: views are flagged inactive, cameras that still qualify set the flag
// again, and what stays unflagged is erased at the end. Textures of surviving views are kept from
// frame to frame.
void extract_ssao_settings(app::World& world) {
    auto state = world.get_resource_mut<SsaoViews>();
    if (!state) return;
    SsaoViews& views = state.bypass_change_detection();
    for (auto& [camera, view] : *views.views) view.active = false;
    for (auto [camera, settings, ssao] : world.query<app::Entity, const render::Camera, const ScreenSpaceAmbientOcclusion>()) {
        const auto found = views.views->find(camera.to_bits());
        // Multisampling: this camera keeps the settings it had; the others
        // are still extracted.
        if (const auto* msaa = world.get<render::Msaa>(camera); msaa != nullptr && msaa->samples > 1) {
            vorrik_log::error(kLogTarget, "SSAO is being used which requires Msaa::Off, but Msaa is currently set to Msaa::{}",
                              msaa_name(msaa->samples));
            // Without this the sweep would drop the view and its last settings; a camera that had
            // no view yet gets none here.
            if (found != views.views->end()) found->second.active = true;
            continue;
        }
        // Leaving the flag off drops the view, so a reactivated camera starts with a new entry and
        // current settings.
        if (!settings.is_active) continue;
        SsaoView& view = (*views.views)[camera.to_bits()];
        view.active = true;
        view.settings = ssao;
        auto [level, clamped] = clamp_quality_level(ssao.quality_level);
        // The clamped level replaces the copy just taken, so later steps see counts in range while
        // the component keeps what the user set.
        view.settings.quality_level = level;
        // The set makes the warning appear once per camera, not once per frame. std::get throws
        // for another alternative, so this relies on clamping being reported for custom levels
        // alone.
        if (clamped && views.clamped.insert(camera.to_bits()).second) {
            const auto& custom = std::get<ScreenSpaceAmbientOcclusionQualityLevel::Custom>(ssao.quality_level.value);
            vorrik_log::warn(kLogTarget, "camera {}: SSAO custom level ({}, {}) is limited to 1..{} slices and samples per slice side",
                             app::debug_string(camera), custom.slice_count, custom.samples_per_slice_side, kMaxCustomCount);
        }
        view.temporal_jitter = world.has<taa::TemporalAntiAliasing>(camera);
    }
    std::erase_if(*views.views, [](const auto& entry) { return !entry.second.active; });
}

// Turns the extracted settings into GPU state. It must finish before lighting pipelines are
// prepared, because it decides which views have an occlusion input this frame.
void prepare_ssao(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    const auto* pipelines = world.get_resource<SsaoExtPipelines>();
    auto state = world.get_resource_mut<SsaoViews>();
    if (device == nullptr || pipelines == nullptr || !state) return;
    SsaoViews& views = state.bypass_change_detection();
    gpu::GpuContext& context = *device->context;
    // Incremented before use, so the first prepared frame carries 1. The count is shared by all
    // views.
    const SsaoGlobals globals{0.0f, 0.0f, ++views.frame_count, 0};
    std::memcpy(pipelines->globals.mapped().data(), &globals, sizeof(globals));
    ViewportSizeUniforms& uniforms = *views.uniforms;
    // Comes before the offsets are computed and before any record is written, so that every view
    // has room for its slot.
    uniforms.reserve(context, static_cast<std::uint32_t>(views.views->size()));
    std::uint32_t slot = 0;
    deferred::DeferredLightingInputs* inputs = nullptr;
    if (auto found = world.get_resource_mut<deferred::DeferredLightingInputs>()) inputs = &found.bypass_change_detection();
    if (inputs != nullptr) {
        // Views dropped by extraction must leave the lighting inputs too, or lighting would go on
        // using an occlusion image that is no longer updated.
        std::erase_if(inputs->ssao, [&](const auto& entry) { return !views.views->contains(entry.first); });
    }
    for (auto& [bits, view] : *views.views) {
        const SsaoPipelineKey key = key_of(view.settings.quality_level, view.temporal_jitter);
        // Each distinct key is queued once; views with equal level and jitter share the pipeline
        // id.
        auto [pipeline, added] = views.pipelines.try_emplace(key);
        if (added) pipeline->second = context.pipelines().queue(pipelines->specialize(view.settings.quality_level, view.temporal_jitter));
        view.pipeline = pipeline->second;
        const app::Entity camera = app::Entity::from_bits(bits);
        const auto* settings = world.get<render::Camera>(camera);
        const auto size = settings != nullptr ? render::target_size(world, settings->target) : std::nullopt;
        // Checked in the same call that may have just queued the pipeline, so a new level counts
        // as not ready until it has compiled.
        const bool ready = size.has_value() && pipelines_ready(context, *pipelines, view.pipeline);
        if (size) ensure_textures(context, view, Eigen::Vector2f(float((*size)[0]), float((*size)[1])), pipelines->depth_format);
        if (!view.settings_buffer) view.settings_buffer = ssao_uniform_buffer(context, "ssao_settings_buffer", sizeof(SsaoSettings));
        const SsaoSettings uniform{view.settings.radius, view.settings.constant_object_thickness};
        std::memcpy(view.settings_buffer.mapped().data(), &uniform, sizeof(uniform));
        // Slots follow map iteration order and can move when views come or go. That is harmless
        // because the records are rewritten each frame; with a stride of 256 bytes, slot 2 would
        // start at 512.
        view.view_uniform_offset = static_cast<std::uint32_t>(slot * uniforms.view_stride);
        view.viewport_size_uniform_offset = static_cast<std::uint32_t>(slot * uniforms.viewport_size_stride);
        ++slot;
        // The lighting reads the result only in frames whose passes run.
        if (inputs == nullptr) continue;
        // Assigned, not merely inserted, so that a texture recreated after a resize replaces the
        // old handle.
        if (ready) inputs->ssao[bits] = deferred::DeferredSsaoInput{view.result};
        else inputs->ssao.erase(bits);
    }
}

// Registers types and the marker system first, then stops early if rendering is not possible; the
// resources, nodes and render systems are added together or not at all.
void ScreenSpaceAmbientOcclusionExtPlugin::build(app::App& app) {
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::ssao::insert_ssao_prepass_markers", insert_ssao_prepass_markers));
    app::World& world = app.world();
    if (!world.contains_resource<app::TypeRegistry>()) world.init_resource<app::TypeRegistry>();
    {
        // The enclosing block ends the write access before build goes on to use the world.
        app::TypeRegistry::Write types = world.resource_mut<app::TypeRegistry>().bypass_change_detection().write();
        types.register_component<ScreenSpaceAmbientOcclusion>();
        types.register_type<ScreenSpaceAmbientOcclusionQualityLevel>();
        types.register_component<ViewportSize>();
    }
    const auto* device = world.get_resource<render::RenderDevice>();
    if (device == nullptr || !world.contains_resource<render::ViewNodes>()) return;
    std::shared_ptr<gpu::GpuContext> context = device->context;
    // The preprocess shader writes five mip levels in one dispatch, hence the limit of 5 storage
    // textures.
    if (!supports_ssao(context->limits())) {
        vorrik_log::warn(kLogTarget, "ScreenSpaceAmbientOcclusionExtPlugin not loaded. GPU lacks support: "
                                     "Limits::max_storage_textures_per_shader_stage is less than 5.");
        return;
    }
    // The world receives a copy while the nodes keep the shared one. prepare_ssao writes the
    // globals through the first and the passes bind the second, so copies must refer to the same
    // GPU objects.
    auto pipelines = std::make_shared<SsaoExtPipelines>(*context, ssao_depth_format(context->format_features(gpu::Format::r16_float)));
    world.insert_resource(*pipelines);
    SsaoViews views;
    // Taken before the move below, which would leave the local pointers empty.
    auto shared = views.views;
    auto uniforms = views.uniforms;
    world.insert_resource(std::move(views));
    auto& nodes = world.resource_mut<render::ViewNodes>().bypass_change_detection();
    constexpr std::pair<std::string_view, Pass> kPasses[] = {
        {"ssao_preprocess_depth", Pass::preprocess_depth}, {"ssao", Pass::ssao}, {"ssao_spatial_denoise", Pass::spatial_denoise}};
    // Rising order values keep the passes in the sequence of the array.
    std::int32_t order = 0;
    for (const auto& [label, pass] : kPasses) {
        nodes.add(render::ViewNode{std::string(label), render::ViewPhase::after_prepass, order++,
                                   [context, pipelines, shared, uniforms, pass](const render::ViewNodeContext& node) {
                                       // Nodes are called for views without occlusion as well;
                                       // these have no entry and record nothing.
                                       const auto found = shared->find(node.view.entity.to_bits());
                                       if (found != shared->end()) record_pass(*context, *pipelines, *uniforms, found->second, pass, node);
                                   }});
    }
    app.add_systems(app::Render{}, app::system("render_toolkit::ssao::extract_ssao_settings", extract_ssao_settings)
                                       .before("render_toolkit::ssao::prepare_ssao"));
    app.add_systems(app::Render{}, app::system("render_toolkit::ssao::prepare_ssao", prepare_ssao)
                                       .before("render_toolkit::deferred::prepare_deferred_lighting_pipelines")
                                       .before("render_platform::render::render"));
}

}  // namespace render_toolkit::ssao
