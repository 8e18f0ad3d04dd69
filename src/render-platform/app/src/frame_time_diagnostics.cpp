/*
 * Publishes frame time, frame rate and frame count as diagnostics. build() registers the three
 * paths in the store, then adds a PreUpdate system that looks up the same paths and appends
 * measurements to them. The static path accessors tie the two halves together.
 */
#include <render_platform/app/frame_time_diagnostics.hpp>

#include <render_platform/app/app.hpp>

#include <chrono>
#include <cstdint>

namespace render_platform::app {

const DiagnosticPath& FrameTimeDiagnosticsPlugin::fps() {
    static const DiagnosticPath path("fps");
    return path;
}

const DiagnosticPath& FrameTimeDiagnosticsPlugin::frame_time() {
    static const DiagnosticPath path("frame_time");
    return path;
}

const DiagnosticPath& FrameTimeDiagnosticsPlugin::frame_count() {
    static const DiagnosticPath path("frame_count");
    return path;
}

void FrameTimeDiagnosticsPlugin::build(App& app) {
    DiagnosticsStore& store = app.world().init_resource<DiagnosticsStore>();
    const auto make = [&](const DiagnosticPath& path, const char* suffix) {
        store.add(Diagnostic(path).with_max_history_length(max_history_length).with_smoothing_factor(smoothing_factor).with_suffix(suffix));
    };
    // All three are registered before the system is added, because it dereferences the result of
    // get_mut() without checking for a missing path.
    make(frame_time(), "ms");
    make(fps(), "");
    make(frame_count(), "");
    app.add_systems(PreUpdate{}, system("render_platform::app::frame_time_diagnostics",
                                        [](Res<Time> time, Res<FrameClock> clock, ResMut<DiagnosticsStore> store, Local<std::uint64_t> frames) {
                                            const Clock::Instant now = clock->clock->now();
                                            // Counts runs of this system. It is recorded ahead of
                                            // the delta check, so a frame with no elapsed time
                                            // still counts.
                                            ++*frames;
                                            store->get_mut(frame_count())->add_measurement({now, static_cast<double>(*frames)});
                                            const double seconds = std::chrono::duration<double>(time->delta()).count();
                                            // A zero delta would divide by zero below. With 0.02 s
                                            // the two lines record 20 ms and 50 frames per second.
                                            if (seconds <= 0.0) return;
                                            store->get_mut(frame_time())->add_measurement({now, seconds * 1000.0});
                                            store->get_mut(fps())->add_measurement({now, 1.0 / seconds});
                                        }));
}

}  // namespace render_platform::app
