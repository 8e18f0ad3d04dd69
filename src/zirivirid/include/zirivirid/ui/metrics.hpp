#pragma once

// The Metrics panel: the constraint solver's figures of world 0's last step.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::metrics {

class MetricsInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::metrics";
    static constexpr std::string_view kTitle = "Metrics";

    /// The add-panel entry "Metrics" (one instance).
    void on_register(render_platform::app::App& app) const override;
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::metrics
