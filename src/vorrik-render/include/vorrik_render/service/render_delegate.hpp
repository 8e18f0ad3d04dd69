#pragma once

// The renderer thread: the application run under a delegate that turns it
// into the client's service.

#include <vorrik_render/msg.hpp>
#include <vorrik_render/options.hpp>
#include <vorrik_render/platform/desktop.hpp>

#include <zirivirid/app/delegate.hpp>
#include <zirivirid/app/settings.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_toolkit/ui/profiler/profiler_config.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace vorrik_render::service {

/// Log target of the service.
inline constexpr std::string_view kLogTarget = "vorrik_render::service";

/// Exit code of an application stopped by its client.
inline constexpr std::uint8_t kStopExitCode = 130;

/// Frames kept by each diagnostic when diagnostics are on.
inline constexpr std::size_t kDiagnosticsHistory = 120;


/// "render_req/frame": the client requests a frame of the service took, with
/// the other diagnostics (when they are on).
const render_platform::app::DiagnosticPath& render_requests_per_frame();

/// A marker: the exported GPU buffers went to the client.
struct ReadExportGpuBuffer {};

/// The profiler groups the windowed service sets up: "Perf1" ("fps"),
/// "Perf2" ("frame_time"), "Perf3" ("render_req/frame").
render_toolkit::ui::profiler::ProfilerConfig render_profiler_config();

/// Queues the insertion of `render_profiler_config()`, replacing any earlier
/// configuration (a one-shot system, run by the delegate's `setup`).
void setup_profiler(render_platform::app::Commands commands);

/// The application settings of a render service.
zirivirid::app::AppSettings render_settings(const options::AppOptions& options);

class RenderDelegate : public zirivirid::app::AppDelegate {
public:
    RenderDelegate(msg::ServiceChannels channels, const options::AppOptions& options,
                   std::shared_ptr<platform::ThreadOutcome> outcome);

    void configure_app(render_platform::app::App& app) override;
    /// Windowed, runs `setup_profiler` once; a failed run is fatal
    /// ("Failed to run setup_profiler").
    void setup(render_platform::app::World& world) override;
    void on_scene_spawned(zirivirid::app::SceneSpawnedContext& context) override;
    /// Takes at most one request (measured as "render_req/frame"), reports the thread closing in the frame
    /// that ends the application (an exit was sent: the window closed), draws the client's gizmos, hands the
    /// export buffers over once and reports the newest value of each diagnostic as a profiler metric.
    void on_update(render_platform::app::World& world) override;
    void on_panic(render_platform::app::World& world) override;

private:
    void send_export_buffers(render_platform::app::World& world);
    void push_diagnostics(const render_platform::app::World& world);

    msg::ServiceChannels channels_;
    bool headless_;
    bool render_diagnostics_;
    std::shared_ptr<platform::ThreadOutcome> outcome_;
};

/// The renderer thread's main: runs the application until it ends.
void run_render_service(msg::ServiceChannels channels, const options::AppOptions& options,
                        const std::shared_ptr<platform::ThreadOutcome>& outcome);

}  // namespace vorrik_render::service
