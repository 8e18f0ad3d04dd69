#pragma once

// The frame-time diagnostics, measured in `PreUpdate` of every frame from
// `Time`: "frame_time" (milliseconds between the starts of the last two
// frames), "fps" (its inverse, per second) and "frame_count" (the frames
// run so far, this one included). The first frame has no previous one, so
// it measures only the count.

#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/plugin.hpp>

#include <cstddef>

namespace render_platform::app {

class FrameTimeDiagnosticsPlugin final : public Plugin {
public:
    static const DiagnosticPath& fps();
    static const DiagnosticPath& frame_time();
    static const DiagnosticPath& frame_count();

    /// Of each of the three diagnostics.
    std::size_t max_history_length = Diagnostic::default_max_history_length;
    double smoothing_factor = Diagnostic::default_smoothing_factor;

    /// Adds the diagnostics to the store (made when absent) and their
    /// system; needs `TimePlugin`.
    void build(App& app) override;
};

}  // namespace render_platform::app
