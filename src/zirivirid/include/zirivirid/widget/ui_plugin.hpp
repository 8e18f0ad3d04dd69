#pragma once

// The UI nodes drawn over the window (windowed, after the GUI plug-in).
//
// PostUpdate, "zirivirid::widget::draw_ui": every `UiNode` whose
// `UiTargetCamera` (else the `PrimaryGuiContext` camera) draws into the
// window is laid out against that camera's view of the window (its viewport,
// else the whole window) and drawn on the GUI's background, under the GUI's
// windows: a `CameraViewportNode`'s camera image or an `ImageNode`'s image
// (GUI images) filling the inside of its border, its border in
// `BorderColor`, its `UiText`. An image node's content size is its image's.
// Nodes on image targets and on missing cameras are not drawn.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

#include <optional>

namespace zirivirid::widget {

/// A rectangle in GUI points.
struct GuiRect {
    Eigen::Vector2f min = Eigen::Vector2f::Zero();
    Eigen::Vector2f max = Eigen::Vector2f::Zero();
};

/// Where `draw_ui` draws a UI node this frame, in GUI points; none for a node
/// it does not draw. Inside a GUI frame only (text is measured in its font).
std::optional<GuiRect> drawn_rect(render_platform::app::World& world, render_platform::app::Entity node);

class UiPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::widget
