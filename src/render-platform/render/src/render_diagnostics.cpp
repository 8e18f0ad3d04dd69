/*
 * Measures the CPU time of the render step in each frame and stores it as a diagnostic in
 * milliseconds. One system notes the clock before the step, and a second, ordered after it, reads
 * the clock again; the start time passes between them in a resource. Without a render device no
 * start is noted, and the second system stores nothing.
 */
#include <render_platform/render/render_diagnostics.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>

#include <chrono>
#include <optional>

namespace render_platform::render {

namespace {

constexpr const char* kRenderStep = "render_platform::render::render";

// When the frame's render step started; nothing without a device.
struct RenderStepStart {
    std::optional<std::chrono::steady_clock::time_point> at;
};

}  // namespace

const app::DiagnosticPath& RenderDiagnosticsPlugin::cpu_time() {
    static const app::DiagnosticPath path("render/cpu_time");
    return path;
}

void RenderDiagnosticsPlugin::build(app::App& app) {
    // Registered under the path that the end system looks up, as that system uses the found
    // diagnostic without a check.
    app.world().init_resource<app::DiagnosticsStore>().add(
        app::Diagnostic(cpu_time()).with_max_history_length(max_history_length).with_smoothing_factor(smoothing_factor).with_suffix("ms"));
    app.init_resource<RenderStepStart>();
    app.add_systems(app::Render{},
                    app::system("render_platform::render::render_diagnostics_start",
                                [](std::optional<app::Res<RenderDevice>> device, app::ResMut<RenderStepStart> start) {
                                    // Written on every run, so that a start from an earlier frame
                                    // is not measured again once the device is gone.
                                    start->at = device ? std::optional(std::chrono::steady_clock::now()) : std::nullopt;
                                })
                        .before(kRenderStep),
                    app::system("render_platform::render::render_diagnostics_end",
                                [](app::ResMut<RenderStepStart> start, app::ResMut<app::DiagnosticsStore> store) {
                                    if (!start->at) return;
                                    const auto now = std::chrono::steady_clock::now();
                                    const double ms = std::chrono::duration<double, std::milli>(now - *start->at).count();
                                    store->get_mut(cpu_time())->add_measurement({now, ms});
                                })
                        .after(kRenderStep));
}

}  // namespace render_platform::render
