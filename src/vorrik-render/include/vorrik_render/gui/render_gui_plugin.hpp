#pragma once

// The render window's compact gizmo settings view and the plug-in that
// registers it with its add-panel entry "Gizmos".

#include <vorrik_render/service/render_layout.hpp>

#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/plugin.hpp>

#include <string_view>

namespace vorrik_render::gui {

class MiniGizmosInspector final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = service::kGizmosViewIdentity;
    static constexpr std::string_view kTitle = "Gizmos";

    /// The add-panel entry "Gizmos"; an entry already there is logged as
    /// an error and kept.
    void on_register(render_platform::app::App& app) const override;
    /// The camera frustum, collider, joint, site and line sections of the
    /// gizmo panel; without `GizmosSettings` nothing this frame, logged.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// Registers `MiniGizmosInspector`; a second registration is logged as an
/// error and ignored.
struct RenderGuiPlugin final : render_platform::app::Plugin {
    void build(render_platform::app::App& app) override;
};

}  // namespace vorrik_render::gui
