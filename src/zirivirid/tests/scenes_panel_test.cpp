/*
 * Draws the Scenes panel over a small hand-filled world, works its widgets with a simulated
 * pointer and reads the world back. A moved control shows up twice: in a resource such as
 * VisualConfig and in the lights, meshes or cameras that follow it. Widgets are looked up by where
 * they were last drawn, so a frame is drawn with text() before the pointer is aimed. The world's
 * change flags show whether drawing alone wrote anything, and an observer records each keyframe
 * load.
 */
#include "view_window.hpp"

#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/visual/mesh_markers.hpp>
#include <zirivirid/visual/visual.hpp>

#include <render_platform/app/observer.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_editor/stop.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::ui::scenes {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using render_toolkit::visual::MarginRange;
using render_toolkit::visual::VisualConfig;
using Quality = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;
using Ssao = render_toolkit::ssao::ScreenSpaceAmbientOcclusion;
using Ssgi = render_toolkit::ssgi::ScreenSpaceGlobalIllumination;

constexpr const char* kPanel = zirivirid::testing::ViewWindow<Scenes>::kName;

/// The Scenes panel in a window of its own over a world with two
/// environment-map lights (100 and 300), a head light, two meshes with
/// distance bands and two cameras with SSAO and SSGI.
class ScenesPanel : public ::testing::Test {
protected:
    // The starting values differ between entities on purpose: two intensities, one camera with its
    // own radius and one with its own target. A test can then tell a value that was written from
    // one that was left alone.
    ScenesPanel() {
        world.insert_resource(VisualConfig{});
        world.insert_resource(rr::AmbientLight{});
        world.insert_resource(KeyframeConfig{});
        rr::EnvironmentMapLight first;
        first.intensity = 100.0f;
        rr::EnvironmentMapLight second;
        second.intensity = 300.0f;
        lights = {world.spawn(first), world.spawn(second)};
        head = world.spawn(rr::DirectionalLight{}, visual::CameraHeadLight{});
        // Neither these bands nor the flag match what the distance test expects, so equality there
        // proves that the mesh was written.
        const visual::VisibilityRange banded{MarginRange{1, 2}, MarginRange{30, 40}, true};
        meshes = {world.spawn(banded), world.spawn(banded)};
        Ssao custom_radius;
        custom_radius.radius = 2.0f;
        Ssgi sized;
        // Width and height followed by their reciprocals, here for a 64 by 48 target.
        sized.target = Eigen::Vector4f(64, 48, 1.0f / 64, 1.0f / 48);
        cameras = {world.spawn(custom_radius, sized), world.spawn(Ssao{}, Ssgi{})};
        // Stores the index carried by each load event, in order, so tests can check both which
        // keyframe was asked for and how often.
        world.add_observer(rp::observer("test::load", [this](rp::Trigger<LoadKeyframeEvent> load) {
            loaded.push_back(load.event().index);
        }));
        // Everything inserted or spawned above counts as changed; clearing the flags makes a later
        // change the panel's doing.
        world.clear_trackers();
    }

    std::string text() { return panel.text(); }

    // A missing slider is reported without ending the test, since a helper that returns a value
    // cannot use ASSERT. The point returned then lies outside the window.
    ImVec2 slider_at(const char* label) {
        const std::optional<ImVec2> at = panel.slider(label);
        EXPECT_TRUE(at) << label;
        return at.value_or(ImVec2(-1, -1));
    }
    void drag(ImVec2 at, ImVec2 to) { panel.drag(at, to); }
    void click(ImVec2 at) { panel.click(at); }
    bool click_item(const char* window, const char* label) { return panel.click(label, window); }

    /// Opens the combo box drawn under `id` and clicks its entry `entry`.
    bool choose(const char* id, const char* entry) { return panel.click(id) && panel.click(entry, "##Combo_00"); }

    /// Clicks keyframe entry `index` of the open keyframe list.
    bool click_keyframe(int index, const char* name) {
        // ImGui gives the popup of an outermost combo box this name. It is missing until a combo
        // has been opened, and then there is nothing to click.
        ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
        if (popup == nullptr) return false;
        // An entry's id is its name hashed on top of its index, so keyframes that share a name
        // still have separate ids.
        const std::optional<ImVec2> at = panel.find_id(ImHashStr(name, 0, popup->GetID(index)), "##Combo_00");
        if (at) click(*at);
        return at.has_value();
    }

    // Takes the mutable handle just to read its change flag; nothing is written through it.
    template <class T>
    bool changed(rp::Entity entity) {
        return world.get_mut<T>(entity).is_changed();
    }
    template <class T>
    bool resource_changed() {
        return world.get_resource_mut<T>().is_changed();
    }

    // Declared before `panel`, whose initialiser takes the world: members are built in declaration
    // order.
    rp::World world;
    zirivirid::testing::ViewWindow<Scenes> panel{world};
    std::vector<rp::Entity> lights;
    rp::Entity head;
    std::vector<rp::Entity> meshes;
    std::vector<rp::Entity> cameras;
    std::vector<std::size_t> loaded;
};

TEST_F(ScenesPanel, TheDefaultsShowTheEndSliderAndEveryEffectOffAndDrawingWritesNothing) {
    // The keyframe row is drawn only when there are names, so the list is filled to have the row
    // covered too.
    world.resource_mut<KeyframeConfig>()->names = {"stand", "1"};
    // The line above marked KeyframeConfig as changed, and that flag is checked below.
    world.clear_trackers();
    const std::string shown = text();
    for (const char* expected : {"Ambient", "Head Light", "Env Map Intensity", "End View", "OIT: Off", "Geometry Groups",
                                 "Group 0", "Group 3", "SSAO: Off", "SSGI: Off", "Load key", "stand"}) {
        EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in " << shown;
    }
    // The start slider appears only once a start margin is set.
    EXPECT_EQ(shown.find("Start View"), std::string::npos);
    panel.hover(ImVec2(-1, -1), 3);
    EXPECT_FALSE(resource_changed<VisualConfig>());
    EXPECT_FALSE(resource_changed<rr::AmbientLight>());
    EXPECT_FALSE(resource_changed<KeyframeConfig>());
    for (rp::Entity light : lights) EXPECT_FALSE(changed<rr::EnvironmentMapLight>(light));
    EXPECT_FALSE(changed<rr::DirectionalLight>(head));
    for (rp::Entity mesh : meshes) EXPECT_FALSE(changed<visual::VisibilityRange>(mesh));
    for (rp::Entity camera : cameras) {
        EXPECT_FALSE(changed<Ssao>(camera));
        EXPECT_FALSE(changed<Ssgi>(camera));
    }
    // One slider stands for both lights, yet drawing it must not spread the first light's 100 to
    // the second.
    EXPECT_EQ(world.get<rr::EnvironmentMapLight>(lights[1])->intensity, 300.0f);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(ScenesPanel, TheDistanceSlidersSetTheirBandsAndEveryMeshInTheSameFrame) {
    // An unset start leaves only the end slider. In that row the start band is checked on the
    // meshes, which get 0.01 to 0.01, and not in the config.
    struct Case {
        std::optional<MarginRange> start;
        const char* slider;
        MarginRange start_after;
        MarginRange end_after;
    };
    // Dragged past the left end: the slider's minimum.
    const Case cases[] = {
        {std::nullopt, "End View", {0.01f, 0.01f}, {4.0f, 5.0f}},
        {MarginRange{0.2f, 0.5f}, "Start View", {0.0f, 0.01f}, {30.0f, 60.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        world.resource_mut<VisualConfig>()->start_margin = c.start;
        // Set again for each row, since dragging the end slider in the first row leaves 4 to 5
        // behind.
        world.resource_mut<VisualConfig>()->end_margin = MarginRange{30.0f, 60.0f};
        // Redraws with the new margins so that the slider about to be looked up exists.
        text();
        drag(slider_at(c.slider), ImVec2(-100, 0));
        const VisualConfig& config = world.resource<VisualConfig>();
        EXPECT_EQ(config.end_margin, c.end_after);
        if (c.start) {
            EXPECT_EQ(config.start_margin, c.start_after);
        }
        // Both bands reach the meshes whichever slider moved, and the flag they were spawned with
        // turns from true to false.
        for (rp::Entity mesh : meshes) EXPECT_EQ(*world.get<visual::VisibilityRange>(mesh), (visual::VisibilityRange{c.start_after, c.end_after, false}));
    }
}

TEST_F(ScenesPanel, AGroupClickKeepsOnlyTheFourShownGroups) {
    // 0x13 has groups 0, 1 and 4 on. Clicking group 2 gives 0x17, and keeping the four shown bits
    // leaves 0x07; clicking group 0 then clears its bit, giving 0x06.
    world.resource_mut<VisualConfig>()->group_visibility_mask = 0x13;
    text();
    ASSERT_TRUE(click_item(kPanel, "Group 2"));
    EXPECT_EQ(world.resource<VisualConfig>().group_visibility_mask, 0x07u);
    ASSERT_TRUE(click_item(kPanel, "Group 0"));
    EXPECT_EQ(world.resource<VisualConfig>().group_visibility_mask, 0x06u);
}

TEST_F(ScenesPanel, ACustomSsaoLevelIsNamedWithItsCountsAndAChoiceReachesEveryCameraButItsRadius) {
    world.resource_mut<VisualConfig>()->ssao_enabled = true;
    // A custom level has no preset name to show, so the panel prints its two counts.
    world.resource_mut<VisualConfig>()->ssao.quality_level = Quality{Quality::Custom{4, 2}};
    const std::string shown = text();
    EXPECT_NE(shown.find("Custom { slice_count: 4, samples_per_slice_side: 2 }"), std::string::npos) << shown;
    EXPECT_NE(shown.find("SSAO Thickness"), std::string::npos);
    ASSERT_TRUE(choose("##ssao quality", "High"));
    EXPECT_EQ(world.resource<VisualConfig>().ssao.quality_level, Quality{Quality::High{}});
    for (rp::Entity camera : cameras) {
        EXPECT_EQ(world.get<Ssao>(camera)->quality_level, Quality{Quality::High{}});
        EXPECT_EQ(world.get<Ssao>(camera)->constant_object_thickness, 0.25f);
    }
    // The radius stays the camera's own: the choice of a level leaves the 2.0 this one was spawned
    // with.
    EXPECT_EQ(world.get<Ssao>(cameras[0])->radius, 2.0f);
}

TEST_F(ScenesPanel, AnOddSsgiScaleReadsNoneAndASliderSetsEveryCameraKeepingItsTargetSize) {
    world.resource_mut<VisualConfig>()->ssgi_enabled = true;
    // 3 is not among the scales on offer, so the combo reads "None" while the label still gives
    // the true ratio 1:3.
    world.resource_mut<VisualConfig>()->ssgi.resolution_scale = 3;
    const std::string shown = text();
    EXPECT_NE(shown.find("SSGI Resolution 1:3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("None"), std::string::npos);
    // Ends far beyond the right edge, so the slider stops at its maximum of 512.
    drag(slider_at("SSR Steps"), ImVec2(2000, 0));
    EXPECT_EQ(world.resource<VisualConfig>().ssgi.r_num_step, 512u);
    for (rp::Entity camera : cameras) {
        EXPECT_EQ(world.get<Ssgi>(camera)->r_num_step, 512u);
        // Moving another slider neither rounds nor resets the odd scale.
        EXPECT_EQ(world.get<Ssgi>(camera)->resolution_scale, 3u);
    }
    // The target describes this camera's own image, so copying the shared settings must leave it
    // alone.
    EXPECT_EQ(world.get<Ssgi>(cameras[0])->target, Eigen::Vector4f(64, 48, 1.0f / 64, 1.0f / 48));
    ASSERT_TRUE(choose("##ssgi resolution", "1:4"));
    EXPECT_EQ(world.get<Ssgi>(cameras[1])->resolution_scale, 4u);
}

TEST_F(ScenesPanel, MovingTheFirstEnvironmentLightSetsEveryOne) {
    text();
    // The lights start at 100 and 300; past the slider's right end both take its maximum.
    drag(slider_at("Env Map Intensity"), ImVec2(2000, 0));
    for (rp::Entity light : lights) EXPECT_EQ(world.get<rr::EnvironmentMapLight>(light)->intensity, 10000.0f);
}

TEST_F(ScenesPanel, TheSimpleEnvironmentTakesTheMovedIntensityAndIsMarkedModified) {
    // While the simple environment is enabled, its own "env map" slider takes the place of "Env
    // Map Intensity".
    render_toolkit::simple_env::SimpleEnvConfig env;
    env.enabled = true;
    world.insert_resource(env);
    world.insert_resource(render_toolkit::simple_env::SimpleEnvModified{});
    const std::string shown = text();
    EXPECT_EQ(shown.find("Env Map Intensity"), std::string::npos) << shown;
    // Drawing must not set the mark; only the drag below may.
    EXPECT_FALSE(world.resource<render_toolkit::simple_env::SimpleEnvModified>().is_set());
    const std::optional<ImVec2> at = panel.slider("env map");
    ASSERT_TRUE(at);
    drag(*at, ImVec2(-100, 0));
    EXPECT_EQ(world.resource<render_toolkit::simple_env::SimpleEnvConfig>().intensity, 0.0f);
    // The drag goes to the environment's config and straight to the existing lights as well.
    for (rp::Entity light : lights) EXPECT_EQ(world.get<rr::EnvironmentMapLight>(light)->intensity, 0.0f);
    EXPECT_TRUE(world.resource<render_toolkit::simple_env::SimpleEnvModified>().is_set());
}

TEST_F(ScenesPanel, TheHeadLightSliderShowsOnlyForExactlyOneHeadLight) {
    EXPECT_NE(text().find("Head Light"), std::string::npos);
    // The fixture already holds one head light; with a second there is no single light for the
    // slider to stand for, so it disappears.
    world.spawn(rr::DirectionalLight{}, visual::CameraHeadLight{});
    EXPECT_EQ(text().find("Head Light"), std::string::npos);
}

TEST_F(ScenesPanel, KeyframesLoadTheShownChoiceOnce) {
    // An empty list draws no keyframe row at all.
    EXPECT_EQ(text().find("Load key"), std::string::npos);
    world.resource_mut<KeyframeConfig>()->names = {"stand", "1", "crouch"};
    text();
    ASSERT_TRUE(click_item(kPanel, "Load key"));
    EXPECT_EQ(loaded, std::vector<std::size_t>{0});
    ImGuiWindow* window = ImGui::FindWindowByName(kPanel);
    ASSERT_NE(window, nullptr);
    // The combo's id is hashed inside the scope named "Keyframe names", so its bare label would
    // not find it.
    const ImGuiID combo = ImHashStr("##keyframe", 0, window->GetID("Keyframe names"));
    const std::optional<ImVec2> at = panel.find_id(combo);
    ASSERT_TRUE(at);
    click(*at);
    ASSERT_TRUE(click_keyframe(2, "crouch"));
    EXPECT_EQ(world.resource<KeyframeConfig>().selected, 2u);
    // Picking an entry changes the choice only; loading waits for the button.
    EXPECT_EQ(loaded.size(), 1u);
    ASSERT_TRUE(click_item(kPanel, "Load key"));
    EXPECT_EQ(loaded, (std::vector<std::size_t>{0, 2}));

    // A reload to a scene with one keyframe that left the choice behind.
    world.resource_mut<KeyframeConfig>()->names = {"only"};
    // The choice is still 2 while the list has a single entry. The panel has to draw that without
    // reading past the end.
    const std::string shown = text();
    EXPECT_NE(shown.find("only"), std::string::npos) << shown;
    ASSERT_TRUE(click_item(kPanel, "Load key"));
    // The button is there to click, but an index outside the list sends no event, so the count
    // stays at 2.
    EXPECT_EQ(loaded.size(), 2u);
    // Reuses the position found earlier, which relies on the combo staying in place when the list
    // gets shorter.
    click(*at);
    ASSERT_TRUE(click_keyframe(0, "only"));
    EXPECT_EQ(world.resource<KeyframeConfig>().selected, 0u);
    ASSERT_TRUE(click_item(kPanel, "Load key"));
    // Picking entry 0 makes the choice valid again, and the next click loads it.
    EXPECT_EQ(loaded, (std::vector<std::size_t>{0, 2, 0}));
}

TEST_F(ScenesPanel, WithoutTheKeyframeListThePanelStops) {
    world.remove_resource<KeyframeConfig>();
    // It stops before drawing anything.
    try {
        // Called directly and not through the panel's window, which works because the missing
        // resource is noticed before any widget is drawn.
        keyframe_row(world);
        FAIL() << "drew without the keyframe list";
    } catch (const tarquen_editor::EditorStop& stop) {
        EXPECT_STREQ(stop.what(), "keyframe config system params should be valid");
    }
}

}  // namespace
}  // namespace zirivirid::ui::scenes
