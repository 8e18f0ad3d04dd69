#pragma once

#include <tarquen_editor/log/log_record_queue.hpp>
#include <tarquen_editor/log/simulation_log.hpp>
#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/plugin.hpp>

#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarquen_editor::log {

/// One application's connection to the process's logging, released in
/// field order: the queue handle, the sink registration, the file lease.
struct AppLogResource {
    LogRecordQueue queue;
    /// Absent when a host program owns the logging.
    std::optional<vorrik_log::sink::SinkGuard> sink_guard;
    /// Absent without a controller or when the file did not open.
    std::optional<SimulationLogLease> simulation_log;
};

/// The log panel: the process's log as it happens, filtered by level and
/// search text.
class LogPanel final : public view::View {
public:
    static constexpr std::string_view kIdentity = "builtin::log";
    static constexpr std::string_view kTitle = "Log";

    /// The add-panel entry "Log" (one instance) and the panel state.
    void on_register(render_platform::app::App& app) const override;
    /// The panel fill and margin without the shared frame's scroll area.
    void draw_raw(view::ViewContext& context) const override;
    /// Moves the queued records into the history and draws it.
    void draw(view::ViewContext& context) const override;
};

/// Connects the application to the process's logging: the queue, its sink,
/// the "simulation.log" lease and the log panel.
class CustomLogPlugin final : public render_platform::app::Plugin {
public:
    std::size_t capacity = 100;

    void build(render_platform::app::App& app) override;
};

/// The plug-in's build against `controller`; without one (a host owns the
/// logging) the queue gets one warn row and nothing is captured.
void build_log_capture(render_platform::app::App& app, std::size_t capacity,
                       const vorrik_log::runtime::LogController* controller);

}  // namespace tarquen_editor::log
