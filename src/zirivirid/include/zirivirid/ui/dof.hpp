#pragma once

// The Dof panel: world 0's DOF positions and velocities as text.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::dof {

class DofInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::dof";
    static constexpr std::string_view kTitle = "Dof";

    /// The add-panel entry "Dof" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// "pos:" and "vel:", each over its values with two decimals joined by ", ".
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::dof
