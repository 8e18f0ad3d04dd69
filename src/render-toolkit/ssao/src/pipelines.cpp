/*
 * Sets up the GPU objects the occlusion passes share and holds the small calculations that size
 * and configure them. The constructor creates layouts, samplers, the lookup table and the globals
 * buffer, then registers the shaders and queues the two pipelines that do not depend on quality.
 * The occlusion pipeline varies with level and jitter, so `specialize` returns its description on
 * request. The same format define goes into each of the three pipelines, which keeps their shaders
 * in step with the chosen visibility format.
 */
#include <render_toolkit/ssao/ssao_plugin.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace render_toolkit::ssao {
namespace render = render_platform::render;

namespace {

constexpr VkShaderStageFlags kCompute = VK_SHADER_STAGE_COMPUTE_BIT;
constexpr std::uint32_t kLutSize = 64;

// The span only views the braced list, whose storage lasts until the call that passed it has
// finished, so it must not be kept beyond this call.
gpu::BindGroupLayout layout_of(gpu::GpuContext& context, std::initializer_list<gpu::BindingLayoutEntry> entries) {
    return context.bindings().layout(std::span(entries.begin(), entries.size()));
}

// Rounds up, so a partly filled block still counts: 1080 over 16 gives 68, and 0 gives 0. `b` must
// not be zero and `a + b - 1` must fit in 32 bits.
std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) noexcept { return (a + b - 1) / b; }

gpu::Image hilbert_lut(gpu::GpuContext& context) {
    std::vector<std::uint16_t> texels(std::size_t{kLutSize} * kLutSize);
    // Row r, column c holds the index of the point (x = r, y = c).
    for (std::uint32_t r = 0; r < kLutSize; ++r) {
        for (std::uint32_t c = 0; c < kLutSize; ++c) texels[std::size_t{r} * kLutSize + c] = hilbert_index(r, c);
    }
    gpu::ImageDesc desc;
    desc.label = "ssao_hilbert_index_lut";
    desc.width = desc.height = kLutSize;
    desc.format = gpu::Format::r16_uint;
    // The image is filled by a copy from the CPU, which is why it needs `copy_dst` besides
    // `sampled`.
    desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    gpu::Image image = context.create_image(desc);
    context.write_image(image, 0, std::as_bytes(std::span(texels)));
    return image;
}

gpu::Sampler clamp_sampler(gpu::GpuContext& context, gpu::Filter filter, std::string label) {
    gpu::SamplerDesc desc;
    desc.mag = desc.min = filter;
    // Mip levels are not blended, even by the linear sampler; the two samplers differ just in
    // filtering within a level. The maximum level of 32 lies far above the five depth levels, so
    // it does not limit them.
    desc.mipmap = gpu::Filter::nearest;
    desc.max_lod = 32.0f;
    desc.label = std::move(label);
    return context.create_sampler(desc);
}

std::vector<gpu::ShaderDefine> format_defines(gpu::Format depth_format) {
    if (depth_format == gpu::Format::r16_float) return {{"USE_R16FLOAT"}};
    return {};
}

gpu::ComputePipelineDesc pass_pipeline(std::string label, std::string shader, std::vector<gpu::ShaderDefine> defines,
                                       const gpu::BindGroupLayout& own, const gpu::BindGroupLayout& common) {
    gpu::ComputePipelineDesc desc;
    desc.label = std::move(label);
    desc.compute = {std::move(shader), gpu::ShaderStage::compute, std::move(defines)};
    // Position in this list is the set number: the pass's own bindings are set 0 and the shared
    // ones set 1, which the shaders must match.
    desc.layout.sets = {own, common};
    return desc;
}

}  // namespace

gpu::Buffer ssao_uniform_buffer(gpu::GpuContext& context, std::string label, std::uint64_t size) {
    return context.create_buffer({std::move(label), size, gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
}

void ViewportSizeUniforms::reserve(gpu::GpuContext& context, std::uint32_t count) {
    // Returning early keeps the present buffers and strides. With a count of 0 on a new object, no
    // buffer is made at all.
    if (count <= capacity) return;
    const std::uint64_t alignment = context.limits().min_uniform_offset_alignment;
    // Dynamic offsets must be multiples of the device's alignment, so with an alignment of 256 a
    // 96-byte view record takes up 256 bytes. The strides are set before the buffers because their
    // sizes depend on them.
    view_stride = gpu::DynamicUniformWriter::stride_for(sizeof(SsaoViewUniform), alignment);
    viewport_size_stride = gpu::DynamicUniformWriter::stride_for(sizeof(ViewportSize), alignment);
    // At least doubling avoids a new allocation for each added view: going from 3 to 4 views makes
    // room for 6. The new buffers do not take over old records, so records have to be written
    // after this call.
    capacity = std::max(count, 2 * capacity);
    views = ssao_uniform_buffer(context, "ssao_view_uniforms", view_stride * capacity);
    viewport_sizes = ssao_uniform_buffer(context, "ssao_viewport_size_uniforms", viewport_size_stride * capacity);
}

bool supports_ssao(const gpu::DeviceLimits& limits) noexcept {
    return limits.max_storage_textures_per_shader_stage >= kRequiredStorageTextures;
}

gpu::Format ssao_depth_format(VkFormatFeatureFlags r16_float_features) noexcept {
    // The test is for the storage image feature, since the passes write these textures from a
    // compute shader; being able to sample the format is not enough.
    return (r16_float_features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) != 0 ? gpu::Format::r16_float : gpu::Format::r32_float;
}

// Goes from the largest quadrant to the smallest, adding the cells skipped before the current one,
// then turning the coordinates into that quadrant's frame. For example (0, 0), (1, 0), (1, 1), (0,
// 1) give 0, 1, 2, 3, and (63, 0) gives 4095, the largest index, which fits the 16-bit texel.
// Coordinates from 64 up behave like their remainder modulo 64.
std::uint16_t hilbert_index(std::uint32_t x, std::uint32_t y) noexcept {
    std::uint32_t index = 0;
    for (std::uint32_t level = kLutSize / 2; level > 0; level /= 2) {
        const std::uint32_t rx = (x & level) != 0 ? 1 : 0;
        const std::uint32_t ry = (y & level) != 0 ? 1 : 0;
        // The expression numbers the quadrants along the curve: (rx, ry) of (0, 0), (0, 1), (1,
        // 1), (1, 0) become 0, 1, 2, 3. It must be added before the coordinates are changed below.
        index += level * level * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                // Mirroring across the full 63 also flips bits already handled, which does no harm
                // because later rounds read lower bits only.
                x = kLutSize - 1 - x;
                y = kLutSize - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return static_cast<std::uint16_t>(index);
}

SsaoWorkgroups ssao_workgroups(std::uint32_t width, std::uint32_t height) noexcept {
    // Occlusion and denoise cover 8 x 8 pixels per group and the depth pass 16 x 16, so 1920 x
    // 1080 needs 240 x 135 and 120 x 68 groups.
    const std::array<std::uint32_t, 2> per_pixel{ceil_div(width, 8), ceil_div(height, 8)};
    return {{ceil_div(width, 16), ceil_div(height, 16)}, per_pixel, per_pixel};
}

Eigen::Vector2i ssao_pixel_origin(const render::ExtractedView& view) noexcept {
    // The division has to come first, as its truncation drops the odd pixel: (5, 8) becomes (4,
    // 8).
    return Eigen::Vector2i(static_cast<int>(view.position.x() / 2 * 2), static_cast<int>(view.position.y() / 2 * 2));
}

ViewportSize prepare_ssao_view_data(const render::ExtractedView& view, const Eigen::Vector2f& target_size) noexcept {
    return ViewportSize{target_size, view.size.cast<float>()};
}

std::pair<ScreenSpaceAmbientOcclusionQualityLevel, bool> clamp_quality_level(const ScreenSpaceAmbientOcclusionQualityLevel& level) {
    const auto* custom = std::get_if<ScreenSpaceAmbientOcclusionQualityLevel::Custom>(&level.value);
    // Presets are returned untouched and reported as unchanged.
    if (custom == nullptr) return {level, false};
    const ScreenSpaceAmbientOcclusionQualityLevel::Custom clamped{std::clamp(custom->slice_count, 1u, kMaxCustomCount),
                                                                  std::clamp(custom->samples_per_slice_side, 1u, kMaxCustomCount)};
    // A custom level of 0 slices and 40 samples becomes 1 and 16 with the flag true. The result
    // stays a custom level, even if its counts equal those of a preset.
    return {ScreenSpaceAmbientOcclusionQualityLevel{clamped}, !(clamped == *custom)};
}

std::vector<gpu::ShaderDefine> ssao_defines(const ScreenSpaceAmbientOcclusionQualityLevel& level, bool temporal_jitter,
                                            gpu::Format depth_format) {
    // The counts are compiled into the shader, so a different count needs a different pipeline,
    // not just new uniform data.
    std::vector<gpu::ShaderDefine> defines{{"SLICE_COUNT", std::to_string(level.slice_count())},
                                           {"SAMPLES_PER_SLICE_SIDE", std::to_string(level.samples_per_slice_side())}};
    if (temporal_jitter) defines.push_back({"TEMPORAL_JITTER"});
    for (gpu::ShaderDefine& define : format_defines(depth_format)) defines.push_back(std::move(define));
    return defines;
}

// Members are initialised in the order the struct declares them, and the pipelines are queued in
// the body because they need the finished layouts. The depth layout's bindings 1 to 5 are the five
// storage textures that `supports_ssao` asks for.
SsaoExtPipelines::SsaoExtPipelines(gpu::GpuContext& context, gpu::Format format)
    : depth_format(format),
      common_layout(layout_of(context, {{0, gpu::BindingType::sampler, kCompute, 1},
                                        {1, gpu::BindingType::sampler, kCompute, 1},
                                        {2, gpu::BindingType::dynamic_uniform_buffer, kCompute, 1},
                                        {3, gpu::BindingType::dynamic_uniform_buffer, kCompute, 1}})),
      preprocess_depth_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kCompute, 1},
                                                  {1, gpu::BindingType::storage_image, kCompute, 1},
                                                  {2, gpu::BindingType::storage_image, kCompute, 1},
                                                  {3, gpu::BindingType::storage_image, kCompute, 1},
                                                  {4, gpu::BindingType::storage_image, kCompute, 1},
                                                  {5, gpu::BindingType::storage_image, kCompute, 1}})),
      ssao_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kCompute, 1},
                                      {1, gpu::BindingType::sampled_image, kCompute, 1},
                                      {2, gpu::BindingType::sampled_image, kCompute, 1},
                                      {3, gpu::BindingType::storage_image, kCompute, 1},
                                      {4, gpu::BindingType::storage_image, kCompute, 1},
                                      {5, gpu::BindingType::uniform_buffer, kCompute, 1},
                                      {6, gpu::BindingType::uniform_buffer, kCompute, 1}})),
      spatial_denoise_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kCompute, 1},
                                                 {1, gpu::BindingType::sampled_image, kCompute, 1},
                                                 {2, gpu::BindingType::storage_image, kCompute, 1}})),
      point_clamp_sampler(clamp_sampler(context, gpu::Filter::nearest, "ssao_point_clamp_sampler")),
      linear_clamp_sampler(clamp_sampler(context, gpu::Filter::linear, "ssao_linear_clamp_sampler")),
      hilbert_index_lut(hilbert_lut(context)),
      globals(ssao_uniform_buffer(context, "ssao_globals_buffer", sizeof(SsaoGlobals))) {
    // The sources go into the library before the pipelines that refer to them by path are queued.
    render::add_shader_files(context.shaders().library(), detail::embedded_shaders());
    preprocess_depth_pipeline =
        context.pipelines().queue(pass_pipeline("ssao_preprocess_depth_pipeline", "render_toolkit/ssao/preprocess_depth.comp",
                                                format_defines(depth_format), preprocess_depth_layout, common_layout));
    spatial_denoise_pipeline =
        context.pipelines().queue(pass_pipeline("ssao_spatial_denoise_pipeline", "render_toolkit/ssao/spatial_denoise.comp",
                                                format_defines(depth_format), spatial_denoise_layout, common_layout));
}

// Only describes the pipeline; queuing it and keeping its id is left to the caller. The counts are
// used as given, so a custom level should have passed through `clamp_quality_level` first.
gpu::ComputePipelineDesc SsaoExtPipelines::specialize(const ScreenSpaceAmbientOcclusionQualityLevel& level, bool temporal_jitter) const {
    return pass_pipeline("ssao_ssao_pipeline", "render_toolkit/ssao/ssao.comp", ssao_defines(level, temporal_jitter, depth_format),
                         ssao_layout, common_layout);
}

}  // namespace render_toolkit::ssao
