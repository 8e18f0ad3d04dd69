/*
 * Turns application settings into the list of plugins that make up the viewer. from_settings
 * copies the settings into a MultibodyPlugins value, and build later reads that value to decide
 * which plugins to add and how to set them up. A core set is added for every configuration, while
 * the GUI, viewport and debugging tools depend on flags.
 */
#include <zirivirid/multibody_plugins.hpp>

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/depth_utils/depth_plugin.hpp>
#include <zirivirid/fullscreen/fullscreen.hpp>
#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/gsrender/gsrender.hpp>
#include <zirivirid/hud/hud.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>
#include <zirivirid/perfvis/perfvis.hpp>
#include <zirivirid/physdrag/physdrag.hpp>
#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/scene_progress/scene_progress.hpp>
#include <zirivirid/ui/gui_plugins.hpp>
#include <zirivirid/update/simulate.hpp>
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/camera/viewport.hpp>

#include <point_render/plugin.hpp>
#include <render_toolkit/player_plugins.hpp>
#include <render_toolkit/render_utils/plugin.hpp>
#include <render_toolkit/scene_selection/scene_selection.hpp>
#include <render_toolkit/selection_highlight/selection_highlight.hpp>

namespace zirivirid {

MultibodyPlugins::~MultibodyPlugins() = default;

MultibodyPlugins MultibodyPlugins::from_settings(const app::AppSettings& settings) {
    MultibodyPlugins out;
    // A headless run leaves gui unset, and build takes an unset gui to mean that no GUI plugin
    // group is added.
    if (!settings.headless) {
        // play_on_start is merged into continuous_update here. With continuous_update false and
        // play_on_start true the merged flag is true, so gui_plugins starts the editor in Playing.
        out.gui = GuiSettings{.layout = settings.layout,
                              .style = tarquen_editor::EditorStyle{},
                              .continuous_update = settings.continuous_update || settings.play_on_start,
                              .toolbar = settings.editor_toolbar,
                              .debug_options = settings.editor_debug_options,
                              .profiler = settings.ui_profiler};
    }
    out.disable_file_drop = settings.disable_file_drop;
    out.headless = settings.headless;
    out.fps_counter = settings.fps_counter;
    out.phys_drag = settings.phys_drag;
    out.panic_analyzer = settings.panic_analyzer;
    out.selection = settings.selection;
    out.perf_vis = settings.perf_vis;
    out.export_buffers = settings.export_buffers;
    out.batch_rendering = settings.batch_rendering;
    return out;
}

namespace {

// Maps the flat GuiSettings onto the nested fields of the GUI plugin group. It runs only when gui
// is set, since build dereferences the optional just before the call.
ui::MultibodyGuiPlugins gui_plugins(const GuiSettings& gui) {
    ui::MultibodyGuiPlugins group;
    group.layout = gui.layout;
    group.editor.style.style = gui.style;
    // The merged flag picks the starting state only; nothing here holds the editor in that state
    // afterwards.
    group.editor.initial_play_state = gui.continuous_update ? tarquen_editor::PlayState::Playing : tarquen_editor::PlayState::Editor;
    group.editor.show_toolbar = gui.toolbar;
    group.editor.debug = gui.debug_options;
    group.profiler = gui.profiler;
    return group;
}

}  // namespace

// Starts with the plugins every configuration gets, then appends the optional ones. A new plugin
// that needs a window or the GUI belongs behind the matching check, or headless runs will load it
// too.
render_platform::app::PluginGroupBuilder MultibodyPlugins::build() {
    render_platform::app::PluginGroupBuilder builder(name());
    builder.add(scene::MultibodyScenePlugin(disable_file_drop));
    builder.add(update::MultibodySimulatePlugin());
    builder.add(io::tsd::TsdLoaderPlugin());
    builder.add(scene_progress::SceneSwitchProgressPlugin());
    builder.add(hud::HudViewPlugin(fps_counter));
    builder.add(gizmos::MultibodyGizmosPlugin());
    builder.add(fullscreen::FullscreenPlugin());
    render_toolkit::render_utils::RenderUtilsPlugin render_utils;
    // Export and batch rendering are switches on one plugin, which is added even when both are
    // off.
    render_utils.enable_export = export_buffers;
    render_utils.enable_batch_render = batch_rendering;
    builder.add(std::move(render_utils));
    builder.add(visual::camera::MultibodyCameraPlugin());
    render_toolkit::TsdPlayerPlugins player;
    // The player group is added in headless runs too, with its camera driver turned off.
    player.no_camera_driver = headless;
    builder.add_group(std::move(player));
    // This check reads headless while the GUI check below reads gui. from_settings keeps the two
    // in step by filling gui exactly when headless is false.
    if (!headless) builder.add(visual::camera::viewport::MultibodyCameraViewportPlugin());
    builder.add(gsrender::GaussianSplatRenderPlugin());
    builder.add(point_render::PointCloudRenderPlugin());
    builder.add(lidar_point_cloud::LidarPointCloudPlugin());
    builder.add(depth_utils::MultibodyDepthPlugin());
    if (gui) builder.add_group(gui_plugins(*gui));
    if (phys_drag) builder.add(physdrag::PhysDragPlugin());
    if (panic_analyzer) builder.add(analyzer::PanicAnalyzerPlugin());
    // One flag controls both plugins, so highlighting and scene selection are enabled or left out
    // together.
    if (selection) {
        builder.add(render_toolkit::selection_highlight::DefaultSelectionHighlightPlugin());
        builder.add(render_toolkit::scene_selection::SceneSelectionPlugin());
    }
    if (perf_vis) builder.add(perfvis::PerfVisPlugin());
    return builder;
}

}  // namespace zirivirid
