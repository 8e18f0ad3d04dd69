// Per-view preparation: the textures' and buffers' sizes, what a resize
// keeps, the uniform records at the device's alignment, extraction and the
// views that drop out, and history that stays with its own camera.

#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

using T = SsgiTexture;
using B = SsgiBuffer;

// Checks per-view preparation at three levels: the size and descriptor functions on their own,
// prepare_resources called directly with an earlier result, and the plugin run through
// app.update(). What lasts between frames belongs to a camera: its entry in SsgiViews and its
// counters in SampleDataBuffer, both keyed by the entity's bits. Image and buffer ids serve as
// evidence throughout: an unchanged id means the object and its contents were kept, a new one that
// it was made again.
const gpu::ImageDesc& desc_of(const std::array<gpu::ImageDesc, kSsgiTextureCount>& all, T which) {
    return all[static_cast<std::size_t>(which)];
}
const gpu::BufferDesc& desc_of(const std::array<gpu::BufferDesc, kSsgiBufferCount>& all, B which) {
    return all[static_cast<std::size_t>(which)];
}
Size2 size_of(const gpu::ImageDesc& desc) { return Size2(desc.width, desc.height); }

TEST(SsgiResourceSizes, FollowTheViewportTheTargetAndTheScale) {
    // Traced sizes are the viewport divided by the scale, rounded up: 1001 / 8 gives 126 and 7 / 8
    // gives 1. The pyramid rounds the viewport up to multiples of 64, so 1080 becomes 1088 and 7
    // becomes 64. Pixel buffers hold 4 bytes per viewport pixel. The tile list holds 4 bytes per
    // started 8 x 8 tile of the viewport, whatever the scale: 100 x 60 has 13 x 8 tiles and needs
    // 416 bytes.
    const struct {
        Size2 viewport, target;
        std::uint32_t scale;
        Size2 traced, pyramid;
        std::uint64_t pixel_buffer, tile_list;
    } cases[] = {
        {{1920, 1080}, {1920, 1080}, 2, {960, 540}, {1920, 1088}, 8'294'400, 129'600},
        {{1001, 7}, {1001, 7}, 8, {126, 1}, {1024, 64}, 1001 * 7 * 4, 126 * 4},
        {{100, 60}, {120, 70}, 1, {100, 60}, {128, 64}, 100 * 60 * 4, 13 * 8 * 4},
        {{10, 64}, {10, 64}, 4, {3, 16}, {64, 64}, 10 * 64 * 4, 2 * 8 * 4},
        {{17, 9}, {64, 64}, 4, {5, 3}, {64, 64}, 17 * 9 * 4, 3 * 2 * 4},
    };
    for (const auto& c : cases) {
        const SsgiViewSizes sizes = ssgi_view_sizes(c.viewport, c.target, c.scale);
        EXPECT_EQ(sizes.traced, c.traced) << c.viewport.transpose();
        EXPECT_EQ(sizes.pyramid, c.pyramid) << c.viewport.transpose();
        const auto textures = ssgi_texture_descs(sizes, gpu::Format::r32_float);
        EXPECT_EQ(size_of(desc_of(textures, T::hierarchical_depth)), c.pyramid);
        // Seven levels take a side of 64 down to 1, halving six times. Multiples of 64 divide
        // evenly all the way down.
        EXPECT_EQ(desc_of(textures, T::hierarchical_depth).mip_levels, 7u);
        // The pyramid and the three groups from here on cover all fifteen textures: traced size,
        // target size and viewport size. The cases whose target is larger than the viewport keep
        // the last two apart.
        for (const T traced : {T::reflection_pdf, T::noisy, T::reflection_noisy}) EXPECT_EQ(size_of(desc_of(textures, traced)), c.traced);
        for (const T whole : {T::ssgi, T::prev_radiance, T::ssao}) EXPECT_EQ(size_of(desc_of(textures, whole)), c.target);
        for (const T view : {T::hierarchical_normal, T::temp, T::reflection, T::prev_indirect, T::prev_reflection, T::radiance,
                             T::surface_tags, T::surface_guide}) {
            EXPECT_EQ(size_of(desc_of(textures, view)), c.viewport) << desc_of(textures, view).label;
        }
        const auto buffers = ssgi_buffer_descs(sizes);
        EXPECT_EQ(desc_of(buffers, B::extract_tags).size, c.pixel_buffer);
        EXPECT_EQ(desc_of(buffers, B::ray_list).size, c.pixel_buffer);
        EXPECT_EQ(desc_of(buffers, B::denoise_tile_list).size, c.tile_list);
        // These two sizes are the same in each case, so they depend on neither the viewport nor
        // the scale.
        EXPECT_EQ(desc_of(buffers, B::ray_counter).size, 12u);
        EXPECT_EQ(desc_of(buffers, B::indirect_args).size, 36u);
    }
}

TEST(SsgiResourceSizes, LabelsFormatsAndUsages) {
    const SsgiViewSizes sizes = ssgi_view_sizes({64, 64}, {64, 64}, 2);
    const auto textures = ssgi_texture_descs(sizes, gpu::Format::r16_float);
    using U = gpu::ImageUsage;
    const U bound = U::sampled | U::storage;
    // Rows stand in the order of the SsgiTexture values, because the loop below pairs them by
    // index. A new texture needs its row at the same position. Two of the history textures are
    // copy destinations, while the previous radiance is a color attachment instead.
    const struct {
        const char* label;
        gpu::Format format;
        U usage;
    } expected[] = {
        {"hierarchical_depth_texture", gpu::Format::r16_float, U::copy_src | bound},
        {"hierarchical_normal_texture", gpu::Format::rgba16_float, bound},
        {"ssgi_temp_texture", gpu::Format::rgba16_float, U::copy_src | bound},
        {"ssgi_reflection_texture", gpu::Format::rgba16_float, U::copy_src | bound},
        {"ssgi_reflection_pdf_texture", gpu::Format::rgba16_float, bound},
        {"ssgi_noisy_texture", gpu::Format::rgba16_float, U::copy_src | bound},
        {"ssgi_reflection_noisy_texture", gpu::Format::rgba16_float, U::copy_src | bound},
        {"ssgi_prev_indirect_texture", gpu::Format::rgba16_float, U::copy_dst | bound},
        {"ssgi_prev_reflection_texture", gpu::Format::rgba16_float, U::copy_dst | bound},
        {"ssgi_radiance_texture", gpu::Format::rgba16_float, U::copy_src | bound},
        {"ssgi_texture", gpu::Format::rgba16_float, bound},
        {"ssgi_prev_radiance_texture", gpu::Format::rgba16_float, bound | U::color_attachment},
        {"ssao_texture", gpu::Format::r16_float, bound},
        {"surface_tags_texture", gpu::Format::r16_float, bound},
        {"ssgi_surface_guide_texture", gpu::Format::rgba32_uint, bound},
    };
    for (std::size_t i = 0; i < kSsgiTextureCount; ++i) {
        EXPECT_EQ(textures[i].label, expected[i].label) << i;
        EXPECT_EQ(textures[i].format, expected[i].format) << expected[i].label;
        EXPECT_EQ(textures[i].usage, expected[i].usage) << expected[i].label;
        EXPECT_EQ(textures[i].layers, 1u) << expected[i].label;
    }
    const auto buffers = ssgi_buffer_descs(sizes);
    using BU = gpu::BufferUsage;
    // Again in enum order. Of the five buffers only the ray counter can be the target of a copy,
    // and only the indirect arguments may feed an indirect dispatch, which Vulkan allows just for
    // buffers made with that usage.
    const std::pair<const char*, BU> buffer_expected[] = {{"extract_tags_buffer", BU::storage},
                                                          {"ray_list_buffer", BU::storage},
                                                          {"denoise_tile_list_buffer", BU::storage},
                                                          {"ray_counter_buffer", BU::storage | BU::copy_dst},
                                                          {"indirect_args_buffer", BU::storage | BU::indirect}};
    for (std::size_t i = 0; i < kSsgiBufferCount; ++i) {
        EXPECT_EQ(buffers[i].label, buffer_expected[i].first);
        EXPECT_EQ(buffers[i].usage, buffer_expected[i].second) << buffers[i].label;
    }
}

// Runs the whole plugin in an app. Helpers that look up a view need an update first, since its
// entry is made during extraction.
class SsgiPreparationTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(ScreenSpaceGiPlugin());
    }
    // Without a viewport the camera covers its whole target, so both sizes are the same. The
    // settings and Hdr are inserted after the spawn but before any update.
    app::Entity camera(std::uint32_t width, std::uint32_t height, ScreenSpaceGlobalIllumination settings = {},
                       std::optional<render::Viewport> viewport = std::nullopt) {
        render::Camera options;
        options.viewport = viewport;
        const app::Entity e = spawn_camera(target(width, height, render::TextureFormat::rgba16_float), app::Transform(), app::RenderLayers(),
                                           options);
        world().insert(e, settings, render::Hdr{});
        return e;
    }
    SsgiView& view(app::Entity camera) { return world().resource<SsgiViews>().views->at(camera.to_bits()); }
    std::uint64_t id(app::Entity camera, T which) { return view(camera).resources->texture(which).id(); }
    // Switches the flag without marking the camera as changed, so preparation has to look at the
    // flag in each frame and cannot wait for a change notice.
    void set_active(app::Entity camera, bool active) {
        world().get_mut<render::Camera>(camera).bypass_change_detection().is_active = active;
    }
    // Takes an offset because the records of all views share one buffer. The offset must be the
    // one handed to the view for this frame.
    template <class Record>
    Record read_record(const gpu::Buffer& buffer, std::uint32_t offset) {
        context->poll(true);
        const std::vector<std::byte> bytes = context->read_buffer(buffer, offset, sizeof(Record)).value();
        Record record;
        std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof(Record));
        return record;
    }
};

TEST_F(SsgiPreparationTest, ResizingKeepsTheBuffersWhoseByteCountsHoldAndStartsTheHistoryOver) {
    gpu::Format pyramid = gpu::Format::r32_float;
    const ScreenSpaceGiResources first = prepare_resources(*context, ssgi_view_sizes({24, 8}, {24, 8}, 2), pyramid, nullptr);
    // Equal sizes with the first result handed in must return the very same objects, all textures
    // and all buffers.
    const ScreenSpaceGiResources same = prepare_resources(*context, ssgi_view_sizes({24, 8}, {24, 8}, 2), pyramid, &first);
    for (std::size_t i = 0; i < kSsgiTextureCount; ++i) EXPECT_EQ(same.textures[i].id(), first.textures[i].id()) << i;
    for (std::size_t i = 0; i < kSsgiBufferCount; ++i) EXPECT_EQ(same.buffers[i].id(), first.buffers[i].id()) << i;
    // 16 x 12 has as many pixels as 24 x 8 but four tiles instead of three.
    const ScreenSpaceGiResources resized = prepare_resources(*context, ssgi_view_sizes({16, 12}, {16, 12}, 2), pyramid, &same);
    // Buffers are kept by byte count and not by viewport shape: 24 x 8 and 16 x 12 are both 192
    // pixels, or 768 bytes. The tile list grows from 12 to 16 bytes and is made again.
    EXPECT_EQ(resized.buffer(B::extract_tags).id(), first.buffer(B::extract_tags).id());
    EXPECT_EQ(resized.buffer(B::ray_list).id(), first.buffer(B::ray_list).id());
    EXPECT_NE(resized.buffer(B::denoise_tile_list).id(), first.buffer(B::denoise_tile_list).id());
    EXPECT_EQ(resized.buffer(B::denoise_tile_list).size(), 16u);
    EXPECT_EQ(resized.buffer(B::ray_counter).id(), first.buffer(B::ray_counter).id());
    EXPECT_EQ(resized.buffer(B::indirect_args).id(), first.buffer(B::indirect_args).id());
    // Textures depend on width and height, so an equal pixel count does not save them. New images
    // mean that the history of the old size is not carried over.
    for (const T history : {T::prev_indirect, T::prev_reflection, T::prev_radiance}) {
        EXPECT_NE(resized.texture(history).id(), first.texture(history).id());
        EXPECT_EQ(resized.texture(history).width(), 16u);
    }
    // Another scale changes the traced textures only.
    const ScreenSpaceGiResources rescaled = prepare_resources(*context, ssgi_view_sizes({16, 12}, {16, 12}, 4), pyramid, &resized);
    // The histories have the viewport's or the target's size and not the traced one, so changing
    // the scale does not lose them. The traced width goes from 16 / 2 = 8 to 16 / 4 = 4.
    EXPECT_EQ(rescaled.texture(T::prev_indirect).id(), resized.texture(T::prev_indirect).id());
    EXPECT_NE(rescaled.texture(T::noisy).id(), resized.texture(T::noisy).id());
    EXPECT_EQ(rescaled.texture(T::noisy).width(), 4u);
}

// The cameras have the same size on purpose: resources looked up by size alone would be shared
// between them, and each would blend in the other's picture.
TEST_F(SsgiPreparationTest, TwoCamerasOfOneSizeEachKeepTheirOwnHistory) {
    const app::Entity a = camera(32, 16);
    const app::Entity b = camera(32, 16);
    spawn_mesh(render::Mesh::plane(4.0f), material(Eigen::Vector4f(1, 0, 0, 1)), app::Transform::from_translation({0, 0, -3}));
    app.update();
    const T histories[] = {T::prev_indirect, T::prev_reflection, T::prev_radiance};
    std::vector<std::uint64_t> a_first, b_first;
    for (const T history : histories) {
        a_first.push_back(id(a, history));
        b_first.push_back(id(b, history));
        EXPECT_NE(id(a, history), id(b, history));
    }
    // The ids must hold over several frames, which also rules out histories that swap places with
    // another image from one frame to the next.
    for (int frame = 0; frame < 3; ++frame) {
        app.update();
        for (std::size_t i = 0; i < std::size(histories); ++i) {
            EXPECT_EQ(id(a, histories[i]), a_first[i]) << frame;
            EXPECT_EQ(id(b, histories[i]), b_first[i]) << frame;
        }
    }
}

TEST_F(SsgiPreparationTest, RecordsAreWrittenAtOffsetsOfTheDevicesAlignmentWithTheViewsSizes) {
    ScreenSpaceGlobalIllumination odd;
    // Neither value reaches the GPU as given: the record below holds a scale of 4 for 3 and 16
    // rays for 40.
    odd.resolution_scale = 3;
    odd.num_ray = 40;
    render::Viewport viewport;
    viewport.physical_position = {8, 4};
    viewport.physical_size = {40, 20};
    const app::Entity a = camera(64, 32, odd, viewport);
    const app::Entity b = camera(16, 8);
    app.update();
    const std::uint64_t alignment = context->limits().min_uniform_offset_alignment;
    const SsgiView& va = view(a);
    const SsgiView& vb = view(b);
    // Stops here if an offset is missing, as the lines below dereference all four optionals.
    ASSERT_TRUE(va.settings_offset && vb.settings_offset && va.sample_data_offset && vb.sample_data_offset);
    const std::uint32_t settings_offsets[] = {va.settings_offset->offset, vb.settings_offset->offset};
    const std::uint32_t sample_offsets[] = {va.sample_data_offset->offset, vb.sample_data_offset->offset};
    for (const std::uint32_t offset : settings_offsets) EXPECT_EQ(offset % alignment, 0u);
    for (const std::uint32_t offset : sample_offsets) EXPECT_EQ(offset % alignment, 0u);
    // The order in which the two views are written is not assumed, so the smaller offset is taken
    // from the larger. A plain unsigned difference could wrap around. Records may not be packed
    // tightly: at an alignment of 64, a sample record of 24 bytes cannot be followed directly by
    // the next.
    EXPECT_EQ(std::max(settings_offsets[0], settings_offsets[1]) - std::min(settings_offsets[0], settings_offsets[1]),
              gpu::DynamicUniformWriter::stride_for(64, alignment));
    EXPECT_EQ(std::max(sample_offsets[0], sample_offsets[1]) - std::min(sample_offsets[0], sample_offsets[1]),
              gpu::DynamicUniformWriter::stride_for(24, alignment));

    const gpu::Buffer& settings = world().resource<SsgiSettingsUniforms>().records.buffer();
    const auto record = read_record<SsgiSettings>(settings, va.settings_offset->offset);
    EXPECT_EQ(record.resolution_scale, 4u);
    EXPECT_EQ(record.num_ray, 16u);
    // Width and height first, then their reciprocals. The target and the smaller viewport are
    // checked apart, so one cannot stand in for the other.
    EXPECT_EQ(record.target, Eigen::Vector4f(64.0f, 32.0f, 1.0f / 64.0f, 1.0f / 32.0f));
    EXPECT_EQ(record.viewport, Eigen::Vector4f(40.0f, 20.0f, 1.0f / 40.0f, 1.0f / 20.0f));
    // Uses the corrected scale: the viewport's 40 / 4 gives 10, where the 3 that was asked for
    // would give 14. The output texture follows the target's 64 instead.
    EXPECT_EQ(view(a).resources->texture(T::noisy).width(), 10u);
    EXPECT_EQ(view(a).resources->texture(T::ssgi).width(), 64u);
    // The sampling record of the first frame, the counters advanced.
    const auto sample = read_record<SampleData>(world().resource<SampleDataBuffer>().records.buffer(), vb.sample_data_offset->offset);
    EXPECT_EQ(sample.index, 1u);
    EXPECT_EQ(sample.subframe, 1u);
    EXPECT_EQ(sample.subframe_offset, Eigen::Vector2f::Zero());
}

// Separates two ways of dropping out. An inactive camera keeps its entry in SsgiViews, emptied,
// and loses its counters; a camera without the settings component loses the entry as well.
TEST_F(SsgiPreparationTest, AnInactiveCameraDropsOutInTheSameFrameAndStartsAfreshWhenBack) {
    const app::Entity a = camera(16, 16);
    const app::Entity b = camera(16, 16);
    app.update();
    app.update();
    EXPECT_EQ(world().resource<SampleDataBuffer>().states.at(a.to_bits()).index, 2u);
    set_active(a, false);
    app.update();
    // One update is enough: the fields must already be empty in the frame in which the camera was
    // switched off, or that frame would still work with stale data.
    EXPECT_FALSE(view(a).settings.has_value());
    EXPECT_FALSE(view(a).resources.has_value());
    EXPECT_FALSE(view(a).settings_offset.has_value());
    EXPECT_FALSE(view(a).sample_data_offset.has_value());
    EXPECT_FALSE(world().resource<SampleDataBuffer>().states.contains(a.to_bits()));
    EXPECT_TRUE(view(b).resources.has_value());
    // The other camera goes on counting undisturbed, 3 after three updates.
    EXPECT_EQ(world().resource<SampleDataBuffer>().states.at(b.to_bits()).index, 3u);
    set_active(a, true);
    app.update();
    // The count starts again at 1 and does not resume at 3, as the textures it counted for were
    // dropped too.
    EXPECT_EQ(world().resource<SampleDataBuffer>().states.at(a.to_bits()).index, 1u);
    // Losing the settings drops the camera's whole render-world side.
    world().remove<ScreenSpaceGlobalIllumination>(b);
    app.update();
    // Asked through contains(), since looking the view up would fail now that the entry is gone.
    EXPECT_FALSE(world().resource<SsgiViews>().views->contains(b.to_bits()));
    EXPECT_FALSE(world().resource<SampleDataBuffer>().states.contains(b.to_bits()));
}

TEST_F(SsgiPreparationTest, ExtractionSanitizesAndRefusesACameraThatWasNotSynced) {
    ScreenSpaceGlobalIllumination wild;
    // NaN compares false with any bound, so a range check alone can let it through. The extracted
    // copy must hold 0.25 in its place, while 600 steps are cut to 512.
    wild.thickness = std::numeric_limits<float>::quiet_NaN();
    wild.r_num_step = 600;
    const app::Entity a = camera(16, 16, wild);
    app.update();
    EXPECT_EQ(view(a).settings->thickness, 0.25f);
    EXPECT_EQ(view(a).settings->r_num_step, 512u);
    // The camera's own component is left as it was.
    EXPECT_EQ(world().get<ScreenSpaceGlobalIllumination>(a)->r_num_step, 600u);
    // Imitates a camera that extraction meets without an entry of its own. The extraction function
    // is then called directly, so that the error reaches this catch block.
    world().resource_mut<SsgiViews>().bypass_change_detection().views->clear();
    try {
        extract_ssgi_data(world());
        FAIL() << "no error";
    } catch (const vorrik_utils::Panic& e) {
        // Compares the text and not the pointers, so changing the message means changing this line
        // too.
        EXPECT_STREQ(e.what(), "SSGI entity wasn't synced.");
    }
}

}  // namespace
}  // namespace render_toolkit::ssgi
