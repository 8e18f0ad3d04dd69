// The per-view bind groups: every group made without a validation message,
// each over its own resources, none while an input is missing, and the view
// records holding the view's matrices and viewport, both on synthetic inputs
// and through the view frame of a deferred camera, whose temporal groups
// read the depth of its previous frame.

#include <render_toolkit/ssgi/bind_groups.hpp>
#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/ssgi_plugin.hpp>
#include <render_toolkit/ssgi/view_records.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>

#include "test_support/render_fixture.hpp"
#include "test_support/ssgi_camera.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <utility>
#include <string>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

using G = SsgiBindGroup;
using T = SsgiTexture;
using B = SsgiBuffer;
using U = gpu::ImageUsage;

// Checks the bind groups of a screen-space GI view along two routes. One fixture fills an SsgiView
// by hand and calls prepare_screen_space_gi_bind_group directly, so that single inputs can be
// taken away; the other adds the plugins to an app, runs app.update() and inspects what the frame
// left in SsgiViews. Groups are compared by descriptor set handle: the test asks the context's
// binding cache for a group over the expected resources and wants the same handle back. Matrices
// and viewports are read back from the GPU as whole records and compared with the values that went
// in.
template <class Record>
Record read_record(gpu::GpuContext& context, const gpu::Buffer& buffer) {
    context.poll(true);
    const std::vector<std::byte> bytes = context.read_buffer(buffer, 0, sizeof(Record)).value();
    Record record;
    // Eigen members give the record non-trivial copy operations, and the cast to void* keeps
    // compilers from warning about the raw copy. The bytes are taken as they lie in the buffer, so
    // Record must be laid out exactly as the uploaded one.
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof(Record));
    return record;
}

// A reversed projection without a far plane: clip z is `near` and clip w is the distance ahead of
// the camera, so depth is near / distance. With near 0.1, a point 0.1 ahead gets depth 1, one 2
// units ahead gets 0.05, and depth falls towards 0 with distance. The matrix is invertible for a
// near other than 0, which uniforms_of needs for view_from_clip.
Eigen::Matrix4f perspective(float near) {
    Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
    m(0, 0) = 1.2f;
    m(1, 1) = 1.8f;
    m(2, 3) = near;
    m(3, 2) = -1.0f;
    return m;
}

// A view frame's uniforms whose matrices all differ from one another.
render::ViewUniforms uniforms_of(const Eigen::Vector2f& viewport) {
    render::ViewUniforms u;
    // A rotation about a skewed axis together with a translation leaves no symmetry, so a
    // transposed or inverted matrix cannot pass for the right one.
    Eigen::Affine3f world_from_view = Eigen::Translation3f(1.0f, -2.0f, 3.5f) * Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized());
    u.world_from_view = world_from_view.matrix();
    u.view_from_world = u.world_from_view.inverse();
    u.clip_from_view = perspective(0.1f);
    u.view_from_clip = u.clip_from_view.inverse();
    u.clip_from_world = u.clip_from_view * u.view_from_world;
    // Only the near distance differs from this frame's projection, 0.2 against 0.1. That is enough
    // to tell the previous matrix from the current one when the two are swapped.
    u.previous_clip_from_world = perspective(0.2f) * u.view_from_world;
    u.viewport_size = viewport;
    // Fixed to the size of the images the fixture makes, while the tests pass smaller viewports.
    // Code that took the target's size for the viewport's would then show in the records.
    u.target_size = Eigen::Vector2f(32.0f, 20.0f);
    return u;
}

// Works without an app: SetUp does by hand what the plugin's preparation would have done before
// the groups are made. The context is declared first among the members, so it is the last to be
// released, after the buffers, images and layouts made from it.
class SsgiBindGroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = render::testing::validated_context();
        // The pipelines are made with the same r32_float that prepare_resources gets below for the
        // depth pyramid. Change the two together, since the pyramid is bound through these
        // pipelines' layouts.
        pipelines.emplace(*context, gpu::Format::r32_float);
        const std::uint64_t alignment = context->limits().min_uniform_offset_alignment;
        samples.emplace(alignment);
        settings.emplace(alignment);
        denoise.emplace(*context);
        lighting.emplace(*context);
        // A second record each, so that the view's offsets are not 0.
        const SampleData sample{};
        const SsgiSettings record{};
        // Both rounds push the same content, and the offsets of the second round stay in the
        // members. Those are the offsets the view is given below and the ones EveryGroupIsMade
        // expects back.
        for (int i = 0; i < 2; ++i) {
            sample_offset = samples->records.push(std::as_bytes(std::span(&sample, 1)));
            settings_offset = settings->records.push(std::as_bytes(std::span(&record, 1)));
        }
        // The upload comes before `shared` takes the buffers, because preparation gives no groups
        // while the sample records have no buffer on the GPU.
        samples->records.upload(*context);
        settings->records.upload(*context);
        shared = SsgiSharedBindings{samples->records.buffer(), settings->records.buffer(), denoise->buffer, lighting->resolve_layout};

        // Viewport 24 x 16, target 32 x 20 and scale 2 give traced textures of 12 x 8, while the
        // pyramid is rounded up to 64 x 64. The three sizes differ, and nullptr says that there
        // are no earlier resources to keep.
        view.resources = prepare_resources(*context, ssgi_view_sizes(Size2(24, 16), Size2(32, 20), 2), gpu::Format::r32_float, nullptr);
        view.settings_offset = SsgiSettingsUniformOffset{settings_offset};
        view.sample_data_offset = SampleDataUniformOffset{sample_offset};
        target = image("view_target", gpu::Format::rgba16_float, U::color_attachment | U::sampled);
        depth = image("view_depth", gpu::Format::d32_float, U::depth_attachment | U::sampled);
        previous_depth = image("view_previous_depth", gpu::Format::d32_float, U::depth_attachment | U::sampled);
        normals = image("view_normals", gpu::Format::rgba16_float, U::color_attachment | U::sampled);
        motion_vectors = image("view_motion_vectors", gpu::Format::rg16_float, U::color_attachment | U::sampled);
        gbuffer = image("view_gbuffer", gpu::Format::rgba32_uint, U::color_attachment | U::sampled);
    }
    // Runs after each test of this fixture, so a test that only compares handles also fails when
    // the validation layer had something to say about a descriptor or a layout.
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    // The size is fixed at 32 x 20 to agree with the target size given to ssgi_view_sizes in SetUp
    // and with target_size in uniforms_of.
    gpu::Image image(std::string label, gpu::Format format, U usage) {
        gpu::ImageDesc desc;
        desc.label = std::move(label);
        desc.width = 32;
        desc.height = 20;
        desc.format = format;
        desc.usage = usage;
        return context->create_image(desc);
    }
    // The optional inputs are passed as pointers to the fixture's own images, so the result must
    // not outlive the fixture. A test makes an input missing by setting its pointer to null in its
    // copy.
    render::ViewTextures textures() const {
        return {target, depth, &normals, &motion_vectors, &gbuffer, nullptr, target, &previous_depth};
    }
    // Besides returning the groups, the call fills view.bindings with the view's two record
    // buffers and the pyramid's mip views, which the tests read afterwards. The position (5, 3)
    // comes back as the first two numbers of the record's viewport.
    std::optional<ScreenSpaceGiBindGroups> prepare(const render::ViewTextures& frame, const render::ViewUniforms& uniforms) {
        return prepare_screen_space_gi_bind_group(*context, *pipelines, shared, view, uniforms, frame, Eigen::Vector2f(5.0f, 3.0f));
    }
    std::optional<ScreenSpaceGiBindGroups> prepare() { return prepare(textures(), uniforms_of(Eigen::Vector2f(24.0f, 16.0f))); }

    // Goes through the same context and pipeline layouts as the code under test, which is what
    // makes equal handles meaningful. The span only borrows the list, whose array lives until the
    // end of the caller's full expression, long enough for this call.
    VkDescriptorSet group_of(SsgiLayout layout, std::initializer_list<gpu::BindingResource> entries) {
        return context->bindings().group(pipelines->layout(layout), std::span(entries.begin(), entries.size()));
    }
    // Looks the texture up at the time of the call, so after a test has replaced view.resources it
    // gives the new images. The resources must be present, as the optional is not checked.
    gpu::ImageView tex(T which) const { return view.resources->texture(which).view(); }
    gpu::BufferBinding buf(B which) const { return gpu::BufferBinding{view.resources->buffer(which)}; }

    std::shared_ptr<gpu::GpuContext> context;
    std::optional<ScreenSpaceGiPipelines> pipelines;
    std::optional<SampleDataBuffer> samples;
    std::optional<SsgiSettingsUniforms> settings;
    std::optional<DenoiseParamsBuffer> denoise;
    std::optional<deferred::DeferredLightingLayout> lighting;
    SsgiSharedBindings shared;
    std::uint32_t sample_offset = 0, settings_offset = 0;
    SsgiView view;
    gpu::Image target, depth, previous_depth, normals, motion_vectors, gbuffer;
};

TEST_F(SsgiBindGroupsTest, EveryGroupIsMade) {
    const auto groups = prepare();
    ASSERT_TRUE(groups.has_value());
    // Groups are plain handles in an array, so one that was left out would show only as a null
    // handle and not through the optional.
    for (std::size_t i = 0; i < kSsgiBindGroupCount; ++i) EXPECT_NE(groups->groups[i], VK_NULL_HANDLE) << "group " << i;
    // The last two offsets must be the sample record's and then the settings record's. Swapped,
    // they would make the shaders read one record as the other.
    EXPECT_EQ(groups->common_offsets, (SsgiCommonOffsets{0, 0, sample_offset, settings_offset}));
    // Guards the comparison above: if the sample offset were 0, code that left it out and passed 0
    // would go unnoticed.
    EXPECT_NE(sample_offset, 0u);
}

// Groups that share a layout are the ones most easily mixed up. `temporal` and `ssr_temporal`
// differ only in entries 3 and 6, the history read and the texture written, while `denoise1` and
// `ssr_denoise2` differ in entries 1 and 3. The resolve group uses the deferred lighting layout
// and binds 64 bytes from the start of the settings buffer, leaving the choice of the view's
// record to the dynamic offset.
TEST_F(SsgiBindGroupsTest, EachGroupBindsItsOwnResources) {
    const auto groups = prepare();
    ASSERT_TRUE(groups.has_value());
    const auto& mips = view.bindings->pyramid_mips;
    const gpu::Image& pyramid = view.resources->texture(T::hierarchical_depth);
    // Each view must start at the level of its own index. The pass over levels 4 to 6 takes
    // mips[4], mips[5] and mips[6] from this array, so a shift by one would write the wrong
    // levels.
    for (std::uint32_t mip = 0; mip < kDepthPyramidMips; ++mip) {
        EXPECT_EQ(mips[mip].image().id(), pyramid.id());
        EXPECT_EQ(mips[mip].base_mip(), mip);
    }
    const gpu::ImageView normal = tex(T::hierarchical_normal), hi_z = tex(T::hierarchical_depth);
    // Made again from the resources each group must hold, the binding cache
    // hands back the same set; one wrong or swapped entry gives another.
    const std::pair<G, VkDescriptorSet> expected[] = {
        {G::hi_z_additional, group_of(SsgiLayout::hi_z_additional, {{0, mips[4]}, {1, mips[5]}, {2, mips[6]}})},
        {G::surface_tags, group_of(SsgiLayout::surface_tags, {{0, depth.view()}, {1, gbuffer.view()}, {2, normal}, {3, tex(T::surface_tags)},
                                                              {4, hi_z}, {5, tex(T::surface_guide)}})},
        {G::prepare, group_of(SsgiLayout::prepare, {{0, depth.view()}, {1, tex(T::prev_radiance)}, {2, tex(T::radiance)}})},
        {G::ssr, group_of(SsgiLayout::ssr, {{0, normal}, {1, hi_z}, {2, tex(T::radiance)}, {3, pipelines->blue_noise.view()},
                                            {4, buf(B::extract_tags)}, {5, buf(B::ray_list)}, {6, buf(B::ray_counter)},
                                            {7, tex(T::reflection_noisy)}, {8, tex(T::reflection_pdf)}})},
        {G::indirect_spatial, group_of(SsgiLayout::indirect_spatial, {{0, tex(T::surface_guide)}, {1, tex(T::noisy)},
                                                                      {2, pipelines->blue_noise.view()}, {3, buf(B::denoise_tile_list)},
                                                                      {4, tex(T::surface_tags)}, {5, tex(T::temp)}, {6, buf(B::ray_counter)}})},
        {G::ssid, group_of(SsgiLayout::ssid, {{0, tex(T::surface_guide)}, {1, tex(T::radiance)}, {2, pipelines->blue_noise.view()},
                                              {3, buf(B::ray_list)}, {4, buf(B::ray_counter)}, {5, tex(T::noisy)}})},
        {G::temporal, group_of(SsgiLayout::temporal, {{0, motion_vectors.view()}, {1, depth.view()}, {2, tex(T::temp)},
                                                      {3, tex(T::prev_indirect)}, {4, buf(B::denoise_tile_list)}, {5, tex(T::surface_tags)},
                                                      {6, tex(T::radiance)}, {7, buf(B::ray_counter)}, {8, previous_depth.view()}})},
        {G::ssr_temporal, group_of(SsgiLayout::temporal, {{0, motion_vectors.view()}, {1, depth.view()}, {2, tex(T::temp)},
                                                          {3, tex(T::prev_reflection)}, {4, buf(B::denoise_tile_list)},
                                                          {5, tex(T::surface_tags)}, {6, tex(T::reflection)}, {7, buf(B::ray_counter)},
                                                          {8, previous_depth.view()}})},
        {G::denoise1, group_of(SsgiLayout::denoise, {{0, tex(T::surface_guide)}, {1, tex(T::radiance)}, {2, buf(B::denoise_tile_list)},
                                                     {3, tex(T::temp)}, {4, buf(B::ray_counter)}})},
        {G::ssr_denoise2, group_of(SsgiLayout::denoise, {{0, tex(T::surface_guide)}, {1, tex(T::temp)}, {2, buf(B::denoise_tile_list)},
                                                         {3, tex(T::reflection)}, {4, buf(B::ray_counter)}})},
        {G::upsample, group_of(SsgiLayout::upsample, {{0, depth.view()}, {1, normals.view()}, {2, tex(T::radiance)}, {3, tex(T::reflection)},
                                                      {4, gbuffer.view()}, {5, tex(T::ssgi)}, {6, tex(T::ssao)}})},
        {G::resolve, context->bindings().group(lighting->resolve_layout,
                                               std::initializer_list<gpu::BindingResource>{
                                                   {0, tex(T::ssgi)}, {1, tex(T::ssao)}, {2, gpu::BufferBinding{shared.settings, 0, 64}}})},
    };
    // Only the groups in the table are compared, so a new group needs a row of its own. The number
    // printed on a failure is the group's value in SsgiBindGroup.
    for (const auto& [group, set] : expected) EXPECT_EQ(groups->group(group), set) << "group " << static_cast<int>(group);
}

// The complete case runs first and fills view.bindings, so the later cases also show that bindings
// left by a successful call do not bring groups back. The first five cases touch at most a copy of
// the frame, while the last two change the fixture itself and stay in force. A new case that needs
// the whole fixture belongs before them.
TEST_F(SsgiBindGroupsTest, NoGroupsWhileAnInputIsMissing) {
    const std::pair<const char*, std::function<void(render::ViewTextures&)>> cases[] = {
        {"complete", [](render::ViewTextures&) {}},
        {"no previous depth", [](render::ViewTextures& t) { t.previous_depth = nullptr; }},
        {"no normals", [](render::ViewTextures& t) { t.normals = nullptr; }},
        {"no motion vectors", [](render::ViewTextures& t) { t.motion_vectors = nullptr; }},
        {"no G-buffer", [](render::ViewTextures& t) { t.gbuffer = nullptr; }},
        {"no sample records on the GPU", [&](render::ViewTextures&) { shared.sample_data = {}; }},
        {"no settings offset", [&](render::ViewTextures&) { view.settings_offset.reset(); }},
    };
    for (const auto& [name, remove] : cases) {
        SCOPED_TRACE(name);
        // Taken anew for each case, so an image removed by one case is back in the next.
        render::ViewTextures frame = textures();
        remove(frame);
        // The name is turned into a std::string because comparing two const char pointers would
        // compare addresses and not text.
        EXPECT_EQ(prepare(frame, uniforms_of(Eigen::Vector2f(24.0f, 16.0f))).has_value(), std::string(name) == "complete");
    }
}

// Feeds in matrices that all differ, so each field of the two records can match only its own
// source. The second half then prepares the same view again to see where the new values land.
TEST_F(SsgiBindGroupsTest, TheViewRecordsHoldThisFramesAndThePreviousFramesMatrices) {
    const render::ViewUniforms u = uniforms_of(Eigen::Vector2f(24.0f, 16.0f));
    ASSERT_TRUE(prepare(textures(), u).has_value());
    const auto record = read_record<SsgiViewRecord>(*context, view.bindings->view_record);
    const auto previous = read_record<SsgiPreviousViewRecord>(*context, view.bindings->previous_view_record);
    // world_from_clip has no counterpart in the uniforms, so the expected value is the inverse of
    // clip_from_world. The pairs hold plain matrices, which evaluates Eigen's lazy inverse here
    // and keeps no reference to a temporary.
    const std::pair<const char*, std::pair<Eigen::Matrix4f, Eigen::Matrix4f>> matrices[] = {
        {"view_from_clip", {record.view_from_clip, u.view_from_clip}},
        {"world_from_clip", {record.world_from_clip, u.clip_from_world.inverse()}},
        {"clip_from_world", {record.clip_from_world, u.clip_from_world}},
        {"world_from_view", {record.world_from_view, u.world_from_view}},
        {"view_from_world", {record.view_from_world, u.view_from_world}},
        {"clip_from_view", {record.clip_from_view, u.clip_from_view}},
        {"previous clip_from_world", {previous.clip_from_world, u.previous_clip_from_world}},
    };
    // isApprox measures the difference against the norm of the whole matrix, which leaves room for
    // the rounding of the inverses. An exact comparison could fail on the last bits.
    for (const auto& [name, pair] : matrices) EXPECT_TRUE(pair.first.isApprox(pair.second, 1e-5f)) << name << "\n" << pair.first;
    // Position first, then size. The numbers are small whole floats that are copied and not
    // computed with, so exact equality is right.
    EXPECT_EQ(record.viewport, Eigen::Vector4f(5.0f, 3.0f, 24.0f, 16.0f));

    // The next frame overwrites the view's own buffers and keeps its groups.
    const gpu::Buffer first = view.bindings->view_record;
    const auto first_groups = prepare(textures(), uniforms_of(Eigen::Vector2f(20.0f, 10.0f)));
    ASSERT_TRUE(first_groups.has_value());
    EXPECT_EQ(view.bindings->view_record.id(), first.id());
    // Reading through the handle kept from the first call proves that the new viewport went into
    // the same buffer. Comparing ids alone would not show that anything was written.
    EXPECT_EQ(read_record<SsgiViewRecord>(*context, first).viewport, Eigen::Vector4f(5.0f, 3.0f, 20.0f, 10.0f));
}

// A 24 x 16 viewport has a 64 x 64 pyramid and a 100 x 60 one needs 128 x 64, so the pyramid image
// must be replaced. Mip views and groups kept from the first call would still point at the old
// image.
TEST_F(SsgiBindGroupsTest, ANewPyramidGetsNewMipViews) {
    const auto before = prepare();
    ASSERT_TRUE(before.has_value());
    const ScreenSpaceGiResources* previous = &*view.resources;
    // `previous` points into the optional that is assigned here. That works because the call
    // returns its result before the assignment replaces the old contents; afterwards the pointer
    // leads to the new resources.
    view.resources = prepare_resources(*context, ssgi_view_sizes(Size2(100, 60), Size2(100, 60), 2), gpu::Format::r32_float, previous);
    const auto after = prepare();
    ASSERT_TRUE(after.has_value());
    // Index 6 is the last of the pyramid's seven levels, so a refresh that stopped short would be
    // caught here.
    EXPECT_EQ(view.bindings->pyramid_mips[6].image().id(), view.resources->texture(T::hierarchical_depth).id());
    EXPECT_NE(after->group(G::hi_z), before->group(G::hi_z));
    EXPECT_NE(after->group(G::hi_z_additional), before->group(G::hi_z_additional));
}

// Through the view frame: a deferred camera with every prepass gets its
// groups, and its records hold the camera's placement and viewport. A node
// beside the effect's copies each frame's depth and previous depth into
// host-visible buffers and keeps the images it was given.
class SsgiViewFrameBindGroupsTest : public render::testing::RenderTest {
protected:
    // The size of the first target of each camera, and what the readback buffers are sized for.
    // The smaller target used later, 32 x 16, fits into the same buffers.
    static constexpr std::uint32_t kWidth = 64, kHeight = 32;

    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(deferred::DeferredPbrLightingPlugin());
        app.add_plugins(ScreenSpaceGiPlugin());
        // Four bytes per depth texel: 64 x 32 x 4 is 8192 bytes, which depths() turns back into
        // 2048 floats.
        const std::uint64_t bytes = std::uint64_t{kWidth} * kHeight * 4;
        for (gpu::Buffer* read : {&depth_read, &previous_read}) {
            *read = context->create_buffer({"ssgi_test_depth_read", bytes, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
        }
        // The node captures `this`, so it may run only while the fixture is alive. Its phase,
        // after the prepass, matters because the depth it copies must already have been drawn.
        world().resource_mut<render::ViewNodes>().bypass_change_detection().add(
            render::ViewNode{"read depths", render::ViewPhase::after_prepass, 0, [this](const render::ViewNodeContext& node) {
                                 // Overwritten each time the node runs, so it describes the last
                                 // view drawn. The tests here use one camera each, which keeps
                                 // that unambiguous.
                                 seen = testing::ViewFrameCopy(node);
                                 // Without a previous depth nothing is copied, and both readback
                                 // buffers keep what an earlier frame put there.
                                 if (!seen.previous_depth) return;
                                 gpu::CommandRecorder& r = node.commands;
                                 for (const auto& [image, read] :
                                      {std::pair(&seen.depth, &depth_read), std::pair(&seen.previous_depth, &previous_read)}) {
                                     // Vulkan needs the image in a layout fit for copying and the
                                     // earlier depth writes made visible, so both uses are
                                     // declared before the copy is recorded. In a first frame both
                                     // pairs name the same image, which is then simply copied
                                     // twice.
                                     r.use(*image, gpu::Access::copy_src);
                                     r.use(*read, gpu::Access::copy_dst);
                                     r.copy_image_to_buffer(*image, 0, *read, 0);
                                 }
                             }});
    }

    // The inputs are inserted after the spawn and before the first update, so a test can still
    // take one away in between, as the last test does.
    app::Entity ssgi_camera(const app::Transform& placement, render::Camera options = render::Camera{}) {
        const app::Entity camera = spawn_camera(target(kWidth, kHeight, render::TextureFormat::rgba16_float), placement, app::RenderLayers(), options);
        testing::insert_ssgi_inputs(world(), camera);
        return camera;
    }
    // Entries are keyed by the entity's bits and appear once an update has extracted the camera,
    // so call this after app.update().
    const SsgiView& view_of(app::Entity camera) { return world().resource<SsgiViews>().views->at(camera.to_bits()); }

    // The temporal group of `which` the view must hold, over `previous` as last frame's depth.
    VkDescriptorSet temporal_group(const SsgiView& view, G which, const gpu::Image& previous) {
        // Mixes the view's resources with the images in `seen`, so it describes the frame drawn
        // last. Call it after the update whose groups are to be compared and before the next one.
        const ScreenSpaceGiResources& r = *view.resources;
        const bool indirect = which == G::temporal;
        // The list is a named variable, so its array lives to the end of the function and the span
        // passed below stays valid.
        const std::initializer_list<gpu::BindingResource> entries{
            {0, seen.motion_vectors.view()},
            {1, seen.depth.view()},
            {2, r.texture(T::temp).view()},
            {3, r.texture(indirect ? T::prev_indirect : T::prev_reflection).view()},
            {4, gpu::BufferBinding{r.buffer(B::denoise_tile_list)}},
            {5, r.texture(T::surface_tags).view()},
            {6, r.texture(indirect ? T::radiance : T::reflection).view()},
            {7, gpu::BufferBinding{r.buffer(B::ray_counter)}},
            {8, previous.view()}};
        // The layout must come from the pipelines in the world: a set made with another layout
        // object would not be the one the plugin got.
        return context->bindings().group(world().resource<ScreenSpaceGiPipelines>().layout(SsgiLayout::temporal),
                                         std::span(entries.begin(), entries.size()));
    }

    // Returns a copy, because the next frame writes into the same mapped buffer and the tests
    // compare values across frames.
    static std::vector<float> depths(const gpu::Buffer& read) {
        std::vector<float> values(read.size() / 4);
        std::memcpy(values.data(), read.mapped().data(), read.size());
        return values;
    }

    // Keeps image handles and not only ids, so the first frame's depth can still be bound and
    // compared after the second frame.
    testing::ViewFrameCopy seen;
    gpu::Buffer depth_read, previous_read;
};

TEST_F(SsgiViewFrameBindGroupsTest, ADeferredCameraWithEveryPrepassGetsItsGroupsAndRecords) {
    render::Camera options;
    // Lies inside the 64 x 32 target with a position other than 0, so a record filled from the
    // target's size, or without the position, fails the last check.
    options.viewport = render::Viewport{{8, 4}, {40, 24}};
    const app::Transform placement = render::testing::looking({0.5f, 1.0f, 2.0f}, {-0.1f, -0.25f, -1.0f});
    const app::Entity camera = ssgi_camera(placement, options);
    // The groups come in the camera's first frame: the shared records are
    // handed over after this frame's preparation.
    app.update();
    const SsgiView& view = view_of(camera);
    ASSERT_TRUE(view.bind_groups.has_value());
    for (std::size_t i = 0; i < kSsgiBindGroupCount; ++i) EXPECT_NE(view.bind_groups->groups[i], VK_NULL_HANDLE) << "group " << i;
    const auto record = read_record<SsgiViewRecord>(*context, view.bindings->view_record);
    const auto previous = read_record<SsgiPreviousViewRecord>(*context, view.bindings->previous_view_record);
    // Read from the GlobalTransform, the computed placement in the world, and not from the
    // Transform the camera was spawned with.
    const Eigen::Matrix4f world_from_view = world().get<app::GlobalTransform>(camera)->to_matrix();
    EXPECT_TRUE(record.world_from_view.isApprox(world_from_view, 1e-5f)) << record.world_from_view;
    EXPECT_TRUE(record.view_from_world.isApprox(world_from_view.inverse(), 1e-5f));
    // Checks the record against itself: the projection and view matrices must come from the same
    // camera and frame for their product to be clip_from_world.
    EXPECT_TRUE((record.clip_from_view * record.view_from_world).isApprox(record.clip_from_world, 1e-5f));
    // The camera stood still: last frame's projection is this frame's.
    EXPECT_TRUE(previous.clip_from_world.isApprox(record.clip_from_world, 1e-5f));
    EXPECT_EQ(record.viewport, Eigen::Vector4f(8.0f, 4.0f, 40.0f, 24.0f));
}

// Follows one camera through three frames: the first with no history, the second after a move, the
// third after a change of target size. Both the bound image and its contents are checked, since
// the right image could hold the wrong frame's depth.
TEST_F(SsgiViewFrameBindGroupsTest, TheTemporalGroupsReadTheDepthOfTheCamerasPreviousFrame) {
    spawn_mesh(render::Mesh::uv_sphere(1.0f, 32, 16), assets<render::StandardMaterial>().add(render::StandardMaterial{}),
               app::Transform::from_xyz(0.3f, 0.0f, -4.0f));
    const app::Entity camera = ssgi_camera(app::Transform());
    // A first frame has no earlier depth: its own stands in for it.
    app.update();
    ASSERT_TRUE(seen.previous_depth);
    EXPECT_EQ(seen.previous_depth.id(), seen.depth.id());
    ASSERT_TRUE(view_of(camera).bind_groups.has_value());
    for (const G which : {G::temporal, G::ssr_temporal}) EXPECT_EQ(view_of(camera).bind_groups->group(which), temporal_group(view_of(camera), which, seen.depth));
    // Image and values are kept now, because the second update overwrites `seen` and the readback
    // buffers.
    const gpu::Image first = seen.depth;
    const std::vector<float> first_depths = depths(depth_read);

    // Moves the camera back from the sphere, from 4 to 5 units along z, and a little sideways. The
    // depth then changes both in value and in outline.
    world().get_mut<app::Transform>(camera)->translation = Eigen::Vector3f(-0.4f, 0.2f, 1.0f);
    app.update();
    // The bound previous depth is the image the first frame drew, holding what it drew.
    EXPECT_EQ(seen.previous_depth.id(), first.id());
    // The two frames must draw into different images, or the second would overwrite the history
    // that the temporal groups read.
    EXPECT_NE(seen.depth.id(), first.id());
    const SsgiView& view = view_of(camera);
    ASSERT_TRUE(view.bind_groups.has_value());
    for (const G which : {G::temporal, G::ssr_temporal}) EXPECT_EQ(view.bind_groups->group(which), temporal_group(view, which, first));
    // Exact equality is meant: both buffers received plain copies of the same image, so a single
    // differing value says that it was drawn to in between.
    EXPECT_EQ(depths(previous_read), first_depths);
    const std::vector<float> second_depths = depths(depth_read);
    // Used as a counter: the product is replaced by a comparison that yields 1 where two values
    // differ, and the sum adds these up. Of 2048 values more than 204 must have changed. Had the
    // two frames looked alike, the content check above would also hold for the wrong image.
    const auto moved = std::inner_product(first_depths.begin(), first_depths.end(), second_depths.begin(), std::size_t{0}, std::plus<>(),
                                          [](float a, float b) { return std::size_t{a != b}; });
    EXPECT_GT(moved, first_depths.size() / 10) << "the camera's move should change the depth";
    EXPECT_GT(*std::max_element(first_depths.begin(), first_depths.end()), 0.0f) << "the sphere should be in view";

    // A new target size starts over from the frame's own depth.
    world().get_mut<render::Camera>(camera)->target = render::ImageTarget{target(kWidth / 2, kHeight / 2, render::TextureFormat::rgba16_float)};
    app.update();
    EXPECT_EQ(seen.depth.width(), kWidth / 2);
    // The old depth no longer fits the new 32 x 16 target, so the frame's own depth is bound as
    // the previous one, just as in the first frame.
    EXPECT_EQ(seen.previous_depth.id(), seen.depth.id());
}

// The component is removed before the first update, so no earlier frame can have left a depth or
// groups behind. The camera still has its entry in SsgiViews, which is why view_of works; only the
// groups are absent.
TEST_F(SsgiViewFrameBindGroupsTest, ACameraWithoutTheDoubleBufferedDepthGetsNoGroups) {
    const app::Entity camera = ssgi_camera(app::Transform());
    world().remove<render::DepthPrepassDoubleBuffer>(camera);
    app.update();
    EXPECT_FALSE(seen.previous_depth);
    EXPECT_FALSE(view_of(camera).bind_groups.has_value());
}

}  // namespace
}  // namespace render_toolkit::ssgi
