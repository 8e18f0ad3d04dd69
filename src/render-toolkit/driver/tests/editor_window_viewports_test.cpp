// The editor in a real window on the test's own X server, with two
// viewports side by side, each showing its own orbit camera: XTest input
// drives only the camera of the viewport under the pointer, and a GUI
// panel over a viewport keeps the wheel from it.

#include "window_frames.hpp"

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>
#include <tarquen_editor/viewport_view.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/window/input_state.hpp>

#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render_toolkit::driver {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
namespace vp = tarquen_editor::viewport;
namespace view = tarquen_editor::view;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
constexpr float kRadius = 5.0f;
/// The panel's left edge: it covers the window's right quarter, over viewport B.
constexpr float kPanelLeft = kWidth * 0.75f;

/// A button 64 points wide at the start of every viewport's toolbar strip.
struct StripButton final : vp::ViewportToolbarItem {
    static constexpr float kWidth = 64.0f;
    std::string_view id() const override { return "test.button"; }
    bool applies(app::Entity, std::optional<app::Entity>, const app::World&) const override { return true; }
    float width() const override { return kWidth; }
    void draw(view::ViewId, app::Entity, app::World&) const override {
        ImGui::Button("button", ImVec2(kWidth, vp::ViewportToolbarRegistry::kCellSize));
    }
};

struct EditorWithTwoViewports {
    explicit EditorWithTwoViewports(bool panel) {
        tarquen_editor::viewport::register_viewport_toolbar_item<StripButton>(a);
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(a, kWidth, kHeight);
        if (panel) {
            // Drawn after the editor's windows, so it lies over them.
            a.add_systems(app::Update{}, app::system("test::panel", [](app::World&) {
                              ImGui::SetNextWindowPos(ImVec2(kPanelLeft, 0));
                              ImGui::SetNextWindowSize(ImVec2(kWidth - kPanelLeft, kHeight));
                              ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
                              ImGui::End();
                          }).after("tarquen_editor::main_gui"));
        }
        camera_a = spawn_camera();
        camera_b = spawn_camera();
        tarquen_editor::TarquenEditorPlugin editor;
        editor.layout = tarquen_editor::layout::ViewerLayout::horizontal(
            {vp::Viewport::camera(vp::Viewport::builder(), camera_a).build(),
             vp::Viewport::camera(vp::Viewport::builder(), camera_b).build()});
        a.add_plugins(std::move(editor), camera::CameraDriverPlugin{});
        a.finish();
        EXPECT_TRUE(frames_until([&] { return tile(camera_a) && tile(camera_b); }));
    }
    ~EditorWithTwoViewports() { EXPECT_EQ(test_support::validation_messages(a), std::vector<std::string>{}); }

    /// A camera rendering into its own image, on an orbit at rest.
    app::Entity spawn_camera() {
        rr::Camera c;
        c.target = rr::ImageTarget{a.world().resource_mut<app::Assets<rr::Image>>()->add(rr::Image::target(64, 64))};
        pan_orbit::OrbitCamera orbit;
        orbit.target_radius = kRadius;
        return a.world().spawn(std::move(c), rr::Camera3d{}, app::Transform{}, orbit, spawn::camera::WindowCamera{});
    }

    void frames(int count) { testing::window_frames(a, count); }
    bool frames_until(const std::function<bool()>& done) { return testing::window_frames_until(a, done); }

    /// The tile of the viewport showing `camera`, once it was drawn.
    std::optional<vp::LogicalRect> tile(app::Entity camera) {
        for (auto [binding, frame] : a.world().query<const vp::ViewportCameraBinding, const vp::ViewportFrame>()) {
            if (binding.resolved() == camera) return frame.logical_rect;
        }
        return std::nullopt;
    }
    bool hovered(app::Entity camera) {
        for (auto [binding, marker] : a.world().query<const vp::ViewportCameraBinding, app::Opt<const view::ViewHovered>>()) {
            if (binding.resolved() == camera) return marker != nullptr;
        }
        return false;
    }
    /// Puts the pointer at (x, y) and waits until the editor sees it over `camera`'s viewport.
    void point_at(int x, int y, app::Entity camera) {
        x11->move_pointer(x, y);
        ASSERT_TRUE(frames_until([&] { return hovered(camera); })) << "at " << x << ", " << y;
    }
    /// A point in the lower middle of `camera`'s tile, clear of its toolbar strip.
    std::pair<int, int> inside(app::Entity camera) {
        const vp::LogicalRect r = *tile(camera);
        return {static_cast<int>((r.min_x + r.max_x) / 2), static_cast<int>(r.min_y + (r.max_y - r.min_y) * 0.75f)};
    }
    /// A left drag of 40 pixels to the right, starting at (x, y).
    void drag_right(int x, int y) {
        x11->button_down(1);
        frames(3);
        x11->move_pointer(x + 40, y);
        frames(10);
        x11->button_up(1);
        frames(3);
    }
    std::optional<double> cursor_x() {
        for (const rw::WindowState& w : a.world().query<const rw::WindowState, app::With<rw::PrimaryWindowMarker>>()) {
            if (w.physical_cursor) return (*w.physical_cursor)[0];
        }
        return std::nullopt;
    }
    void scroll_up() { testing::scroll_up(*x11); }
    const pan_orbit::OrbitCamera& orbit(app::Entity camera) { return *a.world().get<pan_orbit::OrbitCamera>(camera); }

    std::unique_ptr<test_support::x11::X11Session> x11;
    app::App a;
    app::Entity camera_a;
    app::Entity camera_b;
};

TEST(EditorWindowViewports, ADragInOneViewportOrbitsOnlyItsCamera) {
    EditorWithTwoViewports rig(false);
    const auto [ax, ay] = rig.inside(rig.camera_a);
    rig.point_at(ax, ay, rig.camera_a);
    rig.drag_right(ax, ay);
    EXPECT_NE(rig.orbit(rig.camera_a).target_yaw, 0.0f);
    EXPECT_EQ(rig.orbit(rig.camera_b).target_yaw, 0.0f);
    // And the other way round: B's drag leaves A where its own drag put it.
    const float a_yaw = rig.orbit(rig.camera_a).target_yaw;
    const auto [bx, by] = rig.inside(rig.camera_b);
    rig.point_at(bx, by, rig.camera_b);
    rig.drag_right(bx, by);
    EXPECT_NE(rig.orbit(rig.camera_b).target_yaw, 0.0f);
    EXPECT_EQ(rig.orbit(rig.camera_a).target_yaw, a_yaw);
}

TEST(EditorWindowViewports, TheWheelOverAPanelDoesNotZoomAndOverAViewportDoes) {
    EditorWithTwoViewports rig(true);
    const vp::LogicalRect b = *rig.tile(rig.camera_b);
    ASSERT_LT(b.min_x + 8, kPanelLeft) << "the panel covers only part of viewport B";
    const int y = static_cast<int>((b.min_y + b.max_y) / 2);
    const int over_panel = static_cast<int>(kPanelLeft) + 20;
    rig.x11->move_pointer(over_panel, y);
    ASSERT_TRUE(rig.frames_until([&] {
        return rig.cursor_x() == over_panel && rig.a.world().resource<rw::GuiInputClaims>().wants_pointer;
    }));
    rig.scroll_up();
    rig.frames(20);
    EXPECT_EQ(rig.orbit(rig.camera_b).target_radius, kRadius);
    EXPECT_EQ(rig.orbit(rig.camera_a).target_radius, kRadius);
    // Beside the panel, over the same viewport, the same wheel zooms B alone.
    rig.point_at(static_cast<int>((b.min_x + kPanelLeft) / 2), y, rig.camera_b);
    rig.scroll_up();
    EXPECT_TRUE(rig.frames_until([&] { return rig.orbit(rig.camera_b).target_radius < kRadius; }));
    EXPECT_EQ(rig.orbit(rig.camera_a).target_radius, kRadius);
}

// The strip lies over the picture's top: only its widgets keep the pointer
// from the camera and the picking, not the strip's empty rest.
TEST(EditorWindowViewports, OnlyTheToolbarStripsWidgetsKeepThePointer) {
    EditorWithTwoViewports rig(false);
    const vp::LogicalRect a = *rig.tile(rig.camera_a);
    const std::optional<vp::LogicalRect> strip = vp::toolbar_strip(a);
    ASSERT_TRUE(strip.has_value());
    const auto wants_pointer_at = [&](int x, int y) {
        rig.point_at(x, y, rig.camera_a);
        // Two frames: the claim a frame's widgets make holds from the next one.
        rig.frames(2);
        return rig.a.world().resource<rw::GuiInputClaims>().wants_pointer;
    };
    const int button_y = static_cast<int>(strip->min_y + vp::ViewportToolbarRegistry::kCellSize / 2);
    EXPECT_TRUE(wants_pointer_at(static_cast<int>(strip->min_x + StripButton::kWidth / 2), button_y)) << "over the button";
    EXPECT_FALSE(wants_pointer_at(static_cast<int>(strip->min_x + StripButton::kWidth + 30), button_y)) << "beside the button";
    EXPECT_FALSE(wants_pointer_at(static_cast<int>(strip->min_x + StripButton::kWidth / 2),
                                  static_cast<int>(strip->min_y + vp::ViewportToolbarRegistry::kCellSize + 6)))
        << "just below the button, still inside the strip";
    EXPECT_FALSE(wants_pointer_at(rig.inside(rig.camera_a).first, rig.inside(rig.camera_a).second)) << "over the picture";
}

}  // namespace
}  // namespace render_toolkit::driver
