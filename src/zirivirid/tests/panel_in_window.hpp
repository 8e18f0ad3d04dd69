/*
 * Runs an app whose Update system draws a view of type V in an undecorated GUI window and notes
 * which item is hovered. The input methods only move the real pointer or button; the GUI learns of
 * it in the frames they run afterwards. `find` and the draw system work together through shared
 * fields: `find` stores an id function, the system evaluates it during the draw, and `find`
 * compares the result with the hovered id.
 */
#pragma once

// A view drawn in a real window on the test's X server: input through
// XTest, the screen read back. Items are found by sweeping the pointer
// until the GUI reports the item hovered.

#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/system.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zirivirid::testing {

// V must be default-constructible and have `kIdentity` and `draw(context)`. A fresh V is made for
// every frame, so whatever has to last between frames belongs in the world.
template <class V>
class PanelInWindow {
public:
    using Point = std::array<int, 2>;

    /// Opens the window; `fill` puts what the panel reads into the world.
    PanelInWindow(int width, int height, const std::function<void(render_platform::app::World&)>& fill)
        : width_(width), height_(height) {
        namespace rp = render_platform::app;
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(app, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        // Runs before the first frame, so the first draw already finds its data.
        fill(app.world());
        // The system holds `this`, so the object must stay at one address while the app runs
        // frames.
        app.add_systems(rp::Update{}, rp::system("test::panel", [this](rp::World& world) {
                            ImGui::SetNextWindowPos(ImVec2(0, 0));
                            ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width_), static_cast<float>(height_)));
                            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                            tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(V::kIdentity),
                                                                      tarquen_editor::view::ViewId(1), rp::Entity{},
                                                                      rp::Entity{}, world};
                            V{}.draw(context);
                            // Evaluated before End because ImGui ids are hashed from the current
                            // window's ID stack.
                            if (sought_) target_ = sought_();
                            ImGui::End();
                            // This is the item hovered in the frame before, so a pointer move
                            // shows up here one frame late.
                            hovered_ = GImGui->HoveredIdPreviousFrame;
                        }));
        app.finish();
        away();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update();
    }
    void away() {
        x11->move_pointer(1900, 1000);
        frames(3);
    }
    /// Where the pointer hovers the item whose id `id_of` gives inside the
    /// panel's window, at its ID stack's root.
    std::optional<Point> find(std::function<ImGuiID()> id_of) {
        sought_ = std::move(id_of);
        // Sweeps row by row and returns the first hit. A 200x160 panel has 8 x 27 = 216 probe
        // points; an item smaller than the 24x6 step can fall between them.
        for (int y = 2; y < height_; y += 6) {
            for (int x = 10; x < width_; x += 24) {
                x11->move_pointer(x, y);
                frames(2);
                // Id 0 means no item in ImGui, and without this test an unhovered point would
                // match a target of 0.
                if (hovered_ != 0 && hovered_ == target_) return Point{x, y};
            }
        }
        return std::nullopt;
    }
    // Frames run between press and release so that the GUI sees the button held over the item.
    void click(const Point& at) {
        x11->move_pointer(at[0], at[1]);
        frames(2);
        x11->button_down(1);
        frames(2);
        x11->button_up(1);
        frames(2);
    }
    // The capture starts at the screen's origin, so x and y are panel coordinates only while the
    // window sits there. They must lie inside the panel's size.
    std::array<std::uint8_t, 3> pixel(int x, int y) const {
        const test_support::x11::RootCapture shot =
            x11->capture(0, 0, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
        const std::uint8_t* p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        return {p[0], p[1], p[2]};
    }

    // Declared before `app` so that it is destroyed after it.
    std::unique_ptr<test_support::x11::X11Session> x11;
    render_platform::app::App app;

private:
    int width_;
    int height_;
    // Empty until the first `find`, then kept, so later frames go on updating `target_`.
    std::function<ImGuiID()> sought_;
    ImGuiID target_ = 0;
    ImGuiID hovered_ = 0;
};

}  // namespace zirivirid::testing
