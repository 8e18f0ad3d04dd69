/*
 * Checks the plug-in group that makes up the simulator, and how frames and the editor's controls
 * move the simulated worlds. The group tests build MultibodyPlugins into a bare application and
 * ask which members arrived, in which order and under which switches. The others use TestApp: they
 * install a model in a number of worlds and then call frame() with the time that is to pass, in
 * multiples of kStep. The editor acts on the worlds through its resource, which holds time back,
 * and through triggered events. Where results must repeat the plain step function, they are
 * compared bit by bit.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/depth_utils/depth_plugin.hpp>
#include <zirivirid/hud/hud.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/perfvis/perfvis.hpp>
#include <zirivirid/physdrag/physdrag.hpp>
#include <zirivirid/scene_progress/scene_progress.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/fullscreen/fullscreen.hpp>
#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/gsrender/gsrender.hpp>
#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/ui/gui_plugins.hpp>
#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <zirivirid/ui/viewer_layout.hpp>
#include <zirivirid/update/schedules.hpp>
#include <zirivirid/update/simulate.hpp>
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/camera/viewport.hpp>

#include <batch_render/plugin.hpp>
#include <gpu_ext/extension/plugin.hpp>
#include <point_render/plugin.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/light.hpp>
#include <render_toolkit/scene_selection/scene_selection.hpp>
#include <render_toolkit/selection_highlight/selection_highlight.hpp>
#include <render_toolkit/shader/pbr.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud/simulator.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using tarquen_editor::Editor;
namespace editor_event = tarquen_editor::event;

// Turns the labels into strings in their given order, so a mismatch prints readable names.
std::vector<std::string> label_names(const std::vector<rp::ScheduleLabel>& labels) {
    std::vector<std::string> out;
    for (const rp::ScheduleLabel& label : labels) out.emplace_back(label.name());
    return out;
}

// Stricter than comparing floats: 0.0 and -0.0 differ, while a NaN equals a NaN with the same
// bits. The sizes are compared first, so memcmp stays inside both buffers.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

/// Which members of the group are in `app`, in slot order (the nested
/// groups' members in their own order), but the two GUI members that need
/// a window: the editor shell and the profiler.
std::vector<bool> members_added(const rp::App& app) {
    // The position in this list is the slot that first() counts. A member added to the group has
    // to be entered at its place here, with kMembers raised and the expected counts after it
    // shifted by one.
    return {app.is_plugin_added<scene::MultibodyScenePlugin>(),
            app.is_plugin_added<update::MultibodySimulatePlugin>(),
            app.is_plugin_added<io::tsd::TsdLoaderPlugin>(),
            app.is_plugin_added<scene_progress::SceneSwitchProgressPlugin>(),
            app.is_plugin_added<hud::HudViewPlugin>(),
            app.is_plugin_added<gizmos::MultibodyGizmosPlugin>(),
            app.is_plugin_added<fullscreen::FullscreenPlugin>(),
            app.is_plugin_added<render_toolkit::render_utils::RenderUtilsPlugin>(),
            app.is_plugin_added<visual::camera::MultibodyCameraPlugin>(),
            app.is_plugin_added<render_toolkit::driver::light::LightTrackingPlugin>(),
            app.is_plugin_added<render_toolkit::shader::PbrShaderPlugin>(),
            app.is_plugin_added<render_toolkit::driver::camera::CameraDriverPlugin>(),
            app.is_plugin_added<visual::camera::viewport::MultibodyCameraViewportPlugin>(),
            app.is_plugin_added<gsrender::GaussianSplatRenderPlugin>(),
            app.is_plugin_added<point_render::PointCloudRenderPlugin>(),
            app.is_plugin_added<lidar_point_cloud::LidarPointCloudPlugin>(),
            app.is_plugin_added<depth_utils::MultibodyDepthPlugin>(),
            app.is_plugin_added<ui::selection_info::SelectionInfoPlugin>(),
            app.is_plugin_added<ui::EditorRegisterPlugin>(),
            app.is_plugin_added<ui::SceneGuiPlugin>(),
            app.is_plugin_added<ui::scene_tree::SceneTreePlugin>(),
            app.is_plugin_added<tarquen_editor::log::CustomLogPlugin>(),
            app.is_plugin_added<tarquen_editor::files::FileExplorerPlugin>(),
            app.is_plugin_added<physdrag::PhysDragPlugin>(),
            app.is_plugin_added<analyzer::PanicAnalyzerPlugin>(),
            app.is_plugin_added<render_toolkit::selection_highlight::DefaultSelectionHighlightPlugin>(),
            app.is_plugin_added<render_toolkit::scene_selection::SceneSelectionPlugin>(),
            app.is_plugin_added<perfvis::PerfVisPlugin>()};
}

// Has to match the length of the list above, because first() builds vectors of this size and they
// are compared whole.
constexpr std::size_t kMembers = 28;
/// Without the GUI group: its six members above, and the editor shell and
/// the profiler.
constexpr std::size_t kWithoutGui = kMembers - 6;
// These two are in the group but not in the list, so a group with everything switched on holds 28
// + 2 = 30 members.
constexpr std::size_t kGuiNeedingAWindow = 2;

/// The first `n` of the group's members.
std::vector<bool> first(std::size_t n) {
    // Slots 0 to n - 1 are true and the rest false: first(3) is three trues and 25 falses. A
    // comparison thus also proves that no later member was built too early. n may be at most
    // kMembers, or the fill runs past the end.
    std::vector<bool> out(kMembers, false);
    std::fill_n(out.begin(), n, true);
    return out;
}

/// Notes, when built, which members are already in the application.
template <int N>
using OrderProbe = BuildProbe<N, members_added>;

TEST(MultibodyPlugins, MembersBuildInTheirSlotOrder) {
    // Each probe writes through a pointer into one of these, so they have to live until the
    // builder has finished.
    std::vector<bool> after_scene, after_simulate, after_loader, after_progress, after_hud, after_utils, after_camera, after_pbr,
        after_viewport, after_splats, after_points, after_lidar, after_depth, after_files, after_drag, after_analyzer, after_highlight;
    MultibodyPlugins group;
    // The GUI, dragging, the analyzer and the performance view are all off by default. The test
    // switches them on so that every slot is filled; selection is on already.
    group.gui = GuiSettings{};
    group.phys_drag = true;
    group.panic_analyzer = true;
    group.perf_vis = true;
    rp::PluginGroupBuilder builder = group.build();
    // Counted before the two members that need a window are disabled and before any probe is
    // added.
    EXPECT_EQ(builder.size(), kMembers + kGuiNeedingAWindow);
    // Their places are checked by what the probes beside them see.
    builder.disable<tarquen_editor::TarquenEditorPlugin>();
    builder.disable<render_toolkit::ui::profiler::UiProfilerPlugin>();
    // The number makes every probe a plug-in type of its own, which a group that finds its members
    // by type needs. The numbers have to be distinct but follow no order.
    builder.add_after<scene::MultibodyScenePlugin>(OrderProbe<0>(&after_scene));
    builder.add_after<update::MultibodySimulatePlugin>(OrderProbe<1>(&after_simulate));
    builder.add_after<io::tsd::TsdLoaderPlugin>(OrderProbe<5>(&after_loader));
    builder.add_after<scene_progress::SceneSwitchProgressPlugin>(OrderProbe<6>(&after_progress));
    builder.add_after<hud::HudViewPlugin>(OrderProbe<8>(&after_hud));
    builder.add_after<render_toolkit::render_utils::RenderUtilsPlugin>(OrderProbe<2>(&after_utils));
    builder.add_after<visual::camera::MultibodyCameraPlugin>(OrderProbe<3>(&after_camera));
    builder.add_after<render_toolkit::shader::PbrShaderPlugin>(OrderProbe<4>(&after_pbr));
    builder.add_after<visual::camera::viewport::MultibodyCameraViewportPlugin>(OrderProbe<14>(&after_viewport));
    builder.add_after<gsrender::GaussianSplatRenderPlugin>(OrderProbe<13>(&after_splats));
    builder.add_after<point_render::PointCloudRenderPlugin>(OrderProbe<7>(&after_points));
    builder.add_after<lidar_point_cloud::LidarPointCloudPlugin>(OrderProbe<9>(&after_lidar));
    builder.add_after<depth_utils::MultibodyDepthPlugin>(OrderProbe<10>(&after_depth));
    builder.add_after<tarquen_editor::files::FileExplorerPlugin>(OrderProbe<15>(&after_files));
    builder.add_after<physdrag::PhysDragPlugin>(OrderProbe<16>(&after_drag));
    builder.add_after<analyzer::PanicAnalyzerPlugin>(OrderProbe<11>(&after_analyzer));
    builder.add_after<render_toolkit::selection_highlight::DefaultSelectionHighlightPlugin>(OrderProbe<12>(&after_highlight));
    rp::App app;
    // The application gets its default and render plug-ins first, as the group does not bring them
    // itself.
    app.add_plugins(rp::DefaultPlugins(), render_platform::render::RenderPlugin());
    builder.finish(app);
    // A probe directly after a member sees that member and all before it: after the first slot
    // exactly one is there.
    EXPECT_EQ(after_scene, first(1));
    EXPECT_EQ(after_simulate, first(2));
    EXPECT_EQ(after_loader, first(3));
    EXPECT_EQ(after_progress, first(4));
    EXPECT_EQ(after_hud, first(5));
    // The count jumps from 5 to 8, since the gizmos and the fullscreen member have no probe of
    // their own. This one proves that both were built by now, and the one before it that neither
    // was there yet.
    EXPECT_EQ(after_utils, first(8));
    EXPECT_EQ(after_camera, first(9));
    EXPECT_EQ(after_pbr, first(11));
    EXPECT_EQ(after_viewport, first(13));
    EXPECT_EQ(after_splats, first(14));
    EXPECT_EQ(after_points, first(15));
    EXPECT_EQ(after_lidar, first(16));
    EXPECT_EQ(after_depth, first(17));
    // Seventeen members up to the depth plug-in and six of the GUI group make 23.
    EXPECT_EQ(after_files, first(23)) << "the GUI group after the depth plug-in";
    EXPECT_EQ(after_drag, first(24));
    EXPECT_EQ(after_analyzer, first(25));
    EXPECT_EQ(after_highlight, first(26));
    // The last two slots, scene selection and the performance view, have no probe after them and
    // are covered by this check of the finished application.
    EXPECT_EQ(members_added(app), first(kMembers));
}

TEST(MultibodyPlugins, TheRenderSwitchesReachTheirMembers) {
    struct Case {
        bool headless, export_buffers, batch_rendering;
    };
    // All switches on, then all off, so each expectation is seen both true and false.
    for (const Case c : {Case{true, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(c.headless);
        MultibodyPlugins group;
        group.headless = c.headless;
        group.export_buffers = c.export_buffers;
        group.batch_rendering = c.batch_rendering;
        // The group can be built more than once, so it is only asked here and still complete when
        // it is moved into the application below.
        EXPECT_EQ(group.build().contains<render_toolkit::driver::camera::CameraDriverPlugin>(), !c.headless)
            << "headless, nothing drives the cameras";
        EXPECT_EQ(group.build().contains<visual::camera::viewport::MultibodyCameraViewportPlugin>(), !c.headless)
            << "headless, no viewport shows a camera";
        rp::App app;
        app.add_plugins(rp::DefaultPlugins(), render_platform::render::RenderPlugin());
        app.add_plugins(std::move(group));
        // Looked up in the finished application and not in the builder, since these two are asked
        // for by switches and are not in the list of slots.
        EXPECT_EQ(app.is_plugin_added<gpu_ext::extension::BufferExportPlugin>(), c.export_buffers);
        EXPECT_EQ(app.is_plugin_added<batch_render::BatchRenderPlugin>(), c.batch_rendering);
        // Expected in both cases, so it does not hang on any of the three switches.
        EXPECT_TRUE(app.is_plugin_added<basic_render::OverrideCorePlugin>());
    }
}

TEST(MultibodyPlugins, SelectionSwitchAddsHighlightThenSelection) {
    for (const bool selection : {true, false}) {
        MultibodyPlugins group;
        // The three optional members are switched on to start from the full group without GUI,
        // which holds 28 - 6 = 22.
        group.phys_drag = true;
        group.panic_analyzer = true;
        group.perf_vis = true;
        group.selection = selection;
        const rp::PluginGroupBuilder built = group.build();
        // Highlight and selection come and go together: 22 members with the switch on and 20 with
        // it off.
        EXPECT_EQ(built.size(), selection ? kWithoutGui : kWithoutGui - 2);
        EXPECT_EQ(built.contains<render_toolkit::selection_highlight::DefaultSelectionHighlightPlugin>(), selection);
        EXPECT_EQ(built.contains<render_toolkit::scene_selection::SceneSelectionPlugin>(), selection);
    }
}

TEST(MultibodyPlugins, GroupHoldsItsMembersAndTheSchedulesFollowUpdate) {
    MultibodyPlugins group;
    rp::App app;
    app.add_plugins(rp::DefaultPlugins(), render_platform::render::RenderPlugin());
    // Building leaves the group intact, so the same object is asked again below for what it
    // contains by default.
    group.build().finish(app);
    EXPECT_TRUE(app.is_plugin_added<scene::MultibodyScenePlugin>());
    EXPECT_TRUE(app.is_plugin_added<update::MultibodySimulatePlugin>());
    EXPECT_EQ(group.name(), "zirivirid::MultibodyPlugins");
    // The analyzer, the performance view and dragging have to be asked for, while the hud and the
    // depth plug-in come without a switch.
    EXPECT_FALSE(group.build().contains<analyzer::PanicAnalyzerPlugin>());
    EXPECT_FALSE(group.build().contains<perfvis::PerfVisPlugin>());
    EXPECT_FALSE(group.build().contains<physdrag::PhysDragPlugin>());
    EXPECT_TRUE(group.build().contains<hud::HudViewPlugin>());
    EXPECT_TRUE(group.build().contains<depth_utils::MultibodyDepthPlugin>());

    TestApp test;
    // Both simulation schedules lie between Update and PostUpdate, so the worlds see what Update
    // changed in this frame, and PostUpdate already works with the new poses.
    EXPECT_EQ(label_names(test.app.world().resource<rp::MainScheduleOrder>().labels()),
              (std::vector<std::string>{"First", "PreUpdate", "Update", "MultibodyUpdate", "PostMultibodyUpdate",
                                        "PostUpdate", "Last", "Render"}));
    // The worlds are stepped first, then joint edits are handled, and the visuals are synchronised
    // last, so they take up the results of both.
    EXPECT_EQ(test.app.world().schedules().entry(update::MultibodyUpdate{}).system_names(),
              (std::vector<std::string>{"zirivirid::update::on_scene_update",
                                        "zirivirid::update::sys_handle_joint_changes",
                                        "zirivirid::update::sys_sync_visuals"}));
    EXPECT_TRUE(test.app.world().contains_resource<render_toolkit::visual::VisualConfig>());
}

TEST(MultibodyPlugins, SettingsCarryOverAndHeadlessHasNoGui) {
    app::AppSettings settings;
    settings.headless = true;
    settings.phys_drag = true;
    settings.batch_rendering = true;
    const MultibodyPlugins headless = MultibodyPlugins::from_settings(settings);
    // Headless leaves the whole GUI part empty, and the group then has no editor members either.
    EXPECT_FALSE(headless.gui.has_value());
    EXPECT_TRUE(headless.headless);
    EXPECT_TRUE(headless.phys_drag);
    EXPECT_TRUE(headless.batch_rendering);
    // The settings did not ask for it, so turning on its neighbours must not switch it on.
    EXPECT_FALSE(headless.export_buffers);
    EXPECT_FALSE(MultibodyPlugins(headless).build().contains<ui::EditorRegisterPlugin>());

    // The same settings object goes on to the windowed case, so dragging and batch rendering are
    // still set here.
    settings.headless = false;
    settings.editor_toolbar = false;
    settings.editor_debug_options = true;
    settings.ui_profiler = false;
    settings.layout = ui::interactive_viewer_layout();
    const MultibodyPlugins windowed = MultibodyPlugins::from_settings(settings);
    ASSERT_TRUE(windowed.gui.has_value());
    EXPECT_FALSE(windowed.gui->toolbar);
    EXPECT_TRUE(windowed.gui->debug_options);
    EXPECT_FALSE(windowed.gui->profiler);
    ASSERT_TRUE(windowed.gui->layout.has_value());
    EXPECT_EQ(windowed.gui->layout->root, settings.layout->root) << "the caller's layout, shared";
    EXPECT_FALSE(windowed.gui->continuous_update) << "reactive unless continuous or playing at start";
    // Either flag is enough by itself: continuous updating without play on start, and play on
    // start without continuous updating.
    for (const auto& [continuous, play] : {std::pair{true, false}, std::pair{false, true}}) {
        settings.continuous_update = continuous;
        settings.play_on_start = play;
        EXPECT_TRUE(MultibodyPlugins::from_settings(settings).gui->continuous_update) << continuous << play;
    }
}

TEST(SceneUpdate, HeadlessPlaysAndEditorStopOrPauseHoldsTimeWithoutCatchingUp) {
    TestApp test;
    test.install(pendulum(), 2);
    // One frame that lasts three steps runs all three, and in every world.
    test.frame(3 * kStep);
    EXPECT_EQ(test.world(0).sim_time, 3 * kStep) << "no editor: the tick runs";
    EXPECT_EQ(test.world(1).sim_time, 3 * kStep);

    // Each of the two ways to hold time is tried alone: stopped but not paused, and playing but
    // paused.
    for (const Editor& editor : {Editor{.play_state = tarquen_editor::PlayState::Editor, .paused = false},
                               Editor{.play_state = tarquen_editor::PlayState::Playing, .paused = true}}) {
        test.app.insert_resource(editor);
        const auto before = test.world(0).sim_time;
        // Fifty steps' worth of time goes by while held, enough to show clearly if it were saved
        // up.
        for (int i = 0; i < 5; ++i) test.frame(10 * kStep);
        EXPECT_EQ(test.world(0).sim_time, before) << "stopped " << (editor.play_state == tarquen_editor::PlayState::Editor);
        EXPECT_EQ(test.world(0).accumulator, std::chrono::nanoseconds(0)) << "held time does not accumulate";
        // A default Editor is playing and not paused. Inserting it replaces the one that held
        // time.
        test.app.insert_resource(Editor{});
        test.frame(kStep);
        // One step further and not 51, so the held time is gone for good.
        EXPECT_EQ(test.world(0).sim_time, before + kStep) << "playing again takes only this frame's time";
    }
}

TEST(SceneUpdate, JointEditsOfOneFrameAreHandledOnceAlsoWhileStopped) {
    // A camera that moves a tenth of the way to its place per kinematics
    // pass counts the passes.
    tsd::World scene = pendulum_world();
    tsd::visual::Camera counter;
    counter.name = "counter";
    // The pass moves the camera from (2, 0, 0) towards (0, 0, 1). One pass leaves it at (1.8, 0,
    // 0.1), a second would take it to (1.62, 0, 0.19), so the count of passes can be read from the
    // position.
    counter.position = {0, 0, 1};
    counter.position_track = tsd::visual::PositionTrack::FixedWorld;
    counter.track_position_speed = 10.0f;
    scene.hierarchy.cameras.push_back(counter);
    TestApp test;
    test.install(compile(std::move(scene)), 2);
    const Eigen::Vector3f start(2, 0, 0);
    // A reference into the state of world 1, so the check after the frame reads the moved pose and
    // not a copy.
    auto& camera = test.world(1).state.components.get_mut<rararerud::plugins::camera::CameraData>().poses.at(0);
    camera.position = start;
    // While the editor is stopped no simulation step runs, so the passes counted come from the
    // edits alone.
    test.app.insert_resource(Editor{.play_state = tarquen_editor::PlayState::Editor});
    const auto resting = test.world(1).state.components.get<GlobalTransforms>().transforms;

    // Three messages in one frame stand for three edits; they must lead to a single pass, not one
    // each.
    for (int i = 0; i < 3; ++i) test.app.world().resource_mut<rp::Events<event::JointValuesChanged>>()->send({});
    // The new positions are written straight into the state; the messages only say that something
    // changed.
    dofs(test.world(1)).pos = {0.5f, -0.25f};
    test.frame(kStep);
    const auto edited = test.world(1).state.components.get<GlobalTransforms>().transforms;
    // The last transform belongs to the end of the chain, where a change of a joint before it
    // shows as a rotation.
    EXPECT_FALSE(edited.back().rotation.isApprox(resting.back().rotation)) << "the edit shows in the same frame";
    EXPECT_EQ(test.world(1).sim_time, std::chrono::nanoseconds(0));
    EXPECT_TRUE(camera.position.isApprox(0.9f * start + 0.1f * Eigen::Vector3f(0, 0, 1), 1e-6f))
        << "one pass: " << camera.position.transpose();

    // The three messages were all consumed: an edit without a message is not
    // propagated in the next frame.
    dofs(test.world(1)).pos = {0.0f, 0.0f};
    test.frame(kStep);
    EXPECT_TRUE(test.world(1).state.components.get<GlobalTransforms>().transforms.back().rotation.isApprox(
        edited.back().rotation));
}

TEST(PlayControl, StepNextFrameWhilePausedAdvancesExactlyOneStep) {
    TestApp test;
    test.install(pendulum(), 3);
    // Only the last world is moved out of rest, so the comparison further down is about real
    // motion and also about the right world.
    dofs(test.world(2)).pos = {0.3f, 0.0f};
    test.app.insert_resource(Editor{.paused = true});
    // The event sets the paused flag of each world, while the resource inserted above is what
    // holds back the frame's time. The test needs both to stand for a paused editor.
    test.app.world().trigger(editor_event::PauseStateChanged{true});
    for (const auto& world : test.sim().instances.items) EXPECT_TRUE(world.paused);

    // Copies the state before the step, so the reference and the world start from the same values.
    rararerud::rararerud::SceneInstance reference{.state = test.world(2).state};
    rararerud::simulator::step(*test.sim().model(), reference.state);
    // A step alone is followed here by the kinematics pass, so that the reference is complete
    // after the one step.
    rararerud::simulator::forward_kinematic(*test.sim().model(), reference.state);

    test.app.world().trigger(editor_event::StepNextFrame{});
    // The frame offers ten steps of time, and none of it may be used: each world ends at the
    // single step that was asked for.
    test.frame(10 * kStep);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(test.world(i).sim_time, kStep) << i;
    // Bit equality, because the single step has to be the very same calculation as the plain step
    // function.
    EXPECT_TRUE(same_bits(dofs(test.world(2)).pos, dofs(reference).pos));

    test.app.world().trigger(editor_event::PauseStateChanged{false});
    for (const auto& world : test.sim().instances.items) EXPECT_FALSE(world.paused);
}

TEST(PlayControl, StoppingResetsEveryWorldAndPlayingChangesNothing) {
    TestApp test;
    test.install(pendulum(), 2);
    dofs(test.world(0)).pos = {0.4f, 0.1f};
    test.frame(5 * kStep);
    // A copy, so that it can be set against the state after the event.
    const std::vector<float> moved = dofs(test.world(0)).pos;

    // Starting to play must not reset anything: the positions and the five steps of time stay as
    // they are.
    test.app.world().trigger(editor_event::PlayStateChanged{tarquen_editor::PlayState::Playing});
    EXPECT_TRUE(same_bits(dofs(test.world(0)).pos, moved));
    EXPECT_EQ(test.world(0).sim_time, 5 * kStep);

    // Going back to the editor state is the stop. It resets both worlds, also the second, which
    // was not displaced but has run five steps.
    test.app.world().trigger(editor_event::PlayStateChanged{tarquen_editor::PlayState::Editor});
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(test.world(i).sim_time, std::chrono::nanoseconds(0));
        EXPECT_EQ(dofs(test.world(i)).pos, (std::vector<float>{0.0f, 0.0f}));
    }
}

TEST(PlayControl, TheEditorsControlsDriveTheSimulation) {
    TestApp test;
    test.install(pendulum(), 2);
    dofs(test.world(1)).pos = {0.4f, 0.1f};
    test.app.insert_resource(Editor{.play_state = tarquen_editor::PlayState::Playing});
    test.app.insert_resource(tarquen_editor::WindowUpdateSettings::game());
    test.frame(2 * kStep);
    EXPECT_EQ(test.world(1).sim_time, 2 * kStep);

    // A step while running pauses every world, then advances each by one step.
    EXPECT_TRUE(tarquen_editor::EditorApp::next_frame(test.app.world()));
    for (const auto& world : test.sim().instances.items) EXPECT_TRUE(world.paused);
    // Two steps from the frame and one from the control make three, with no further frame in
    // between.
    EXPECT_EQ(test.world(1).sim_time, 3 * kStep);
    test.frame(5 * kStep);
    EXPECT_EQ(test.world(1).sim_time, 3 * kStep) << "paused";

    // The play button stops playing: every world is back at the model's start.
    tarquen_editor::EditorApp::invert_play_state(test.app.world());
    // Both worlds are checked, though only the second was displaced, because the reset has to
    // reach each of them.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(test.world(i).sim_time, std::chrono::nanoseconds(0)) << i;
        EXPECT_EQ(dofs(test.world(i)).pos, (std::vector<float>{0.0f, 0.0f})) << i;
    }
}

TEST(PlayControl, SimulationPanicsBecomePanicEventsAndTheFrameGoesOn) {
    // Created before the application, so nothing logged by the update code is missed.
    vorrik_log::testing::LogCapture log(update::kLogTarget);
    TestApp test;
    test.install(pendulum(), 1);
    std::vector<std::string> panics;
    // The observer keeps the messages in order, so the first entry belongs to the frame and the
    // second to the single step.
    test.app.add_observer(rp::observer("test::panics", [&panics](rp::Trigger<event::PanicEvent> panic) {
        panics.push_back(panic.event().message);
    }));
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // A NaN velocity is not a state the step can go on from, so it raises the panic the test
    // wants.
    dofs(test.world(0)).vel = {nan, 0.0f};
    test.frame(kStep);
    // Stops the test here if the count is wrong, as the entry is read by index below. Getting this
    // far also shows that the panic did not leave the frame as an exception.
    ASSERT_EQ(panics.size(), 1u);
    test.app.world().trigger(editor_event::StepNextFrame{});
    // No frame follows the trigger, so what its observers queued has to be applied by hand before
    // the messages are counted.
    test.app.world().flush();
    ASSERT_EQ(panics.size(), 2u);
    // The texts can only be compared if the capture is in place; the events are checked either
    // way.
    if (log.installed()) {
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 2u);
        // The log says what failed, as the event does.
        EXPECT_FALSE(panics[0].empty());
        EXPECT_EQ(messages[0], "panic on scene update: " + panics[0]);
        // Searching backwards from position 0 is a test for the beginning of the text. The message
        // follows in quotes here, unlike in the line logged for a frame.
        EXPECT_EQ(messages[1].rfind("panic on single step: \"", 0), 0u) << messages[1];
    }
}

TEST(SceneUpdate, OverAThousandWorldsOnThePoolEqualSteppingOneByOne) {
    constexpr std::size_t kWorlds = 1001;
    TestApp test;
    test.install(pendulum(), kWorlds);
    std::vector<float> positions;
    // The list is flat with two joints per world: world i takes entries 2i and 2i + 1. World 0
    // starts at rest and world 1000 at about 1.0 and -0.5, so no two worlds start alike.
    for (std::size_t i = 0; i < kWorlds; ++i) {
        positions.push_back(0.001f * static_cast<float>(i));
        positions.push_back(-0.0005f * static_cast<float>(i));
    }
    test.sim().set_all_keyframe({.dof_pos = positions}, false);
    std::vector<rararerud_core::data::InstanceState> sequential;
    // Copied after the keyframe is set, so the one-by-one run and the frames start from the same
    // state.
    for (const auto& world : test.sim().instances.items) sequential.push_back(world.state);

    // Three frames of two steps each make the six steps that are repeated below one at a time.
    for (int i = 0; i < 3; ++i) test.frame(2 * kStep);
    const rararerud_core::model::Model& model = *test.sim().model();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < kWorlds; ++i) {
        for (int s = 0; s < 6; ++s) rararerud::simulator::step(model, sequential[i]);
        const DofKinematics& expected = sequential[i].components.get<DofKinematics>();
        if (!same_bits(dofs(test.world(i)).pos, expected.pos) || !same_bits(dofs(test.world(i)).vel, expected.vel)) {
            // Differences are counted instead of reported one by one, so a general failure gives
            // one number and not a thousand messages.
            ++differing;
        }
        EXPECT_EQ(test.world(i).sim_time, 6 * kStep);
    }
    EXPECT_EQ(differing, 0u);
    // Guards the test itself: if all worlds were equal, results written to the wrong world would
    // go unnoticed.
    EXPECT_NE(dofs(test.world(1000)).pos, dofs(test.world(1)).pos) << "the worlds differ from one another";
}

}  // namespace
}  // namespace zirivirid::testing
