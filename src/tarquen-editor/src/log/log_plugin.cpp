/*
 * Connects the application's log to the panel through one bounded queue. With a log controller, a
 * live sink and a simulation log lease both use that queue; without one, it receives a single
 * warning that says why the panel stays quiet.
 */
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/log/log_panel_state.hpp>
#include <tarquen_editor/log/queue_sink.hpp>
#include <tarquen_editor/view/registry.hpp>

namespace tarquen_editor::log {

void build_log_capture(render_platform::app::App& app, std::size_t capacity,
                       const vorrik_log::runtime::LogController* controller) {
    AppLogResource resource{make_log_record_queue(capacity), std::nullopt, std::nullopt};
    if (controller != nullptr) {
        resource.sink_guard.emplace(controller->register_sink(std::make_shared<QueueSink>(resource.queue)));
        resource.simulation_log = SimulationLogLease::acquire(*controller, resource.queue);
    } else {
        resource.queue->push(vorrik_log::sink::LogRecord::synthetic(
            vorrik_log::facade::Level::warn, "tarquen_editor::log",
            "global subscriber is externally owned; live sink unavailable"));
    }
    view::register_view<LogPanel>(app);
    // The resource moves into the world last, taking the sink guard and the lease with it.
    app.world().insert_resource(std::move(resource));
}

void CustomLogPlugin::build(render_platform::app::App& app) {
    build_log_capture(app, capacity, vorrik_log::runtime::controller());
}

}  // namespace tarquen_editor::log
