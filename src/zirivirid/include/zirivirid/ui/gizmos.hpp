#pragma once

// The Gizmos panel: switches, colours and sizes of the debug drawings in
// `GizmosSettings`, and the line width and style of the default gizmo
// group. The five section functions are shared with the render service's
// compact gizmo view.

#include <zirivirid/gizmos/settings.hpp>

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::gizmos {

class Gizmos final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::gizmos";
    static constexpr std::string_view kTitle = "Gizmos";

    /// The add-panel entry "Gizmos" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// Stops with the missing-resource text without `GizmosSettings` or
    /// the render gizmos.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// "Camera Frustums" with its colour, and "Frustum Scale" while it is on.
void camera_frustum_frame(zirivirid::gizmos::GizmosSettings& settings);
/// "Dynamic Collider" and "Static Collider" with their colours, and
/// "ConvexHull" while either is on.
void collider_frame(zirivirid::gizmos::GizmosSettings& settings);
/// "Joint" with its colour and "Joint Size".
void joint_frame(zirivirid::gizmos::GizmosSettings& settings);
void site_frame(zirivirid::gizmos::GizmosSettings& settings);
/// "Line Width" and "Line Type" of the default gizmo group.
void line_frame(tarquen_editor::view::ViewContext& context);

}  // namespace zirivirid::ui::gizmos
