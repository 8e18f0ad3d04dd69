/*
 * Turns one view's textures, buffers and uniform records into the descriptor sets its passes bind
 * this frame. share_ssgi_bindings collects from the world's resources the handles that views have
 * in common; prepare_screen_space_gi_bind_group joins them with the view's own resources and
 * offsets, writes the two view records and asks the context's binding cache for the sets. Both
 * depend on the frame's preparation having run, since it sets the offsets and may replace the
 * buffers. The record buffers and mip views outlive the frame in view.bindings.
 */
#include <render_toolkit/ssgi/bind_groups.hpp>

#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/sample_data.hpp>
#include <render_toolkit/ssgi/view_records.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>

#include <render_platform/app/world.hpp>

#include <initializer_list>
#include <span>
#include <string>

namespace render_toolkit::ssgi {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

using G = SsgiBindGroup;
using T = SsgiTexture;
using B = SsgiBuffer;

gpu::Buffer record_buffer(gpu::GpuContext& context, std::string label, std::uint64_t size) {
    return context.create_buffer({std::move(label), size, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
}

// The view's record buffers, made once, and single-mip views of this frame's pyramid.
SsgiViewBindings& view_bindings(gpu::GpuContext& context, SsgiView& view) {
    if (!view.bindings) {
        view.bindings = SsgiViewBindings{record_buffer(context, "ssgi_view_uniform_buffer", sizeof(SsgiViewRecord)),
                                         record_buffer(context, "ssgi_previous_view_uniform_buffer", sizeof(SsgiPreviousViewRecord)),
                                         {},
                                         {}};
    }
    SsgiViewBindings& bindings = *view.bindings;
    const gpu::Image& pyramid = view.resources->texture(T::hierarchical_depth);
    // prepare_resources hands back the same image while its description is unchanged, so the id
    // tells whether the mip views still belong to it. Viewport widths of 1900 and 1910 both pad to
    // 1920 and keep the views; 1930 pads to 1984, which means a new image and new views.
    if (!bindings.pyramid || bindings.pyramid.id() != pyramid.id()) {
        bindings.pyramid = pyramid;
        for (std::uint32_t mip = 0; mip < kDepthPyramidMips; ++mip) bindings.pyramid_mips[mip] = pyramid.view(gpu::ImageKind::d2, 0, 1, mip, 1);
    }
    return bindings;
}

template <class Record>
void write_record(gpu::GpuContext& context, const gpu::Buffer& buffer, const Record& record) {
    context.write_buffer(buffer, 0, std::as_bytes(std::span(&record, 1)));
}

}  // namespace

// Must follow the uploads of the settings and sample records: an upload that outgrows its buffer
// replaces it, and a handle copied earlier would still name the smaller one.
void share_ssgi_bindings(app::World& world) {
    auto state = world.get_resource_mut<SsgiSharedBindingsResource>();
    if (!state) return;
    SsgiSharedBindings& shared = *state.bypass_change_detection().shared;
    const auto* samples = world.get_resource<SampleDataBuffer>();
    const auto* settings = world.get_resource<SsgiSettingsUniforms>();
    const auto* denoise = world.get_resource<DenoiseParamsBuffer>();
    const auto* lighting = world.get_resource<deferred::DeferredLightingLayout>();
    // A missing resource writes an empty handle over last frame's. The first three stop the whole
    // preparation when empty; an empty resolve layout leaves out just the resolve group.
    shared.sample_data = samples != nullptr ? samples->records.buffer() : gpu::Buffer();
    shared.settings = settings != nullptr ? settings->records.buffer() : gpu::Buffer();
    shared.denoise_params = denoise != nullptr ? denoise->buffer : gpu::Buffer();
    shared.resolve_layout = lighting != nullptr ? lighting->resolve_layout : gpu::BindGroupLayout();
}

// Returns nullopt when an input that the passes share is absent, so a caller gets either the full
// set, with resolve as the one optional member, or nothing. All tests come before the first write
// to a buffer.
std::optional<ScreenSpaceGiBindGroups> prepare_screen_space_gi_bind_group(gpu::GpuContext& context, const ScreenSpaceGiPipelines& pipelines,
                                                                          const SsgiSharedBindings& shared, SsgiView& view,
                                                                          const render::ViewUniforms& uniforms,
                                                                          const render::ViewTextures& textures,
                                                                          const Eigen::Vector2f& viewport_origin) {
    // The settings and sample buffers do not exist until a first record has been uploaded, so
    // these handles can be empty although their resources are in the world.
    if (!pipelines.blue_noise || !shared.sample_data || !shared.settings || !shared.denoise_params) return std::nullopt;
    // The offsets are reset and set anew each frame; a view whose camera is inactive or has no
    // usable size stops here.
    if (!view.resources || !view.settings_offset || !view.sample_data_offset) return std::nullopt;
    if (textures.previous_depth == nullptr || textures.normals == nullptr || textures.motion_vectors == nullptr || textures.gbuffer == nullptr) {
        return std::nullopt;
    }

    // Has to come after the test of view.resources, which it dereferences, and before the writes,
    // because it makes the buffers on the view's first frame.
    const SsgiViewBindings& bindings = view_bindings(context, view);
    write_record(context, bindings.view_record, ssgi_view_record(uniforms, viewport_origin));
    write_record(context, bindings.previous_view_record, ssgi_previous_view_record(uniforms));

    const ScreenSpaceGiResources& r = *view.resources;
    const auto tex = [&](T which) { return r.texture(which).view(); };
    const auto buf = [&](B which) { return gpu::BufferBinding{r.buffer(which)}; };
    const gpu::ImageView depth = textures.depth.view();
    const gpu::ImageView previous_depth = textures.previous_depth->view();
    const gpu::ImageView motion_vectors = textures.motion_vectors->view();
    const gpu::ImageView prepass_normals = textures.normals->view();
    const gpu::ImageView deferred_prepass = textures.gbuffer->view();
    const gpu::ImageView blue_noise = pipelines.blue_noise.view();
    const gpu::ImageView normal = tex(T::hierarchical_normal);
    const gpu::ImageView pyramid = tex(T::hierarchical_depth);
    const auto& mips = bindings.pyramid_mips;

    ScreenSpaceGiBindGroups made;
    // In the order of the uniform bindings 1 to 4. The view records sit at 0 because their buffers
    // hold one record of this view; the other two offsets pick this view's record out of buffers
    // shared with other views.
    made.common_offsets = {0, 0, view.sample_data_offset->offset, view.settings_offset->offset};
    gpu::BindingCache& cache = context.bindings();
    // The span points into the caller's temporary list, which lives until the call ends. A set is
    // stored at its enum value, so group() finds it by the same index.
    const auto make = [&](G group, SsgiLayout layout, std::initializer_list<gpu::BindingResource> entries) {
        made.groups[static_cast<std::size_t>(group)] = cache.group(pipelines.layout(layout), std::span(entries.begin(), entries.size()));
    };
    using L = SsgiLayout;
    // The uniform ranges are one record long, not the whole buffer: Vulkan requires dynamic offset
    // plus range to stay within the buffer, which a full range would break for a second view's
    // offset.
    make(G::common, L::common,
         {{0, pipelines.point_clamp_sampler},
          {1, gpu::BufferBinding{bindings.view_record, 0, sizeof(SsgiViewRecord)}},
          {2, gpu::BufferBinding{bindings.previous_view_record, 0, sizeof(SsgiPreviousViewRecord)}},
          {3, gpu::BufferBinding{shared.sample_data, 0, sizeof(SampleData)}},
          {4, gpu::BufferBinding{shared.settings, 0, sizeof(SsgiSettings)}}});
    // The seven mips are split over two groups that share mip 4: the first ends with it, the
    // second starts from it. The additional pass therefore has to run after the first.
    make(G::hi_z, L::hi_z, {{0, depth}, {1, mips[0]}, {2, mips[1]}, {3, mips[2]}, {4, mips[3]}, {5, mips[4]}});
    make(G::hi_z_additional, L::hi_z_additional, {{0, mips[4]}, {1, mips[5]}, {2, mips[6]}});
    make(G::surface_tags, L::surface_tags,
         {{0, depth}, {1, deferred_prepass}, {2, normal}, {3, tex(T::surface_tags)}, {4, pyramid}, {5, tex(T::surface_guide)}});
    make(G::prepare, L::prepare, {{0, depth}, {1, tex(T::prev_radiance)}, {2, tex(T::radiance)}});
    make(G::ssr, L::ssr,
         {{0, normal},
          {1, pyramid},
          {2, tex(T::radiance)},
          {3, blue_noise},
          {4, buf(B::extract_tags)},
          {5, buf(B::ray_list)},
          {6, buf(B::ray_counter)},
          {7, tex(T::reflection_noisy)},
          {8, tex(T::reflection_pdf)}});
    // Both spatial passes put their result in temp, which the temporal pass of the same signal
    // then reads. Anything else that writes temp, such as the other signal's spatial pass or a
    // bilateral pass, must not come between the two.
    make(G::ssr_spatial, L::ssr_spatial,
         {{0, normal},
          {1, pyramid},
          {2, tex(T::reflection_noisy)},
          {3, blue_noise},
          {4, buf(B::denoise_tile_list)},
          {5, tex(T::surface_tags)},
          {6, tex(T::reflection_pdf)},
          {7, tex(T::temp)},
          {8, buf(B::ray_counter)}});
    // noisy has the traced size and temp the viewport's, so at a resolution scale above 1 this
    // pass also bridges the two resolutions.
    make(G::indirect_spatial, L::indirect_spatial,
         {{0, tex(T::surface_guide)},
          {1, tex(T::noisy)},
          {2, blue_noise},
          {3, buf(B::denoise_tile_list)},
          {4, tex(T::surface_tags)},
          {5, tex(T::temp)},
          {6, buf(B::ray_counter)}});
    make(G::ssid, L::ssid,
         {{0, tex(T::surface_guide)}, {1, tex(T::radiance)}, {2, blue_noise}, {3, buf(B::ray_list)}, {4, buf(B::ray_counter)}, {5, tex(T::noisy)}});
    // Each temporal pass blends the spatial result in temp with its history.
    const auto temporal = [&](G group, T history, T destination) {
        make(group, L::temporal,
             {{0, motion_vectors},
              {1, depth},
              {2, tex(T::temp)},
              {3, tex(history)},
              {4, buf(B::denoise_tile_list)},
              {5, tex(T::surface_tags)},
              {6, tex(destination)},
              {7, buf(B::ray_counter)},
              {8, previous_depth}});
    };
    // radiance is an input of both tracers before it becomes this pass's destination, so the
    // tracers have to run first.
    temporal(G::temporal, T::prev_indirect, T::radiance);
    temporal(G::ssr_temporal, T::prev_reflection, T::reflection);
    // Both bilateral pairs filter into temp and back.
    const auto bilateral = [&](G group, T source, T destination) {
        make(group, L::denoise,
             {{0, tex(T::surface_guide)}, {1, tex(source)}, {2, buf(B::denoise_tile_list)}, {3, tex(destination)}, {4, buf(B::ray_counter)}});
    };
    // A pair ends in the texture it started from. The upsample group can therefore bind radiance
    // and reflection without knowing whether the pairs ran.
    bilateral(G::denoise1, T::radiance, T::temp);
    bilateral(G::denoise2, T::temp, T::radiance);
    bilateral(G::ssr_denoise1, T::reflection, T::temp);
    bilateral(G::ssr_denoise2, T::temp, T::reflection);
    // One set serves the differing filter parameters; the entry is chosen when binding, by an
    // offset from DenoiseParamsBuffer.
    make(G::denoise_dynamic, L::denoise_dynamic, {{0, gpu::BufferBinding{shared.denoise_params, 0, kDenoiseParamsUniformSize}}});
    // ssgi and ssao have the target's size while the inputs radiance and reflection have the
    // viewport's, which differ when a camera covers part of its target.
    make(G::upsample, L::upsample,
         {{0, depth},
          {1, prepass_normals},
          {2, tex(T::radiance)},
          {3, tex(T::reflection)},
          {4, deferred_prepass},
          {5, tex(T::ssgi)},
          {6, tex(T::ssao)}});
    make(G::tile_compact, L::tile_compact,
         {{0, tex(T::surface_tags)}, {1, buf(B::extract_tags)}, {2, buf(B::ray_list)}, {3, buf(B::denoise_tile_list)}, {4, buf(B::ray_counter)}});
    make(G::prepare_indirect_args, L::indirect_args, {{0, buf(B::ray_counter)}, {1, buf(B::indirect_args)}});
    // This layout belongs to the deferred lighting and not to the effect's pipelines, so make
    // cannot look it up. Without it the group stays VK_NULL_HANDLE and the others are still
    // returned.
    if (shared.resolve_layout) {
        const gpu::BindingResource resolve[] = {
            {0, tex(T::ssgi)}, {1, tex(T::ssao)}, {2, gpu::BufferBinding{shared.settings, 0, sizeof(SsgiSettings)}}};
        made.groups[static_cast<std::size_t>(G::resolve)] = cache.group(shared.resolve_layout, resolve);
    }
    return made;
}

}  // namespace render_toolkit::ssgi
