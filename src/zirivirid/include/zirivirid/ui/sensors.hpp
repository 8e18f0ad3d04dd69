#pragma once

// The Sensors panel: world 0's sensor values, read-only.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::sensors {

class Sensors final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::sensors";
    static constexpr std::string_view kTitle = "Sensors";

    /// The add-panel entry "Sensors" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// Per sensor its name (or "Unnamed") over its values, six decimals, side by side.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::sensors
