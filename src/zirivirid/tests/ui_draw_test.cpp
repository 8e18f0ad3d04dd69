#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/transform.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zirivirid::widget {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using testing::Rgb;

UiVal px(float v) { return {UiVal::Unit::Px, v}; }

struct Box {
    int x0, y0, x1, y1;  // half-open
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Rgb at(const test_support::x11::RootCapture& screen, int x, int y) {
    const std::uint8_t* p = screen.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {p[0], p[1], p[2]};
}

/// The screen once it shows `expected` at (x, y) after a frame, or after many
/// frames; each frame is the scene's current picture, without anti-aliasing history.
test_support::x11::RootCapture shown(rp::App& shell, test_support::x11::X11Session& x11, int width, int height, int x, int y,
                                     const Rgb& expected) {
    test_support::x11::RootCapture screen;
    for (int attempt = 0; attempt < 200; ++attempt) {
        testing::restart_anti_aliasing(shell.world());
        shell.update();
        screen = x11.capture(0, 0, width, height);
        if (at(screen, x, y) == expected) break;
    }
    return screen;
}

TEST(UiDraw, ACameraViewportNodeShowsItsCameraInsideItsWhiteBorderAndATextNodeItsGlyphsInItsRectangle) {
    test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    test_support::x11::X11Session x11;
    constexpr int kWidth = 256;
    constexpr int kHeight = 208;
    const Rgb blue{0, 0, 255};
    const Rgb white{255, 255, 255};
    app::AppSettings settings;
    settings.continuous_update = true;
    settings.layout = testing::system_camera_viewport();
    std::unique_ptr<rp::App> shell = testing::sphere_app(std::move(settings), rararerud::plugins::camera::WindowTarget{});
    testing::remove_hud(*shell);
    testing::resize_window(*shell, kWidth, kHeight);
    for (int frame = 0; frame < 5; ++frame) shell->update();
    // The nodes are laid out on the system camera's view: the viewport
    // panel's tile, below the panel's toolbar strip.
    const std::optional<rr::Viewport> view = testing::system_camera_tile(*shell);
    ASSERT_TRUE(view.has_value());
    const int left = static_cast<int>(view->physical_position.x());
    const int top = static_cast<int>(view->physical_position.y());
    const int bottom = top + static_cast<int>(view->physical_size.y());
    // Inside the pane's one-pixel frame and below the strip with its frame.
    const Box tile{left + 1, top + 62, left + static_cast<int>(view->physical_size.x()) - 1, bottom - 1};
    ASSERT_GE(tile.x1 - tile.x0, 120);
    ASSERT_GE(tile.y1 - tile.y0, 50);
    const test_support::x11::RootCapture before = shown(*shell, x11, kWidth, kHeight, tile.x0, tile.y1 - 1, blue);

    rp::World& world = shell->world();
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(world).get_system_camera_entity();
    ASSERT_TRUE(system.has_value());
    // Unequal sides and offsets, so a swapped axis shows.
    const Box viewport{left + 10, top + 64, left + 56, top + 94};
    const Box inner{viewport.x0 + 5, viewport.y0 + 5, viewport.x1 - 5, viewport.y1 - 5};
    // The shown camera clears its image, the node's inside, to green.
    rr::Camera sensor;
    sensor.target = rr::ImageTarget{world.resource_mut<rp::Assets<rr::Image>>()->add(
        rr::Image::target(static_cast<std::uint32_t>(inner.x1 - inner.x0), static_cast<std::uint32_t>(inner.y1 - inner.y0)))};
    sensor.clear_color = rr::ClearColorCustom{Eigen::Vector4f(0, 1, 0, 1)};
    // Behind the sphere, looking away from it: only the clear colour.
    const rp::Entity shown_camera = world.spawn(std::move(sensor), rr::Camera3d{}, rp::Transform::from_xyz(0, 0, -3));
    world.spawn(UiNode{{px(10), {}, px(64), {}, px(46), px(30)}, px(5)}, BorderColor{Eigen::Vector4f::Ones()},
                CameraViewportNode{shown_camera}, UiTargetCamera{*system});
    const UiText text{"Mj", 26.0f};
    world.spawn(UiNode{{px(70), {}, {}, px(8), {}, {}}, {}}, text, UiTargetCamera{*system});
    const Rgb green{0, 255, 0};
    const test_support::x11::RootCapture after = shown(*shell, x11, kWidth, kHeight, inner.x0, inner.y0, green);
    const ImVec2 measured = ImGui::GetFont()->CalcTextSizeA(text.font_size, FLT_MAX, 0.0f, text.text.c_str());
    const Box glyphs{left + 70, bottom - 8 - static_cast<int>(std::ceil(measured.y)), left + 70 + static_cast<int>(std::ceil(measured.x)),
                     bottom - 8};
    ASSERT_GE(glyphs.y0, tile.y0);

    int glyph_pixels = 0;
    Box inked{kWidth, kHeight, 0, 0};  // the changed pixels' bounds
    for (int y = tile.y0; y < tile.y1; ++y) {
        for (int x = tile.x0; x < tile.x1; ++x) {
            const Rgb now = at(after, x, y);
            const bool changed = now != at(before, x, y);
            if (inner.contains(x, y)) {
                ASSERT_EQ(now, green) << "the shown camera's image at " << x << ", " << y;
            } else if (viewport.contains(x, y)) {
                ASSERT_EQ(now, white) << "the border at " << x << ", " << y;
            } else if (glyphs.contains(x, y) || (y < glyphs.y1 + 3 && y >= glyphs.y0 && x >= glyphs.x0 && x < glyphs.x1)) {
                // The editor's font may reach a few rows below the measured height.
                if (!changed) continue;
                ++glyph_pixels;
                inked = {std::min(inked.x0, x), std::min(inked.y0, y), std::max(inked.x1, x + 1), std::max(inked.y1, y + 1)};
            } else {
                ASSERT_FALSE(changed) << "nothing drawn outside the nodes at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(glyph_pixels, 40);
    // "M" starts at the rectangle's left and "j" descends to its bottom.
    EXPECT_LE(inked.x0, glyphs.x0 + 2);
    EXPECT_GE(inked.y1, glyphs.y1 - 2);
}

}  // namespace
}  // namespace zirivirid::widget
