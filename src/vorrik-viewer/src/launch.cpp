#include <vorrik_viewer/viewer/launch.hpp>

#include <vorrik_viewer/viewer/viewer_app.hpp>

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/editor_plugin.hpp>

#include <render_platform/app/app.hpp>

#include <memory>
#include <utility>

namespace vorrik_viewer::viewer {

zirivirid::app::AppSettings viewer_settings(const ViewerLaunchOptions& options, tarquen_editor::layout::ViewerLayout layout) {
    zirivirid::app::AppSettings settings;
    settings.layout = std::move(layout);
    settings.play_on_start = options.play;
    settings.run_on_any_thread = options.run_on_any_thread;
    settings.fps_counter = true;
    settings.phys_drag = true;
    settings.panic_analyzer = true;
    settings.selection = true;
    settings.perf_vis = false;
    return settings;
}

std::optional<std::string> launch(ViewerLaunchOptions options) {
    const bool callers_layout = options.layout.has_value();
    tarquen_editor::layout::ViewerLayout layout = callers_layout ? *options.layout : zirivirid::ui::interactive_viewer_layout();
    zirivirid::app::AppSettings settings = viewer_settings(options, layout);
    auto delegate = std::make_unique<ViewerApp>(std::move(options.sync_data), std::move(options.model), options.play,
                                                std::move(options.before_step));
    const std::shared_ptr<const std::optional<std::string>> failure = delegate->first_failure();
    // A failed start (no display) is the caller's error, not a closed window.
    const std::unique_ptr<render_platform::app::App> app = zirivirid::app::ZiriviRid(std::move(settings), std::move(delegate)).start();
    // A caller's layout naming a view nobody registered is refused before the
    // loop starts; only the built-in layouts stop the application.
    if (callers_layout && app->is_plugin_added<tarquen_editor::TarquenEditorPlugin>())
        tarquen_editor::check_layout_views(layout, app->world());
    app->run();
    return *failure;
}

}  // namespace vorrik_viewer::viewer
