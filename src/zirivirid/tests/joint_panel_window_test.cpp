// The Joint panel in the editor's real window on the test's own X server:
// the bars are painted grey and ignore the pointer while the simulation
// runs; paused, an XTest drag turns the hip, and the one joint message it
// sends has forward kinematics move the links below it.

#include "test_support/simulator/panel_scene.hpp"

#include <zirivirid/ui/joint.hpp>
#include <zirivirid/update/simulate.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_toolkit/ui/draggable_progress_bar.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zirivirid::ui::joint {
namespace {

namespace rp = render_platform::app;
using rararerud_core::data::kinematics::DofKinematics;
using test_support::x11::RootCapture;

constexpr int kWidth = 400;
constexpr int kHeight = 200;

/// A fill painted on the screen: the rows of a run of rows each holding at
/// least 20 pixels of one colour right of and below `from`, and the run of
/// such pixels in its top row.
struct Band {
    int top, bottom, left, right;
};
template <class Is>
std::vector<Band> bands(const RootCapture& screen, Is&& is, std::array<int, 2> from = {0, 0}) {
    const auto matches = [&](int x, int y) {
        const std::uint8_t* p = screen.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        return is(p[0], p[1], p[2]);
    };
    std::vector<Band> out;
    bool open = false;
    for (int y = from[1]; y < kHeight; ++y) {
        int count = 0;
        for (int x = from[0]; x < kWidth; ++x) count += matches(x, y) ? 1 : 0;
        if (count < 20) {
            open = false;
            continue;
        }
        if (open) {
            out.back().bottom = y;
            continue;
        }
        // The top row lies above the bar's text: one unbroken run.
        int left = from[0];
        while (!matches(left, y)) ++left;
        int right = left;
        while (right + 1 < kWidth && matches(right + 1, y)) ++right;
        out.push_back({y, y, left, right});
        open = true;
    }
    return out;
}

bool inert_grey(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r == 80 && g == 80 && b == 80; }
// The editor's selection blue over the bar's background.
bool selection_blue(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return b > 150 && g > 60 && g < 140 && r < 60; }

struct JointPanelWindow {
    JointPanelWindow() {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(app, kWidth, kHeight);
        app.add_plugins(update::MultibodySimulatePlugin{});
        app.world().insert_resource(testing::panel_simulation(1));
        sim().forward_kinematics();
        tarquen_editor::view::register_view<Joint>(app);
        tarquen_editor::TarquenEditorPlugin editor;
        editor.layout = tarquen_editor::layout::new_view<Joint>();
        editor.initial_play_state = tarquen_editor::PlayState::Playing;
        app.add_plugins(std::move(editor));
        app.finish();
    }
    ~JointPanelWindow() { EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{}); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(app.update_guarded(), std::nullopt);
    }
    /// Frames until the screen shows two bands of `is`, a bounded number.
    std::vector<Band> two_bands(bool (*is)(std::uint8_t, std::uint8_t, std::uint8_t), std::array<int, 2> from = {0, 0}) {
        std::vector<Band> found;
        for (int attempt = 0; attempt < 200 && found.size() != 2; ++attempt) {
            frames(1);
            found = bands(x11->capture(0, 0, kWidth, kHeight), is, from);
        }
        return found;
    }
    /// A left drag of `dx` pixels from (x, y), over several frames.
    void drag(int x, int y, int dx) {
        // Apart from any earlier press by more than the GUI's double-click time.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        x11->move_pointer(x, y);
        frames(5);
        x11->button_down(1);
        frames(3);
        for (int i = 1; i <= 4; ++i) {
            x11->move_pointer(x + dx * i / 4, y);
            frames(2);
        }
        x11->button_up(1);
        frames(3);
    }
    /// Presses and releases the left button twice, a frame apart.
    void double_click(int x, int y) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        x11->move_pointer(x, y);
        frames(3);
        for (int i = 0; i < 2; ++i) {
            x11->button_down(1);
            frames(1);
            x11->button_up(1);
            frames(1);
        }
        frames(4);
    }
    /// Types `text` (digits, letters, '.' and '-') into the focused window, then Return.
    void type(const std::string& text) {
        x11->focus(app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window());
        for (const char c : text) {
            const std::string keysym = c == '.' ? "period" : c == '-' ? "minus" : std::string(1, c);
            x11->key_down(keysym);
            frames(1);
            x11->key_up(keysym);
            frames(1);
        }
        x11->key_down("Return");
        frames(1);
        x11->key_up("Return");
        frames(3);
    }
    /// Where the hip's bar is, found by its grey fill while the simulation
    /// runs; then the editor is paused.
    std::array<int, 2> hip_bar_then_pause() {
        const std::vector<Band> grey = two_bands(&inert_grey);
        EXPECT_EQ(grey.size(), 2u);
        app.world().resource_mut<tarquen_editor::Editor>()->paused = true;
        frames(2);
        if (grey.empty()) return {0, 0};
        return {grey[0].left + 30, (grey[0].top + grey[0].bottom) / 2};
    }
    rararerud::rararerud::RarareRud& sim() { return app.world().resource_mut<rararerud::rararerud::RarareRud>().bypass_change_detection(); }
    float hip() { return sim().instances.items.at(0).state.components.get<DofKinematics>().pos.at(0); }
    Eigen::Vector3f foot() {
        const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim().model());
        return viewer.get_link_by_name("foot").get_pose(sim().instances.items.at(0).state).translation;
    }

    std::unique_ptr<test_support::x11::X11Session> x11;
    rp::App app;
};

TEST(JointPanelWindow, RunningBarsAreGreyAndInertAndAPausedDragTurnsTheHipAndMovesTheLinksBelow) {
    JointPanelWindow window;
    // Both bars show 0: half of the hip's limit, and half of [-1, 1] for the unlimited slide.
    const std::vector<Band> grey = window.two_bands(&inert_grey);
    ASSERT_EQ(grey.size(), 2u) << "one grey fill per bar while running";
    for (const Band& band : grey) EXPECT_NEAR(band.right + 1 - band.left, 75, 2) << "half of a 150-point bar";
    EXPECT_LT(grey[0].bottom, grey[1].top) << "the hip's row above the slide's";
    const int x = grey[0].left + 30;
    const int y = (grey[0].top + grey[0].bottom) / 2;
    window.drag(x, y, 40);
    EXPECT_NEAR(window.hip(), 0.0f, 1e-3f) << "no drag while the simulation runs";

    window.app.world().resource_mut<tarquen_editor::Editor>()->paused = true;
    // The toolbar's buttons and the tab are blue too: only the panel's body counts.
    const std::array<int, 2> body{std::min(grey[0].left, grey[1].left), grey[0].top};
    const std::vector<Band> blue = window.two_bands(&selection_blue, body);
    ASSERT_EQ(blue.size(), 2u) << "paused, the bars take the selection colour";
    EXPECT_EQ(bands(window.x11->capture(0, 0, kWidth, kHeight), &inert_grey).size(), 0u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(blue[i].left, grey[i].left) << "the same bars";
    const float before = window.hip();
    const Eigen::Vector3f foot_before = window.foot();
    window.drag(x, y, 40);
    // At most the 40 pixels over the 150-pixel bar spanning pi; the GUI
    // keeps a few pixels of the drag before it starts.
    EXPECT_GT(window.hip() - before, 20.0f / 150.0f * 3.1416f);
    EXPECT_LE(window.hip() - before, 40.0f / 150.0f * 3.1416f + 1e-4f);
    window.frames(2);
    // The foot hangs 0.4 below the hip's axis and swings about it.
    const Eigen::Vector3f moved = window.foot() - foot_before;
    EXPECT_GT(std::abs(moved.y()), 0.1f) << "forward kinematics ran on the new hip angle";
    EXPECT_NEAR(moved.x(), 0.0f, 1e-4f) << "no motion along the hip's axis";
}

TEST(JointPanelWindow, ShiftMakesADragTenTimesFinerAndTypedTextIsTakenOnlyAsAFiniteNumber) {
    JointPanelWindow window;
    const auto [x, y] = window.hip_bar_then_pause();
    window.x11->focus(window.app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window());
    window.x11->key_down("Shift_L");
    window.frames(2);
    window.drag(x, y, 40);
    window.x11->key_up("Shift_L");
    window.frames(2);
    const float fine = window.hip();
    EXPECT_GT(fine, 0.1f * 20.0f / 150.0f * 3.1416f);
    EXPECT_LE(fine, 0.1f * 40.0f / 150.0f * 3.1416f + 1e-4f);

    // The hip's limit is finite, so a number beyond it is clamped.
    const std::pair<const char*, std::optional<float>> typed[] = {
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"abc", std::nullopt}, {"0.5", 0.5f}, {"7", 1.5708f},
    };
    for (const auto& [text, expected] : typed) {
        SCOPED_TRACE(text);
        const float before = window.hip();
        window.double_click(x, y);
        window.type(text);
        EXPECT_FLOAT_EQ(window.hip(), expected.value_or(before));
        EXPECT_TRUE(std::isfinite(window.hip()));
    }
}

}  // namespace
}  // namespace zirivirid::ui::joint
