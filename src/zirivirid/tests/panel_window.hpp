#pragma once

// One panel drawn for real: a window on the test process's own X server,
// Dear ImGui over it, and the panel's view drawn every frame in an
// undecorated GUI window filling it. A headless twin of the same GUI, laid
// out alike, finds where the panel's items are so that XTest input can aim
// at them.

#include "test_support/simulator/app_fixture.hpp"

#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/gui_probe.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zirivirid::testing {

/// Draws `view` in the GUI window "panel", at (0, 0) and `size` large.
void draw_panel(const tarquen_editor::view::View& view, rp::World& world, ImVec2 size);

using PanelItem = test_support::ProbedItem;

/// The panel's interactive items (`test_support::probe_items`) in a
/// headless GUI of `size` after `clicks` were made there.
std::vector<PanelItem> probe_items(const tarquen_editor::view::View& view, rp::World& world, ImVec2 size,
                                   const std::vector<ImVec2>& clicks = {});

class PanelWindow {
public:
    PanelWindow(std::shared_ptr<const tarquen_editor::view::View> view, RarareRud sim, int width, int height);

    void frames(int count);
    /// Frames until `done` holds, a bounded number; whether it held.
    bool frames_until(const std::function<bool()>& done);
    std::vector<PanelItem> items(const std::vector<ImVec2>& clicks = {});
    /// A left click at `at`, frames between the moves and the button.
    void click(ImVec2 at);
    /// The left button pressed at `from`, moved to `to` and released there.
    void drag(ImVec2 from, ImVec2 to);
    void move_pointer(ImVec2 to);
    /// The text the panel drew in the last frame, one line per row.
    std::string text() const;
    RarareRud& sim();

    rp::App app;
    std::unique_ptr<test_support::x11::X11Session> x11;

private:
    std::shared_ptr<const tarquen_editor::view::View> view_;
    ImVec2 size_;
    vorrik_utils::testing::ScratchDirectory scratch_;
    std::filesystem::path log_ = scratch_ / "panel.log";
};

}  // namespace zirivirid::testing
