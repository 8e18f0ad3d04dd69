#include <vorrik_viewer/viewer/launch.hpp>

#include <vorrik_viewer/viewer/viewer_app.hpp>

#include <zirivirid/app/zirivirid.hpp>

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
    settings.selection = false;
    settings.perf_vis = false;
    return settings;
}

void launch(ViewerLaunchOptions options) {
    tarquen_editor::layout::ViewerLayout layout = options.layout ? *options.layout : default_viewer_layout();
    zirivirid::app::AppSettings settings = viewer_settings(options, layout);
    auto delegate = std::make_unique<ViewerApp>(std::move(options.sync_data), std::move(options.model), std::move(layout), options.play);
    zirivirid::app::ZiriviRid(std::move(settings), std::move(delegate)).run();
}

}  // namespace vorrik_viewer::viewer
