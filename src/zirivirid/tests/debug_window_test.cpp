#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/hud/hud.hpp>
#include <zirivirid/widget/ui.hpp>

#include <render_platform/render/gizmos.hpp>

#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

namespace zirivirid::testing {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;

/// Pixels of the window's 3-D image that differ from `reference`.
int changed_pixels(const rr::Image& image, const rr::Image& reference) {
    int changed = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) changed += pixel(image, x, y) != pixel(reference, x, y);
    return changed;
}

// The debug drawings as a user sees them: the collider outline in the 3-D
// image of the window, the HUD's lines over it on the screen.
TEST(DebugVisualsInTheWindow, TheColliderOutlineAndTheHudShow) {
    test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    test_support::x11::X11Session x11;
    constexpr std::uint32_t kWidth = 320;
    constexpr std::uint32_t kHeight = 256;
    AppSettings settings;
    settings.continuous_update = true;
    settings.layout = system_camera_viewport();
    std::unique_ptr<rp::App> app = sphere_app(std::move(settings), rararerud::plugins::camera::WindowTarget{});
    resize_window(*app, kWidth, kHeight);
    for (int frame = 0; frame < 5; ++frame) app->update();
    const std::optional<rr::Viewport> tile = system_camera_tile(*app);
    ASSERT_TRUE(tile.has_value());
    const std::optional<rr::Image> plain = capture(*app, rr::WindowTarget{});
    const std::optional<rr::Image> again = capture(*app, rr::WindowTarget{});
    ASSERT_TRUE(plain.has_value() && again.has_value());
    ASSERT_EQ(changed_pixels(*again, *plain), 0) << "the scene alone draws the same pixels every frame";

    // The sphere belongs to the world link: a static collider. Its outline's
    // circles lie on the sphere's surface, behind its silhouette, so lines of
    // one pixel barely show past the rim: the default group draws three.
    app->world().resource_mut<gizmos::GizmosSettings>()->draw_static_collider = true;
    app->world().resource_mut<rr::Gizmos>()->default_config().line_width = 3.0f;
    app->update();
    const std::optional<rr::Image> outlined = capture(*app, rr::WindowTarget{});
    ASSERT_TRUE(outlined.has_value());
    EXPECT_GT(changed_pixels(*outlined, *plain), 15) << "the outline of the sphere";

    // The HUD is drawn by the GUI after the 3-D image: the screen differs
    // from that image in the HUD's lower left corner only where its text is.
    // The editor's panels lie over the window's corner, so the HUD is put on
    // the system camera's view, the viewport panel's tile.
    auto hud = app->world().query<rp::Entity, rp::With<hud::Hud>>().single();
    ASSERT_TRUE(hud) << "one HUD";
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(app->world()).get_system_camera_entity();
    ASSERT_TRUE(system.has_value());
    app->world().insert(*hud, widget::UiTargetCamera{*system});
    const std::uint32_t x0 = tile->physical_position.x();
    const std::uint32_t y0 = tile->physical_position.y();
    const std::uint32_t width = tile->physical_size.x();
    const std::uint32_t height = tile->physical_size.y();
    test_support::x11::RootCapture screen;
    int text_pixels = 0;
    for (int attempt = 0; attempt < 200 && text_pixels < 30; ++attempt) {
        app->update();
        screen = x11.capture(0, 0, kWidth, kHeight);
        const std::optional<rr::Image> drawn = capture(*app, rr::WindowTarget{});
        ASSERT_TRUE(drawn.has_value());
        text_pixels = 0;
        for (std::uint32_t y = y0 + height / 2; y < y0 + height; ++y)
            for (std::uint32_t x = x0; x < x0 + width / 2; ++x) {
                const std::uint8_t* p = screen.pixel(x, y);
                const Rgb shown{p[0], p[1], p[2]};
                text_pixels += shown != pixel(*drawn, x, y) && p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
    }
    EXPECT_GE(text_pixels, 30) << "the HUD's white lines in the lower left corner";
}

}  // namespace
}  // namespace zirivirid::testing
