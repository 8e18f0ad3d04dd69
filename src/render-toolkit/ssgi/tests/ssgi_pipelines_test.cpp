// The effect's layouts, pipelines, sampler, depth pyramid format and blue
// noise: what each pipeline is made of, which are queued, and the image.

#include <render_toolkit/ssgi/blue_noise.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>
#include <render_toolkit/ssgi/shader_files.hpp>

#include <render_toolkit/io/texture/decode.hpp>

#include "test_support/render_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

using P = SsgiPipeline;
using L = SsgiLayout;

// Looks up by the enum value because labels repeat: two descriptors are called ssr_pipeline. The
// result refers into the vector passed in, so that vector must outlive it, and the pipeline must
// be present because the iterator is dereferenced directly.
const SsgiPipelineDescriptor& find(const std::vector<SsgiPipelineDescriptor>& all, P which) {
    return *std::find_if(all.begin(), all.end(), [&](const SsgiPipelineDescriptor& d) { return d.pipeline == which; });
}

// Five is the lowest accepted limit, hence the pair 5 and 4. For the pyramid only the storage bit
// decides: a format that can be sampled but not written as a storage image falls back to
// r16_float.
TEST(SsgiDevice, NeedsFiveStorageTexturesAndWritesThePyramidInR32FloatWhenItCan) {
    gpu::DeviceLimits limits;
    limits.max_storage_textures_per_shader_stage = 5;
    EXPECT_TRUE(supports_ssgi(limits));
    limits.max_storage_textures_per_shader_stage = 4;
    EXPECT_FALSE(supports_ssgi(limits));
    EXPECT_EQ(depth_pyramid_format(VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT), gpu::Format::r32_float);
    EXPECT_EQ(depth_pyramid_format(VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT), gpu::Format::r16_float);
}

TEST(SsgiLayouts, FifteenDescriptorsInOrderWithTheDepthPyramidsFormat) {
    const auto layouts = ssgi_layout_descriptors(gpu::Format::r32_float);
    const std::vector<std::pair<std::string_view, std::size_t>> expected = {
        {"ssgi_common_bind_group_layout", 5},      {"ssgi_hi_z_bind_group_layout", 6},
        {"ssgi_hi_z_bind_group_layout", 3},        {"surface_tags_bind_group_layout", 6},
        {"prepare_bind_group_layout", 3},          {"ssr_bind_group_layout", 9},
        {"ssr_spatial_bind_group_layout", 9},      {"indirect_spatial_bind_group_layout", 7},
        {"ssid_bind_group_layout", 6},             {"temporal_bind_group_layout", 9},
        {"denoise_bind_group_layout", 5},          {"denoise_dynamic_bind_group_layout", 1},
        {"upsample_bind_group_layout", 7},         {"tile_compact_bind_group_layout", 5},
        {"indirect_args_bind_group_layout", 2}};
    // Stops the test on a wrong count, since the loop indexes the expected table and later checks
    // reach into fixed positions up to layouts[14].
    ASSERT_EQ(layouts.size(), expected.size());
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        EXPECT_EQ(layouts[i].label, expected[i].first) << i;
        EXPECT_EQ(layouts[i].entries.size(), expected[i].second) << layouts[i].label;
    }
    // One label, two layouts.
    EXPECT_FALSE(layouts[1] == layouts[2]);
    // Binding 0 is the sampler and bindings 1 to 4 are the dynamic uniforms, so the size for
    // binding i sits at i - 1: binding 3 needs at least 24 bytes. These minimums have to change
    // together with the uniform structures behind them.
    const auto& common = layouts[0].entries;
    EXPECT_EQ(common[0].kind, SsgiBindingKind::sampler);
    const std::uint64_t uniform_sizes[] = {784, 320, 24, 64};
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(common[i].kind, SsgiBindingKind::dynamic_uniform) << i;
        EXPECT_EQ(common[i].min_binding_size, uniform_sizes[i - 1]) << i;
    }
    EXPECT_EQ(layouts[11].entries[0].min_binding_size, 16u);
    // Storage entries name their formats; the pyramid's follow its format.
    for (const gpu::Format d : {gpu::Format::r32_float, gpu::Format::r16_float}) {
        // Only the pyramid's own storage entries change with the format: bindings 1 to 5 of the
        // first hi_z layout and 1 and 2 of the second. The storage entries checked in the surface
        // tags and upsample layouts stay r16_float in both rounds.
        const auto with = ssgi_layout_descriptors(d);
        for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(with[1].entries[i].format, d) << i;
        EXPECT_EQ(with[2].entries[1].format, d);
        EXPECT_EQ(with[2].entries[2].format, d);
        EXPECT_EQ(with[3].entries[3].format, gpu::Format::r16_float);
        EXPECT_EQ(with[12].entries[6].format, gpu::Format::r16_float);
    }
    // A binding number is simply the entry's position in its descriptor, so inserting or
    // reordering an entry renumbers those after it and the shaders must follow. A format is
    // present exactly when the entry is a storage texture.
    for (const SsgiLayoutDescriptor& layout : layouts) {
        const auto entries = binding_layout_entries(layout);
        for (std::uint32_t b = 0; b < entries.size(); ++b) {
            EXPECT_EQ(entries[b].binding, b);
            EXPECT_EQ(entries[b].stages, VkShaderStageFlags{VK_SHADER_STAGE_COMPUTE_BIT});
            EXPECT_EQ(entries[b].count, 1u);
            const bool storage = layout.entries[b].kind == SsgiBindingKind::storage_texture;
            EXPECT_EQ(entries[b].type == gpu::BindingType::storage_image, storage) << layout.label << " " << b;
            EXPECT_EQ(layout.entries[b].format.has_value(), storage) << layout.label << " " << b;
        }
    }
    EXPECT_EQ(binding_layout_entries(layouts[0])[1].type, gpu::BindingType::dynamic_uniform_buffer);
    EXPECT_EQ(binding_layout_entries(layouts[14])[1].type, gpu::BindingType::storage_buffer);
}

TEST(SsgiPipelineDescriptors, TwentyOneInQueueOrderWithTheirDefinesAndGroups) {
    const auto all = ssgi_pipeline_descriptors(gpu::Format::r32_float);
    ASSERT_EQ(all.size(), kSsgiPipelineCount);
    const std::vector<std::string_view> labels = {
        "ssgi_hi_z_pipeline",           "ssgi_hi_z_additional_pipeline",  "ssgi_surface_tags_pipeline",
        "tile_compact_mirror_pipeline", "tile_compact_glossy_pipeline",   "tile_compact_indirect_pipeline",
        "ssgi_prepare_pipeline",        "ssr_pipeline",                   "ssr_pipeline",
        "ssr_mirror_spatial_pipeline",  "ssr_glossy_spatial_pipeline",    "ssid_pipeline",
        "indirect_spatial_pipeline",    "temporal_pipeline",              "ssr_mirror_temporal_pipeline",
        "ssr_glossy_temporal_pipeline", "denoise_pipeline",               "ssr_mirror_denoise_pipeline",
        "ssr_glossy_denoise_pipeline",  "upsample_pipeline",              "indirect_args_pipeline"};
    // One slot per enum value. With 21 descriptors and 21 slots, all slots being set means that no
    // pipeline is missing and none is listed twice, which the labels could not show because
    // ssr_pipeline occurs twice.
    std::vector<bool> slots(kSsgiPipelineCount, false);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].label, labels[i]) << i;
        slots[static_cast<std::size_t>(all[i].pipeline)] = true;
    }
    EXPECT_EQ(std::count(slots.begin(), slots.end(), true), 21) << "every slot filled once";

    using Defines = std::vector<std::string_view>;
    // The pyramid was asked for in r32_float, so its two pipelines carry no USE_R16FLOAT here,
    // while prepare, the traces and the filters checked below have it regardless. Compaction gets
    // just the define for its kind of ray.
    EXPECT_EQ(find(all, P::depth_pyramid).defines, Defines{});
    EXPECT_EQ(find(all, P::depth_pyramid_additional).defines, Defines{"HIERARCHICAL_DEPTH_ADDITIONAL"});
    EXPECT_EQ(find(all, P::surface_tags).defines, Defines{});
    EXPECT_EQ(find(all, P::mirror_compaction).defines, Defines{"MIRROR_RAY"});
    EXPECT_EQ(find(all, P::indirect_compaction).defines, Defines{"INDIRECT_RAY"});
    EXPECT_EQ(find(all, P::prepare).defines, Defines{"USE_R16FLOAT"});
    EXPECT_EQ(find(all, P::mirror_spatial).defines, Defines{"USE_R16FLOAT"});
    EXPECT_EQ(find(all, P::mirror_bilateral).defines, Defines{"USE_R16FLOAT"});
    EXPECT_EQ(find(all, P::indirect_arguments).defines, Defines{});
    // Same label, other defines.
    EXPECT_EQ(find(all, P::mirror_reflection_trace).defines, (Defines{"MIRROR_RAY", "USE_R16FLOAT"}));
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the comma between the two names would otherwise split the macro's arguments.
    EXPECT_EQ(find(all, P::glossy_reflection_trace).defines, (Defines{"GLOSSY_RAY", "USE_R16FLOAT"}));

    // The comparison is ordered, so the sequence of bind groups is part of what is checked: the
    // bilateral pass takes its own group first, then the common one, then the dynamic one that
    // selects its record.
    EXPECT_EQ(find(all, P::depth_pyramid).groups, (std::vector<L>{L::hi_z, L::common}));
    EXPECT_EQ(find(all, P::glossy_bilateral).groups, (std::vector<L>{L::denoise, L::common, L::denoise_dynamic}));
    EXPECT_EQ(find(all, P::indirect_arguments).groups, (std::vector<L>{L::indirect_args}));
    EXPECT_EQ(find(all, P::surface_tags).shader, kSurfaceTagsShader);
    EXPECT_EQ(find(all, P::glossy_compaction).shader, kTileCompactShader);
    EXPECT_EQ(find(all, P::indirect_trace).shader, kSsidShader);

    // Switching the pyramid to r16_float affects only the first two descriptors, the ones that
    // write it. The loop therefore starts at index 2 and expects the remaining 19 to keep the same
    // defines.
    const auto r16 = ssgi_pipeline_descriptors(gpu::Format::r16_float);
    EXPECT_EQ(find(r16, P::depth_pyramid).defines, Defines{"USE_R16FLOAT"});
    EXPECT_EQ(find(r16, P::depth_pyramid_additional).defines, (Defines{"HIERARCHICAL_DEPTH_ADDITIONAL", "USE_R16FLOAT"}));
    for (std::size_t i = 2; i < r16.size(); ++i) EXPECT_EQ(r16[i].defines, all[i].defines) << r16[i].label;
}

// Nearest filtering in all three settings returns one stored texel instead of a mix, which matters
// for depth, where an average across an edge belongs to no surface. The upper level bound of 32
// does not cut off a pyramid: even a 16384 texel side has only 15 levels.
TEST(SsgiPointClampSampler, FiltersNearestAndClamps) {
    const gpu::SamplerDesc desc = point_clamp_sampler_desc();
    EXPECT_EQ(desc.mag, gpu::Filter::nearest);
    EXPECT_EQ(desc.min, gpu::Filter::nearest);
    EXPECT_EQ(desc.mipmap, gpu::Filter::nearest);
    EXPECT_EQ(desc.address, gpu::AddressMode::clamp_to_edge);
    EXPECT_EQ(desc.max_lod, 32.0f);
    EXPECT_FALSE(desc.compare);
    EXPECT_TRUE(desc.label.empty());
}

// Four independent masks whose levels 0..254 each appear 16 or 17 times and
// whose neighbours differ more than those of white noise.
TEST(SsgiBlueNoise, FourUncorrelatedChannelsOfEvenlyUsedLevelsWithDistantNeighbours) {
    const io::texture::DynamicImage image = io::texture::dyn_image_from_buffer(blue_noise_png(), std::nullopt);
    ASSERT_EQ(image.layout, io::texture::PixelLayout::RGBA8);
    ASSERT_EQ(image.width, kBlueNoiseSize);
    ASSERT_EQ(image.height, kBlueNoiseSize);
    // Coordinates wrap at 64, so the right neighbour of column 63 is column 0. The image is thus
    // judged as a repeating tile, and a visible seam would count against it.
    const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) {
        return static_cast<double>(image.bytes[(std::size_t{y % 64} * 64 + x % 64) * 4 + c]);
    };
    std::array<std::vector<double>, 4> channels;
    for (std::uint32_t c = 0; c < 4; ++c) {
        // The 4096 pixels shared among 255 levels give 16 each with 16 left over (255 * 16 =
        // 4080), so an even spread has 16 levels used 17 times and the others 16 times. Level 255
        // must not occur, and so the minimum and maximum stop before it.
        std::array<int, 256> counts{};
        double neighbour_difference = 0.0;
        for (std::uint32_t y = 0; y < 64; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                ++counts[static_cast<std::size_t>(at(x, y, c))];
                channels[c].push_back(at(x, y, c));
                // Looking only right and down visits each neighbouring pair once. That makes two
                // differences per pixel, hence the division by 2 * 4096 below.
                neighbour_difference += std::abs(at(x, y, c) - at(x + 1, y, c)) + std::abs(at(x, y, c) - at(x, y + 1, c));
            }
        }
        EXPECT_EQ(counts[255], 0) << c;
        EXPECT_GE(*std::min_element(counts.begin(), counts.begin() + 255), 16) << c;
        EXPECT_LE(*std::max_element(counts.begin(), counts.begin() + 255), 17) << c;
        // White noise of these levels differs by 85 on average.
        EXPECT_GT(neighbour_difference / (2.0 * 4096.0), 95.0) << c;
    }
    // Checks the six distinct channel pairs with the correlation coefficient. The sums are not
    // divided by the sample count because that factor cancels in the quotient. For 4096
    // independent samples the coefficient scatters by about 1 / 64, or 0.016, so a limit of 0.1
    // leaves ample room for chance.
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = a + 1; b < 4; ++b) {
            double mean_a = 0.0, mean_b = 0.0;
            for (std::size_t i = 0; i < 4096; ++i) mean_a += channels[a][i] / 4096.0, mean_b += channels[b][i] / 4096.0;
            double cov = 0.0, var_a = 0.0, var_b = 0.0;
            for (std::size_t i = 0; i < 4096; ++i) {
                cov += (channels[a][i] - mean_a) * (channels[b][i] - mean_b);
                var_a += (channels[a][i] - mean_a) * (channels[a][i] - mean_a);
                var_b += (channels[b][i] - mean_b) * (channels[b][i] - mean_b);
            }
            EXPECT_LT(std::abs(cov / std::sqrt(var_a * var_b)), 0.1) << a << " " << b;
        }
    }
}

// Gives the tests a context with validation and fails them on any message it recorded. TearDown
// runs after the test body has ended, so messages raised while destroying the body's pipelines are
// caught too. Comparing with an empty vector prints the messages on failure.
class SsgiPipelinesOnDevice : public ::testing::Test {
protected:
    std::shared_ptr<gpu::GpuContext> context = render_platform::render::testing::validated_context();
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }
};

TEST_F(SsgiPipelinesOnDevice, QueuesOnlyThePipelinesWhoseShadersExistAndIsNotReadyWithoutTheRest) {
    // The shader has to be in the library before ScreenSpaceGiPipelines is constructed, because
    // the constructor decides what to queue. Its two buffers at set 0, bindings 0 and 1, match the
    // two entries of the indirect_args layout, which lets the pipeline build.
    context->shaders().library().add(std::string(kPrepareIndirectArgsShader), R"glsl(#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) readonly buffer Counters { uint counters[]; };
layout(set = 0, binding = 1) buffer Arguments { uint arguments[]; };
void main() { arguments[0] = counters[0]; }
)glsl");
    const ScreenSpaceGiPipelines pipelines(*context, gpu::Format::r32_float);
    for (std::size_t i = 0; i < kSsgiPipelineCount; ++i) {
        EXPECT_EQ(pipelines.pipelines[i].has_value(), static_cast<P>(i) == P::indirect_arguments) << i;
    }
    // Queuing does not yet build anything the test can rely on; process() takes the queued
    // pipeline to the ready state. The set as a whole still reports not ready, since the other 20
    // pipelines have no id.
    context->pipelines().process();
    EXPECT_EQ(context->pipelines().state(*pipelines.pipeline(P::indirect_arguments)), gpu::PipelineState::ready);
    EXPECT_FALSE(pipelines.ready(context->pipelines()));
}

TEST_F(SsgiPipelinesOnDevice, WithTheEffectsShadersEveryPresentShaderIsQueuedUnderItsOwnId) {
    add_ssgi_shader_files(context->shaders().library());
    const ScreenSpaceGiPipelines pipelines(*context, gpu::Format::r32_float);
    const gpu::ShaderLibrary& library = context->shaders().library();
    std::vector<gpu::PipelineId> ids;
    for (const SsgiPipelineDescriptor& d : ssgi_pipeline_descriptors(gpu::Format::r32_float)) {
        const auto id = pipelines.pipeline(d.pipeline);
        // The expectation is taken from the library itself, so a pipeline must have an id exactly
        // when its shader was found. Only real ids are collected for the checks that follow.
        EXPECT_EQ(id.has_value(), library.find(d.shader) != nullptr) << d.label;
        if (id) ids.push_back(*id);
    }
    // The shaders agree with their layouts.
    context->pipelines().process();
    for (const gpu::PipelineId id : ids) {
        EXPECT_EQ(context->pipelines().state(id), gpu::PipelineState::ready) << context->pipelines().failure(id);
    }
    // Sorting brings equal ids together, which adjacent_find needs in order to see a duplicate.
    // The two ssr pipelines are the likeliest to collide, as they share a label and differ in
    // their ray define.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two pipelines share an id";
    // One layout per distinct descriptor, whatever the labels.
    EXPECT_NE(pipelines.layout(L::hi_z).handle(), pipelines.layout(L::hi_z_additional).handle());
    EXPECT_EQ(pipelines.layout(L::hi_z).entries().size(), 6u);
    EXPECT_EQ(pipelines.depth_pyramid_format, gpu::Format::r32_float);
    EXPECT_TRUE(pipelines.point_clamp_sampler);
}

// The bytes must reach the shader as plain numbers: in rgba8_unorm a level of 128 samples as about
// 0.502, whereas an sRGB format would turn it into about 0.216 and spoil the even spread of
// levels. A single mip level also avoids averaged copies of the noise.
TEST_F(SsgiPipelinesOnDevice, TheBlueNoiseImageHoldsTheFilesBytesInALinearFormat) {
    const ScreenSpaceGiPipelines pipelines(*context, gpu::Format::r16_float);
    EXPECT_EQ(pipelines.depth_pyramid_format, gpu::Format::r16_float);
    const gpu::Image& image = pipelines.blue_noise;
    EXPECT_EQ(image.format(), gpu::Format::rgba8_unorm);
    EXPECT_EQ(image.desc().mip_levels, 1u);
    context->poll(true);
    const gpu::ImageData read = context->read_image(image).value();
    const io::texture::DynamicImage file = io::texture::dyn_image_from_buffer(blue_noise_png(), std::nullopt);
    // Must be an assert: std::equal gets only a start for its second range and would read past the
    // end if the image read back were shorter than the decoded file.
    ASSERT_EQ(read.bytes.size(), file.bytes.size());
    EXPECT_TRUE(std::equal(file.bytes.begin(), file.bytes.end(), reinterpret_cast<const std::uint8_t*>(read.bytes.data())));
}

}  // namespace
}  // namespace render_toolkit::ssgi
