#pragma once

// The Statistics panel: the size of the loaded model.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::statistics {

class StatisticsInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::statistics";
    static constexpr std::string_view kTitle = "Statistics";

    /// The add-panel entry "Statistics" (one instance).
    void on_register(render_platform::app::App& app) const override;
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::statistics
