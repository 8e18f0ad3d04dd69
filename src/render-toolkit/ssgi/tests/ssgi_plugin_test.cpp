// The plug-in: the device gate, the prepass markers, the reflected types,
// resources another feature installed, and the node's place whichever
// plug-in comes first.

#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/ssao/ssao_plugin.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/app/type_registry.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

// Checks what adding the plug-in leaves in the world, mostly without looking at any rendered
// pixel. Each test builds a plug-in, sometimes with a faked device limit or a chosen pyramid
// format, adds it to the fixture's app, and then reads the world's resources, the ordered node
// list or the type registry. Tests that need per-view state spawn a camera and run frames first,
// because that state is looked up by the camera's entity bits after an update.
constexpr std::string_view kWarning =
    "ScreenSpaceGiPlugin not loaded. GPU lacks support: Limits::max_storage_textures_per_shader_stage is less than 5.";

// Shares the world, app and GPU context of the render fixture and adds no state of its own, so
// each test adds the plug-in itself, after whatever has to exist beforehand.
class SsgiPluginTest : public render::testing::RenderTest {
protected:
    // Copies the real device's limits and replaces just one of them, so the gate's outcome depends
    // on `count` alone: 4 is less than 5 and fails, 5 passes.
    ScreenSpaceGiPlugin with_storage_textures(std::uint32_t count) {
        ScreenSpaceGiPlugin plugin;
        plugin.limits = context->limits();
        plugin.limits->max_storage_textures_per_shader_stage = count;
        return plugin;
    }
    // Keeps the order of the node list, so an index into the labels is also an index into the
    // nodes.
    std::vector<std::string> node_labels() {
        std::vector<std::string> labels;
        for (const render::ViewNode& node : world().resource<render::ViewNodes>().nodes()) labels.push_back(node.label);
        return labels;
    }
    // Carries the settings and HDR but no prepass markers. A test that finds markers on this
    // entity therefore knows they were not put there by the fixture.
    app::Entity camera() {
        const app::Entity e = spawn_camera(target(16, 16, render::TextureFormat::rgba16_float), app::Transform());
        world().insert(e, ScreenSpaceGlobalIllumination{}, render::Hdr{});
        return e;
    }
};

TEST_F(SsgiPluginTest, FiveStorageTexturesInstallTheEffect) {
    // The capture has to start before the plug-in is added, or messages logged during installation
    // would be missed.
    vorrik_log::testing::LogCapture log("render_toolkit::ssgi");
    app.add_plugins(with_storage_textures(5));
    EXPECT_TRUE(world().contains_resource<ScreenSpaceGiPipelines>());
    EXPECT_TRUE(world().contains_resource<DenoiseParamsBuffer>());
    EXPECT_TRUE(world().contains_resource<SampleDataBuffer>());
    EXPECT_TRUE(world().contains_resource<SsgiSettingsUniforms>());
    const auto labels = node_labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "screen_space_gi"), 1);
    // A camera without the deferred G-buffer is drawn without the effect, and nothing is logged.
    const app::Entity cam = camera();
    // Several frames give the queued pipelines time to be built, which the readiness check below
    // depends on.
    for (int frame = 0; frame < 3; ++frame) app.update();
    EXPECT_TRUE(world().resource<SsgiViews>().views->at(cam.to_bits()).resources.has_value());
    EXPECT_TRUE(world().resource<ScreenSpaceGiPipelines>().ready(context->pipelines()));
    // With the textures present and the pipelines ready, neither of those explains the absent bind
    // groups; what this camera lacks is the G-buffer.
    EXPECT_FALSE(world().resource<SsgiViews>().views->at(cam.to_bits()).bind_groups.has_value());
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
}

TEST_F(SsgiPluginTest, FourStorageTexturesWarnOnceAndInstallNothingButTheMarkers) {
    vorrik_log::testing::LogCapture log("render_toolkit::ssgi");
    app.add_plugins(with_storage_textures(4));
    EXPECT_FALSE(world().contains_resource<ScreenSpaceGiPipelines>());
    EXPECT_FALSE(world().contains_resource<DenoiseParamsBuffer>());
    EXPECT_FALSE(world().contains_resource<SampleDataBuffer>());
    EXPECT_FALSE(world().contains_resource<SsgiSettingsUniforms>());
    EXPECT_FALSE(world().contains_resource<SsgiViews>());
    const auto labels = node_labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "screen_space_gi"), 0);
    const app::Entity cam = camera();
    // Two frames are run so that a warning repeated per frame would show up as extra messages.
    app.update();
    app.update();
    EXPECT_TRUE(world().has<render::DepthPrepass>(cam) && world().has<render::NormalPrepass>(cam));
    // Comparing the whole list checks the wording and the count together: a second warning fails
    // as surely as a missing one.
    EXPECT_EQ(log.messages(), std::vector<std::string>{std::string(kWarning)});
}

TEST_F(SsgiPluginTest, TheRecordsAndTheScaleNamesAreRegisteredAlsoOnADeviceThatFailsTheGate) {
    app.add_plugins(with_storage_textures(4));
    const app::TypeRegistry::Read types = world().resource<app::TypeRegistry>().read();
    struct Case {
        const char* type_path;
        bool component;
    };
    // The three records must be registered as components, while the resolution scale is a plain
    // type without component functions.
    for (const Case& c : {Case{"render_toolkit::ssgi::ScreenSpaceGlobalIllumination", true}, Case{"render_toolkit::ssgi::SampleData", true},
                          Case{"render_toolkit::ssgi::DenoiseParams", true},
                          Case{"render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution", false}}) {
        const app::TypeRegistration* found = types.get_with_type_path(c.type_path);
        // Stops the test on a missing type, since the next line dereferences the registration.
        ASSERT_NE(found, nullptr) << c.type_path;
        EXPECT_EQ(found->component.has_value(), c.component) << c.type_path;
    }
    // A camera given the settings by their reflected value gets the real component.
    const app::Entity cam = world().spawn();
    // The record names a single field, so this also covers partial values: num_step becomes 12 and
    // the other fields must equal those of a default-constructed component.
    types.get_with_type_path("render_toolkit::ssgi::ScreenSpaceGlobalIllumination")
        ->component->insert(world(), cam, app::DynamicValue::record("", {{"num_step", app::DynamicValue::unsigned_int(12)}}));
    ASSERT_TRUE(world().has<ScreenSpaceGlobalIllumination>(cam));
    ScreenSpaceGlobalIllumination expected;
    expected.num_step = 12;
    EXPECT_EQ(*world().get<ScreenSpaceGlobalIllumination>(cam), expected);
}

TEST_F(SsgiPluginTest, ResourcesAnotherFeatureInstalledAreLeftAsTheyAre) {
    // The strides 256 and 512 serve as fingerprints: a resource replaced by the plug-in would have
    // to come back with the same stride to go unnoticed.
    world().insert_resource(SampleDataBuffer(256));
    world().insert_resource(SsgiSettingsUniforms(512));
    world().insert_resource(DenoiseParamsBuffer(*context));
    // The id is taken before the plug-in is added; a buffer created anew would have a different
    // one.
    const std::uint64_t denoise = world().resource<DenoiseParamsBuffer>().buffer.id();
    app.add_plugins(ScreenSpaceGiPlugin());
    EXPECT_EQ(world().resource<SampleDataBuffer>().records.stride(), 256u);
    EXPECT_EQ(world().resource<SsgiSettingsUniforms>().records.stride(), 512u);
    EXPECT_EQ(world().resource<DenoiseParamsBuffer>().buffer.id(), denoise);
}

TEST_F(SsgiPluginTest, ThePyramidFormatFollowsTheDeviceUnlessOverridden) {
    ScreenSpaceGiPlugin plugin;
    plugin.depth_pyramid_format = gpu::Format::r16_float;
    app.add_plugins(std::move(plugin));
    EXPECT_EQ(world().resource<ScreenSpaceGiPipelines>().depth_pyramid_format, gpu::Format::r16_float);
    const app::Entity cam = camera();
    app.update();
    // Looks at the texture made for the view, not just the format stored with the pipelines, so
    // the override is followed through to the allocation.
    EXPECT_EQ(world().resource<SsgiViews>().views->at(cam.to_bits()).resources->texture(SsgiTexture::hierarchical_depth).format(),
              gpu::Format::r16_float);
}

TEST_F(SsgiPluginTest, LavapipeWritesThePyramidInR32Float) {
    app.add_plugins(ScreenSpaceGiPlugin());
    EXPECT_EQ(world().resource<ScreenSpaceGiPipelines>().depth_pyramid_format, gpu::Format::r32_float);
}

// The node comes after every occlusion node and before the lighting, in both orders of the plug-ins.
class SsgiNodeOrderTest : public SsgiPluginTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SsgiNodeOrderTest, AfterTheOcclusionAndBeforeTheDeferredLighting) {
    // The parameter picks which of the two plug-ins is added first; true means occlusion first.
    if (GetParam()) app.add_plugins(ssao::ScreenSpaceAmbientOcclusionExtPlugin(), ScreenSpaceGiPlugin());
    else app.add_plugins(ScreenSpaceGiPlugin(), ssao::ScreenSpaceAmbientOcclusionExtPlugin());
    // The lighting is added last in both cases, so the parameter varies only the order of the
    // other two.
    app.add_plugins(deferred::DeferredPbrLightingPlugin());
    const auto labels = node_labels();
    // Gives the position of a label, or the size of the list when the label is absent.
    const auto at = [&](std::string_view label) { return std::find(labels.begin(), labels.end(), label) - labels.begin(); };
    // Rules out the absent case, so the index is valid for the node lookup at the end.
    ASSERT_LT(at("screen_space_gi"), static_cast<std::ptrdiff_t>(labels.size()));
    // An occlusion node that is absent would get the list's size as its position and fail here
    // too.
    for (const char* ssao : {"ssao_preprocess_depth", "ssao", "ssao_spatial_denoise"}) EXPECT_LT(at(ssao), at("screen_space_gi")) << ssao;
    EXPECT_LT(at("screen_space_gi"), at("deferred_lighting"));
    const auto& nodes = world().resource<render::ViewNodes>().nodes();
    EXPECT_EQ(nodes[static_cast<std::size_t>(at("screen_space_gi"))].phase, render::ViewPhase::after_prepass);
}

// Bool() supplies false and true, so the test runs once for each order.
INSTANTIATE_TEST_SUITE_P(PluginOrders, SsgiNodeOrderTest, ::testing::Bool());

}  // namespace
}  // namespace render_toolkit::ssgi
