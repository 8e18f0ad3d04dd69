/*
 * Assembles the viewer's user interface out of plug-ins. MultibodyGuiPlugins produces the ordered
 * group, starting with the editor shell and its layout. Within that group, EditorRegisterPlugin
 * hooks the panels, toolbar items, observers and one update system into the app, while
 * SceneGuiPlugin creates the keyframe state that the scenes interface reads.
 */
#include <zirivirid/ui/gui_plugins.hpp>

#include <zirivirid/ui/actuator.hpp>
#include <zirivirid/ui/camera.hpp>
#include <zirivirid/ui/camera/binding_resolution.hpp>
#include <zirivirid/ui/contacts.hpp>
#include <zirivirid/ui/dof.hpp>
#include <zirivirid/ui/file_browser.hpp>
#include <zirivirid/ui/flags.hpp>
#include <zirivirid/ui/gizmos.hpp>
#include <zirivirid/ui/joint.hpp>
#include <zirivirid/ui/metrics.hpp>
#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <zirivirid/ui/sensors.hpp>
#include <zirivirid/ui/statistics.hpp>
#include <zirivirid/ui/toolbar.hpp>
#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>

#include <render_platform/app/observer.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include <utility>

namespace zirivirid::ui {

namespace rp = render_platform::app;
namespace editor = tarquen_editor;

// Panels are named by type alone, so a new panel class needs its own register_view line here in
// addition to its on_register method.
void EditorRegisterPlugin::build(rp::App& app) {
    editor::view::register_view<scenes::Scenes>(app);
    editor::view::register_view<joint::Joint>(app);
    editor::view::register_view<actuator::Actuator>(app);
    editor::view::register_view<sensors::Sensors>(app);
    editor::view::register_view<dof::DofInspector>(app);
    editor::view::register_view<gizmos::Gizmos>(app);
    editor::view::register_view<flags::FlagsInspector>(app);
    editor::view::register_view<statistics::StatisticsInspector>(app);
    editor::view::register_view<metrics::MetricsInspector>(app);
    editor::view::register_view<contacts::ContactsInspector>(app);
    // The camera items go to the viewport's toolbar, whereas the reset and reload buttons further
    // down go to the editor's own toolbar.
    editor::viewport::register_viewport_toolbar_item<camera::CameraSelectorToolbarItem>(app);
    editor::viewport::register_viewport_toolbar_item<camera::DisplayModeToolbarItem>(app);
    editor::viewport::register_viewport_toolbar_item<camera::ImageScaleToolbarItem>(app);
    editor::viewport::register_viewport_toolbar_item<camera::WindowScaleToolbarItem>(app);
    editor::toolbar::register_editor_toolbar_item<toolbar::SceneControlButtons>(app);
    app.add_observer(rp::observer("zirivirid::ui::camera::on_scene_spawned", camera::on_scene_spawned));
    app.add_observer(rp::observer("zirivirid::ui::camera::on_layout_restored", camera::on_layout_restored));
    // The two camera observers above react to events; this one is a system in the Update schedule.
    app.add_systems(rp::Update{}, rp::system(std::string(camera::kResolveBindingsSystem), &camera::resolve_changed_viewport_camera_bindings));
    editor::view::register_view<file_browser::Files>(app);
}

// keyframe_row stops the program when KeyframeConfig is missing, so the resource has to be created
// here before that row is first drawn.
void SceneGuiPlugin::build(rp::App& app) { app.world().init_resource<scenes::KeyframeConfig>(); }

rp::PluginGroupBuilder MultibodyGuiPlugins::build() {
    rp::PluginGroupBuilder builder(name());
    // Works on a copy, so setting the layout below leaves the group's own editor member untouched.
    // The member hides the namespace alias of the same name, except before "::", where lookup
    // skips variables and still finds the alias.
    editor::TarquenEditorPlugin shell = editor;
    // A layout given to the group wins, otherwise the viewer's default is used; in both cases the
    // layout already held by the copied shell is overwritten.
    shell.layout = layout ? *layout : default_viewer_layout();
    builder.add(std::move(shell));
    builder.add(selection_info::SelectionInfoPlugin());
    builder.add(EditorRegisterPlugin());
    builder.add(SceneGuiPlugin());
    builder.add(scene_tree::SceneTreePlugin());
    editor::log::CustomLogPlugin log;
    log.capacity = 100;
    builder.add(std::move(log));
    // Optional, so a group with profiler off contains no profiler plug-in at all.
    if (profiler) builder.add(render_toolkit::ui::profiler::UiProfilerPlugin());
    builder.add(editor::files::FileExplorerPlugin());
    return builder;
}

}  // namespace zirivirid::ui
