#pragma once

// The render step's diagnostic "render/cpu_time": the milliseconds the
// render step took on its thread in a frame (recording, submission and its
// wait for the GPU). A frame without a device measures nothing.

#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/plugin.hpp>

#include <cstddef>

namespace render_platform::render {

class RenderDiagnosticsPlugin final : public app::Plugin {
public:
    static const app::DiagnosticPath& cpu_time();

    std::size_t max_history_length = app::Diagnostic::default_max_history_length;
    double smoothing_factor = app::Diagnostic::default_smoothing_factor;

    /// Adds the diagnostic to the store (made when absent) and the two
    /// systems around the render step in `Render`.
    void build(app::App& app) override;
};

}  // namespace render_platform::render
