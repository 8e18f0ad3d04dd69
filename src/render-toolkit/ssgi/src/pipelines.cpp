/*
 * Describes the binding layouts and compute pipelines of the effect as plain tables and builds the
 * GPU objects from them. ScreenSpaceGiPipelines first makes the layouts, the blue noise image and
 * the sampler, then queues a pipeline for each descriptor whose shader is in the library. Queued
 * pipelines become usable later, and ready reports when the full set is. The pyramid format runs
 * through both tables and must be the same in each, since it sets the storage format and the
 * shader define together.
 */
#include <render_toolkit/ssgi/pipelines.hpp>

#include <render_toolkit/ssgi/blue_noise.hpp>
#include <render_toolkit/ssgi/shader_files.hpp>

#include <render_toolkit/io/texture/decode.hpp>

#include <algorithm>
#include <string>

namespace render_toolkit::ssgi {
namespace {

using K = SsgiBindingKind;
using L = SsgiLayout;
using P = SsgiPipeline;

constexpr gpu::Format kRgba16 = gpu::Format::rgba16_float;
constexpr gpu::Format kR16 = gpu::Format::r16_float;

SsgiBindingEntry texture(std::string_view name, K kind = K::float_texture) { return {name, kind, std::nullopt, 0}; }
SsgiBindingEntry storage(std::string_view name, gpu::Format format) { return {name, K::storage_texture, format, 0}; }
// The format and size given by these helpers stay in the descriptor table; binding_layout_entries
// passes on only the kind.
SsgiBindingEntry buffer(std::string_view name, K kind) { return {name, kind, std::nullopt, 4}; }
SsgiBindingEntry uniform(std::string_view name, std::uint64_t size) { return {name, K::dynamic_uniform, std::nullopt, size}; }

// Float, unfilterable, uint and depth textures all fall to the default and become sampled images.
// Read-only and read-write buffers also become one type, so the difference between them exists
// only in the table. A new kind that is not a texture needs its own case, or it would silently be
// bound as an image.
gpu::BindingType binding_type(K kind) noexcept {
    switch (kind) {
        case K::sampler: return gpu::BindingType::sampler;
        case K::dynamic_uniform: return gpu::BindingType::dynamic_uniform_buffer;
        case K::storage_texture: return gpu::BindingType::storage_image;
        case K::read_only_storage_buffer:
        case K::read_write_storage_buffer: return gpu::BindingType::storage_buffer;
        default: return gpu::BindingType::sampled_image;
    }
}

// The file's pixels as stored: linear, no mips, uncompressed.
gpu::Image upload_blue_noise(gpu::GpuContext& context) {
    const io::texture::DynamicImage decoded = io::texture::dyn_image_from_buffer(blue_noise_png(), std::nullopt);
    const std::vector<std::uint8_t> rgba = io::texture::to_rgba8(decoded);
    gpu::ImageDesc desc;
    desc.label = "blue_noise.png";
    desc.width = decoded.width;
    desc.height = decoded.height;
    // A unorm format hands the shader the stored values divided by 255. An sRGB format would bend
    // them on sampling and spoil the even spread of the noise.
    desc.format = gpu::Format::rgba8_unorm;
    desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    gpu::Image image = context.create_image(desc);
    // to_rgba8 yields four bytes per pixel, which matches the format above whatever channels the
    // file had.
    context.write_image(image, 0, std::as_bytes(std::span(rgba)));
    return image;
}

}  // namespace

// Among the layouts below, hi_z binds the most storage textures at once: five, for mips 0 to 4.
bool supports_ssgi(const gpu::DeviceLimits& limits) noexcept {
    return limits.max_storage_textures_per_shader_stage >= kRequiredStorageTextures;
}

// Storage support for r32_float decides the precision; without that bit, the pyramid falls back to
// r16_float. The result has to reach the layouts and the pipeline descriptors alike, because a
// shader built for one format cannot write through a layout made for the other.
gpu::Format depth_pyramid_format(VkFormatFeatureFlags r32_float_features) noexcept {
    return (r32_float_features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) != 0 ? gpu::Format::r32_float : gpu::Format::r16_float;
}

// Position carries meaning twice here. The constructor builds layouts[i] from the i-th descriptor,
// so the order has to follow SsgiLayout, and an entry's place in its list becomes its binding
// number. In the ssr layout, for example, ray_counters is binding 6 and the ssr target binding 7,
// so inserting an entry before them shifts both and breaks the match with the shader.
std::array<SsgiLayoutDescriptor, kSsgiLayoutCount> ssgi_layout_descriptors(gpu::Format d) {
    const SsgiBindingEntry normals = texture("normals");
    const SsgiBindingEntry hi_z_depth = texture("hi_z_depth");
    const SsgiBindingEntry guide = texture("surface_guide", K::uint_texture);
    const SsgiBindingEntry radiance = texture("radiance_tex");
    const SsgiBindingEntry blue_noise = texture("blue_noise", K::unfilterable_float_texture);
    const SsgiBindingEntry raw_depth = texture("raw_depth", K::depth_texture);
    const SsgiBindingEntry ray_counters = buffer("ray_counters", K::read_only_storage_buffer);
    const SsgiBindingEntry tile_list = buffer("denoise_tile_list", K::read_only_storage_buffer);
    return {{
        {"ssgi_common_bind_group_layout",
         {{"point_clamp_sampler", K::sampler, std::nullopt, 0},
          uniform("view", 784),
          uniform("view_prev", 320),
          uniform("sample_data", 24),
          uniform("ssgiSettings", 64)}},
        {"ssgi_hi_z_bind_group_layout",
         {raw_depth, storage("hi_z_mip0", d), storage("hi_z_mip1", d), storage("hi_z_mip2", d), storage("hi_z_mip3", d),
          storage("hi_z_mip4", d)}},
        {"ssgi_hi_z_bind_group_layout",
         {texture("hi_z", K::unfilterable_float_texture), storage("hi_z_mip5", d), storage("hi_z_mip6", d)}},
        {"surface_tags_bind_group_layout",
         {raw_depth, texture("deferred_prepass_tex", K::uint_texture), storage("normal_tex", kRgba16),
          storage("surface_tags_tex", kR16), hi_z_depth, storage("surface_guide", gpu::Format::rgba32_uint)}},
        {"prepare_bind_group_layout", {raw_depth, texture("prev_radiance_tex"), storage("radiance_tex", kRgba16)}},
        {"ssr_bind_group_layout",
         {normals, hi_z_depth, radiance, blue_noise, buffer("extract_tags", K::read_only_storage_buffer),
          buffer("ray_list", K::read_only_storage_buffer), ray_counters, storage("ssr", kRgba16), storage("pdf_tex", kRgba16)}},
        {"ssr_spatial_bind_group_layout",
         {normals, hi_z_depth, radiance, blue_noise, tile_list, texture("surface_tags_tex", K::unfilterable_float_texture),
          texture("pdf_tex"), storage("ssr", kRgba16), ray_counters}},
        {"indirect_spatial_bind_group_layout",
         {guide, radiance, blue_noise, tile_list, texture("surface_tags_tex"), storage("ssid", kRgba16),
          ray_counters}},
        {"ssid_bind_group_layout",
         {guide, radiance, blue_noise, buffer("ray_list", K::read_only_storage_buffer), ray_counters, storage("ssid", kRgba16)}},
        {"temporal_bind_group_layout",
         {texture("motion_vector_tex"), raw_depth, radiance, texture("prev_radiance_tex"), tile_list,
          texture("surface_tags_tex", K::unfilterable_float_texture), storage("combine_radiance_tex", kRgba16), ray_counters,
          texture("prev_depth", K::depth_texture)}},
        {"denoise_bind_group_layout",
         {guide, texture("noise_radiance_tex"), tile_list, storage("radiance_tex", kRgba16),
          ray_counters}},
        {"denoise_dynamic_bind_group_layout", {uniform("denoise_params", 16)}},
        {"upsample_bind_group_layout",
         {texture("depths", K::depth_texture), normals, texture("irradiance_tex"), radiance,
          texture("deferred_prepass_tex", K::uint_texture), storage("ssgi", kRgba16), storage("ssao", kR16)}},
        {"tile_compact_bind_group_layout",
         {texture("surface_tags_tex", K::unfilterable_float_texture), buffer("extract_roughness", K::read_write_storage_buffer),
          buffer("ray_list", K::read_write_storage_buffer), buffer("denoise_tile_list", K::read_write_storage_buffer),
          buffer("ray_counters", K::read_write_storage_buffer)}},
        {"indirect_args_bind_group_layout", {ray_counters, buffer("indirect_args", K::read_write_storage_buffer)}},
    }};
}

std::vector<gpu::BindingLayoutEntry> binding_layout_entries(const SsgiLayoutDescriptor& descriptor) {
    std::vector<gpu::BindingLayoutEntry> entries;
    entries.reserve(descriptor.entries.size());
    for (std::uint32_t binding = 0; binding < descriptor.entries.size(); ++binding) {
        // Bindings are visible to the compute stage only and hold one descriptor each, not an
        // array.
        entries.push_back({binding, binding_type(descriptor.entries[binding].kind), VK_SHADER_STAGE_COMPUTE_BIT, 1});
    }
    return entries;
}

// The order of a descriptor's groups gives the set numbers: its own layout is set 0 and common is
// set 1, as record_compute binds them. The indirect argument pipeline has set 0 alone. The mirror,
// glossy and indirect variants of a pass share a shader file and differ by defines; MIRROR_RAY is
// given only to compaction and trace, so the mirror filters run the shader without a ray define.
std::vector<SsgiPipelineDescriptor> ssgi_pipeline_descriptors(gpu::Format pyramid) {
    // Only the two pyramid pipelines switch this define with the format. The other pipelines that
    // use it set it unconditionally, because it does not depend on the pyramid there.
    const bool r16 = pyramid == gpu::Format::r16_float;
    std::vector<std::string_view> pyramid_defines;
    if (r16) pyramid_defines.push_back("USE_R16FLOAT");
    std::vector<std::string_view> additional_defines{"HIERARCHICAL_DEPTH_ADDITIONAL"};
    if (r16) additional_defines.push_back("USE_R16FLOAT");
    // The third layout is set 2, where record_compute binds the record chosen by dynamic offset.
    const std::vector<L> bilateral{L::denoise, L::common, L::denoise_dynamic};
    return {
        {P::depth_pyramid, "ssgi_hi_z_pipeline", kPreprocessDepthShader, "hierarchical_depth", pyramid_defines, {L::hi_z, L::common}},
        {P::depth_pyramid_additional, "ssgi_hi_z_additional_pipeline", kPreprocessDepthShader, "hierarchical_depth_additional",
         additional_defines, {L::hi_z_additional, L::common}},
        {P::surface_tags, "ssgi_surface_tags_pipeline", kSurfaceTagsShader, "surface_tags", {}, {L::surface_tags, L::common}},
        {P::mirror_compaction, "tile_compact_mirror_pipeline", kTileCompactShader, "tile_compact", {"MIRROR_RAY"},
         {L::tile_compact, L::common}},
        {P::glossy_compaction, "tile_compact_glossy_pipeline", kTileCompactShader, "tile_compact", {"GLOSSY_RAY"},
         {L::tile_compact, L::common}},
        {P::indirect_compaction, "tile_compact_indirect_pipeline", kTileCompactShader, "tile_compact", {"INDIRECT_RAY"},
         {L::tile_compact, L::common}},
        {P::prepare, "ssgi_prepare_pipeline", kPrepareShader, "prepare", {"USE_R16FLOAT"}, {L::prepare, L::common}},
        {P::mirror_reflection_trace, "ssr_pipeline", kSsrShader, "ssr_raytracing", {"MIRROR_RAY", "USE_R16FLOAT"}, {L::ssr, L::common}},
        {P::glossy_reflection_trace, "ssr_pipeline", kSsrShader, "ssr_raytracing", {"GLOSSY_RAY", "USE_R16FLOAT"}, {L::ssr, L::common}},
        {P::mirror_spatial, "ssr_mirror_spatial_pipeline", kDenoiseSpatialShader, "denoise_spatial", {"USE_R16FLOAT"},
         {L::ssr_spatial, L::common}},
        {P::glossy_spatial, "ssr_glossy_spatial_pipeline", kDenoiseSpatialShader, "denoise_spatial", {"GLOSSY_RAY", "USE_R16FLOAT"},
         {L::ssr_spatial, L::common}},
        {P::indirect_trace, "ssid_pipeline", kSsidShader, "ssid_raytracing", {"USE_R16FLOAT"}, {L::ssid, L::common}},
        {P::indirect_spatial, "indirect_spatial_pipeline", kDenoiseSpatialShader, "denoise_spatial", {"INDIRECT_RAY", "USE_R16FLOAT"},
         {L::indirect_spatial, L::common}},
        {P::indirect_temporal, "temporal_pipeline", kDenoiseTemporalShader, "denoise_temporal", {"INDIRECT_RAY", "USE_R16FLOAT"},
         {L::temporal, L::common}},
        {P::mirror_temporal, "ssr_mirror_temporal_pipeline", kDenoiseTemporalShader, "denoise_temporal", {"USE_R16FLOAT"},
         {L::temporal, L::common}},
        {P::glossy_temporal, "ssr_glossy_temporal_pipeline", kDenoiseTemporalShader, "denoise_temporal", {"GLOSSY_RAY", "USE_R16FLOAT"},
         {L::temporal, L::common}},
        {P::indirect_bilateral, "denoise_pipeline", kDenoiseBilateralShader, "denoise_bilateral", {"INDIRECT_RAY", "USE_R16FLOAT"},
         bilateral},
        {P::mirror_bilateral, "ssr_mirror_denoise_pipeline", kDenoiseBilateralShader, "denoise_bilateral", {"USE_R16FLOAT"}, bilateral},
        {P::glossy_bilateral, "ssr_glossy_denoise_pipeline", kDenoiseBilateralShader, "denoise_bilateral", {"GLOSSY_RAY", "USE_R16FLOAT"},
         bilateral},
        {P::upsample, "upsample_pipeline", kUpsampleShader, "upsample", {"USE_R16FLOAT"}, {L::upsample, L::common}},
        {P::indirect_arguments, "indirect_args_pipeline", kPrepareIndirectArgsShader, "prepare_indirect_args", {}, {L::indirect_args}},
    };
}

// Returns an id at once, while the pipeline itself may not be usable yet; check its state in the
// cache before binding it. The entry point name is ignored, so two descriptors that share a shader
// file are told apart by their defines alone.
gpu::PipelineId queue_ssgi_compute_pipeline(gpu::PipelineCache& cache, std::string_view label,
                                            std::span<const gpu::BindGroupLayout> layouts, std::string_view shader,
                                            std::span<const std::string_view> defines, std::string_view /*entry_point*/) {
    gpu::ComputePipelineDesc desc;
    desc.label = std::string(label);
    std::vector<gpu::ShaderDefine> shader_defines;
    for (const std::string_view define : defines) shader_defines.push_back({std::string(define)});
    desc.compute = gpu::ShaderSource(std::string(shader), gpu::ShaderStage::compute, std::move(shader_defines));
    desc.layout.sets.assign(layouts.begin(), layouts.end());
    return cache.queue(std::move(desc));
}

gpu::SamplerDesc point_clamp_sampler_desc() {
    gpu::SamplerDesc desc;
    desc.mag = desc.min = desc.mipmap = gpu::Filter::nearest;
    desc.address = gpu::AddressMode::clamp_to_edge;
    // High enough not to cut off any real mip chain: an image 16384 texels wide ends at level 14.
    desc.max_lod = 32.0f;
    return desc;
}

ScreenSpaceGiPipelines::ScreenSpaceGiPipelines(gpu::GpuContext& context, gpu::Format pyramid)
    : layout_descriptors(ssgi_layout_descriptors(pyramid)),
      blue_noise(upload_blue_noise(context)),
      point_clamp_sampler(context.create_sampler(point_clamp_sampler_desc())),
      depth_pyramid_format(pyramid) {
    // The layouts must exist before the loop below, which copies them into each pipeline's set
    // list.
    for (std::size_t i = 0; i < kSsgiLayoutCount; ++i) {
        layouts[i] = context.bindings().layout(binding_layout_entries(layout_descriptors[i]));
    }
    const gpu::ShaderLibrary& library = context.shaders().library();
    for (const SsgiPipelineDescriptor& descriptor : ssgi_pipeline_descriptors(pyramid)) {
        // A missing shader leaves its slot empty, and ready then stays false for good, so the
        // whole effect is skipped instead of running with a gap. The shader files therefore have
        // to be in the library before this constructor runs.
        if (library.find(descriptor.shader) == nullptr) continue;
        std::vector<gpu::BindGroupLayout> groups;
        for (const SsgiLayout group : descriptor.groups) groups.push_back(layout(group));
        // Stored by enum value, so the order of the descriptor table does not matter.
        pipelines[static_cast<std::size_t>(descriptor.pipeline)] = queue_ssgi_compute_pipeline(
            context.pipelines(), descriptor.label, groups, descriptor.shader, descriptor.defines, descriptor.entry_point);
    }
}

// An empty slot, a pipeline still being built and one that failed all count as not ready. The id
// is tested first, so an empty slot is never dereferenced.
bool ScreenSpaceGiPipelines::ready(const gpu::PipelineCache& cache) const {
    return std::all_of(pipelines.begin(), pipelines.end(),
                       [&](const std::optional<gpu::PipelineId>& id) { return id && cache.state(*id) == gpu::PipelineState::ready; });
}

}  // namespace render_toolkit::ssgi
