/*
 * Drives a panel in a real window: an Update system draws the view every frame while ImGui logs
 * its text to a file, which `text()` reads back. `items()` draws the same view over the same world
 * in a headless GUI, and both go through `draw_panel`, so positions found there can be aimed at
 * here. Input goes to the X server, which delivers it asynchronously, so the pointer and button
 * methods run frames until ImGui's own state shows the change.
 */
#include "panel_window.hpp"

#include <render_platform/app/system.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace zirivirid::testing {

namespace {

namespace view = tarquen_editor::view;

// NoMove keeps a drag that starts on empty panel space from moving the window, and NoSavedSettings
// keeps stored layouts from shifting items.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

}  // namespace

void draw_panel(const view::View& shown, rp::World& world, ImVec2 size) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("panel", nullptr, kPanelFlags);
    view::ViewContext context{view::ViewIdentity("test::panel"), view::ViewId(1), rp::Entity(), rp::Entity(), world};
    shown.draw(context);
    ImGui::End();
}

std::vector<PanelItem> probe_items(const view::View& shown, rp::World& world, ImVec2 size, const std::vector<ImVec2>& clicks) {
    return test_support::probe_items(size, [&] { draw_panel(shown, world, size); }, clicks);
}

PanelWindow::PanelWindow(std::shared_ptr<const view::View> view, RarareRud sim, int width, int height)
    : view_(std::move(view)), size_(static_cast<float>(width), static_cast<float>(height)) {
    test_support::x11::process_display();
    x11 = std::make_unique<test_support::x11::X11Session>();
    test_support::add_gui_window(app, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    app.insert_resource(std::move(sim));
    app.add_systems(rp::Update{}, rp::system("test::panel", [this](rp::World& world) {
                        // ImGui opens its log file for appending, so removing it first leaves the
                        // text of the latest frame alone.
                        std::filesystem::remove(log_);
                        ImGui::LogToFile(-1, log_.c_str());
                        draw_panel(*view_, world, size_);
                        // Closes the file, so `text()` can read the whole frame once the update
                        // returns.
                        ImGui::LogFinish();
                    }));
    app.finish();
    frames(2);
    x11->focus(app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window());
    // Rests the pointer in the bottom right corner, still inside the window so that ImGui can
    // report the position waited for.
    move_pointer(ImVec2(size_.x - 2, size_.y - 2));
}

void PanelWindow::frames(int count) {
    // A failed ASSERT leaves only this function; the caller carries on.
    for (int i = 0; i < count; ++i) ASSERT_EQ(app.update_guarded(), std::nullopt);
}

bool PanelWindow::frames_until(const std::function<bool()>& done) {
    // Checks before each frame, so a condition that already holds costs no frame; gives up after
    // 200.
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        frames(1);
    }
    return done();
}

std::vector<PanelItem> PanelWindow::items(const std::vector<ImVec2>& clicks) {
    return probe_items(*view_, app.world(), size_, clicks);
}

void PanelWindow::move_pointer(ImVec2 to) {
    const int x = static_cast<int>(to.x);
    const int y = static_cast<int>(to.y);
    x11->move_pointer(x, y);
    // Both sides are cut to whole pixels, as the X pointer has no fractions: a centre at 57.5 is
    // sent, and awaited, as 57.
    EXPECT_TRUE(frames_until([&] {
        const ImVec2 at = ImGui::GetIO().MousePos;
        return static_cast<int>(at.x) == x && static_cast<int>(at.y) == y;
    })) << "the pointer reaches " << x << ", " << y;
    frames(1);
}

void PanelWindow::click(ImVec2 at) {
    move_pointer(at);
    x11->button_down(1);
    // Waiting for the press before releasing keeps the two from falling into one frame.
    EXPECT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
    x11->button_up(1);
    EXPECT_TRUE(frames_until([] { return !ImGui::GetIO().MouseDown[0]; }));
    // Lets the panel redraw, so `text()` shows what the click changed.
    frames(2);
}

void PanelWindow::drag(ImVec2 from, ImVec2 to) {
    move_pointer(from);
    x11->button_down(1);
    EXPECT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
    // The pointer jumps in one step with the button held, and the wait inside makes sure the GUI
    // sees the target before the release.
    move_pointer(to);
    x11->button_up(1);
    EXPECT_TRUE(frames_until([] { return !ImGui::GetIO().MouseDown[0]; }));
    frames(2);
}

std::string PanelWindow::text() const {
    // If no log exists the stream fails to open and the result is an empty string.
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RarareRud& PanelWindow::sim() { return app.world().resource_mut<RarareRud>().bypass_change_detection(); }

}  // namespace zirivirid::testing
