#pragma once

// Dear ImGui over the window (after `WindowPlugin`). The GLFW back end of
// `libimgui.a` feeds it the window's input (chaining the window's own
// callbacks); `GuiRenderer` draws it. No docking.
//
// - PreUpdate, "render_platform::window::begin_gui": the images removed
//   from their store leave `GuiImages`, and a new GUI frame begins, so
//   systems of Update and later call ImGui freely.
// - Render, before presentation, "render_platform::window::end_gui": the
//   frame's draw data made; the window pass "gui", first of `WindowPasses`,
//   draws it over the 3-D view.

#include "render_platform/window/gui_renderer.hpp"
#include "render_platform/window/window.hpp"

#include <render_platform/app/plugin.hpp>

#include <memory>

namespace render_platform::window {

/// Marks the camera the GUI is drawn through: the window's 2D camera, on
/// whose view the window-wide UI nodes are laid out.
struct PrimaryGuiContext {};

/// The ImGui context of the application and its renderer (a resource); the
/// context goes before the window it listens to.
class Gui {
public:
    Gui(std::shared_ptr<Window> window, std::shared_ptr<gpu::GpuContext> context);

    GuiRenderer& renderer() noexcept;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class GuiPlugin final : public app::Plugin {
public:
    void build(app::App& app) override;
};

/// Whether Dear ImGui is between `NewFrame` and `Render`: widgets may be
/// drawn only then.
bool in_gui_frame();

}  // namespace render_platform::window
