/*
 * Runs the whole window plug-in in an app: a red box before a blue background, drawn by a camera
 * whose target is the window. The tests step frames with `update_guarded`, which returns an exit
 * once the app has asked for one, or hand control to `app.run`, which goes through the plug-in's
 * runner. Results are read on three levels: the window image asset, a screenshot, and the X
 * server's root window. The last two tests cover the two ways off the screen, a close request and
 * the end of the frame loop.
 */
#include "window_fixture.hpp"

#include <render_platform/window/window_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <cstdlib>
#include <optional>

namespace render_platform::window::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb(const std::uint8_t* p) { return {p[0], p[1], p[2]}; }

class WindowPluginTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        WindowPlugin plugin;
        plugin.window.title = "plug-in test";
        plugin.window.width = 96;
        plugin.window.height = 64;
        plugin.context.validation = true;
        app.add_plugins(std::move(plugin));
        app::World& world = app.world();
        // Comes after the plug-ins, because the resource has to exist before it can be changed.
        world.resource_mut<render::ClearColor>()->color = render::Color(0.0f, 0.0f, 1.0f, 1.0f);
        // A red box in the middle of the view, glowing at 1 / exposure: exactly red.
        render::StandardMaterial red;
        // A black base colour keeps reflected light out of the picture, so the glow alone sets the
        // colour.
        red.base_color = Eigen::Vector4f(0, 0, 0, 1);
        // The exposure multiplies the glow on its way to the image: (1 / exposure) * exposure = 1,
        // which is 255 in red.
        red.emissive = Eigen::Vector4f(1.0f / render::Exposure{}.exposure(), 0, 0, 1);
        const auto mesh = world.resource_mut<app::Assets<render::Mesh>>()->add(render::Mesh::cuboid(1, 1, 1));
        const auto material = world.resource_mut<app::Assets<render::StandardMaterial>>()->add(std::move(red));
        world.spawn(render::Mesh3d{mesh}, render::MeshMaterial3d<render::StandardMaterial>{material}, app::Transform());
        render::Camera camera;
        camera.target = render::WindowTarget{};
        // Three units in front of a box one unit wide: the box covers the view's centre but not
        // its corners, so the tests can expect red in the middle and blue at the edges.
        world.spawn(std::move(camera), render::Camera3d{}, app::Transform::from_xyz(0, 0, 3));
    }
    void TearDown() override {
        // Pending GPU work is polled first, so that messages it raises are part of the comparison.
        const auto& context = app.world().resource<render::RenderDevice>().context;
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    Window& window() { return app.world().resource<PrimaryWindow>().window(); }

    /// The root window until its centre shows `centre`, a bounded number of tries.
    test_support::x11::RootCapture screen_showing(const Rgb& centre, std::uint32_t width, std::uint32_t height) {
        test_support::x11::RootCapture screen;
        // No frame is run here: the loop waits for the server to show what was already presented.
        // A caller has to have drawn the wanted picture before, and gets the last capture if it
        // does not appear.
        for (int attempt = 0; attempt < 200; ++attempt) {
            screen = x11->capture(0, 0, width, height);
            if (rgb(screen.pixel(width / 2, height / 2)) == centre) break;
            sync_server();
        }
        return screen;
    }

    app::App app;
};

TEST_F(WindowPluginTest, AWindowCameraIsShownAndItsScreenshotEqualsTheScreen) {
    std::optional<render::Image> shot;
    // A returned value would mean that the app wants to end; none is expected while the first
    // frames run.
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(app.update_guarded(), std::nullopt);
    const app::Entity screenshot = app.world().spawn(render::Screenshot{render::WindowTarget{}});
    // Bound to the one screenshot entity and in place before the next update, which has to deliver
    // the capture: `shot` is checked right after that single frame.
    app.world().add_observer(app::observer("test::window_shot",
                                           [&](app::Trigger<render::ScreenshotCaptured> captured) { shot = captured.event().image; }),
                             {screenshot});
    ASSERT_EQ(app.update_guarded(), std::nullopt);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 96u);
    ASSERT_EQ(shot->height, 64u);
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    // The centre texel, at (32 * 96 + 48) * 4 = byte 12480 of the RGBA data; the first texel is
    // the top left corner.
    EXPECT_EQ(rgb(&shot->data[(32 * 96 + 48) * 4]), red);
    EXPECT_EQ(rgb(&shot->data[0]), blue);

    const auto screen = screen_showing(red, 96, 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 96; ++x) {
            const Rgb shown = rgb(screen.pixel(x, y));
            const Rgb drawn = rgb(&shot->data[(y * 96 + x) * 4]);
            // One step of difference is allowed, since the picture is blitted into the swapchain
            // image on its way to the screen while the screenshot is not read from there.
            for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(shown[c] - drawn[c]), 1) << x << ", " << y;
        }
}

TEST_F(WindowPluginTest, AResizeResizesTheWindowImageAndTheView) {
    ASSERT_EQ(app.update_guarded(), std::nullopt);
    window().set_size(80, 48);
    // The window system takes the new size in its own time, so frames run until the swapchain has
    // it. After 200 the loop gives up and the size checks below report it.
    for (int frame = 0; frame < 200 && app.world().resource<PrimaryWindow>().swapchain().width() != 80; ++frame) {
        sync_server();
        ASSERT_EQ(app.update_guarded(), std::nullopt);
    }
    // One more full frame at the settled size, so that the picture checked below belongs to it.
    ASSERT_EQ(app.update_guarded(), std::nullopt);
    const auto& images = app.world().resource<app::Assets<render::Image>>();
    // The handle is the one made at start-up: `poll_window` puts the resized target under the same
    // id, so users of the window image need no new handle.
    const render::Image* image = images.get(app.world().resource<render::WindowImage>().image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 80u);
    EXPECT_EQ(image->height, 48u);
    // The loop above waited for the width alone, so the height is checked separately.
    EXPECT_EQ(app.world().resource<PrimaryWindow>().swapchain().height(), 48u);
    const auto screen = screen_showing({255, 0, 0}, 80, 48);
    EXPECT_EQ(rgb(screen.pixel(40, 24)), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb(screen.pixel(79, 47)), (Rgb{0, 0, 255}));
}

TEST_F(WindowPluginTest, ACloseRequestEndsTheApplicationAndTheWindowLeavesTheScreenInTheFrameThatSeesIt) {
    ASSERT_EQ(app.update_guarded(), std::nullopt);
    sync_server();
    // Makes the last check meaningful: a window that was not on the screen to begin with would
    // pass it as well.
    ASSERT_TRUE(x11->viewable(window().x11_window()));
    x11->request_close(window().x11_window());
    std::optional<app::AppExit> exit;
    // The request travels through the server as an event, so the frame that sees it need not be
    // the first.
    for (int frame = 0; frame < 200 && !exit; ++frame) {
        sync_server();
        exit = app.update_guarded();
    }
    EXPECT_EQ(exit, app::AppExit::success());
    // The last frame ran its frame schedules only: no runner hid the window.
    sync_server();
    // `poll_window` hides the window in the same call that sends the exit.
    EXPECT_FALSE(x11->viewable(window().x11_window()));
}

TEST_F(WindowPluginTest, TheWindowLeavesTheScreenWhenTheFramesEndBeforeTheApplicationIsReleased) {
    // An exit of the application's own, not the window's close, in its second frame.
    int frames = 0;
    // The counter is captured by reference; it stays alive throughout `app.run` below, which runs
    // the frames.
    app.add_systems(app::Update{}, app::system("exit_in_the_second_frame", [&frames](app::World& world) {
                        if (++frames == 2) world.resource_mut<app::Events<app::AppExit>>()->send(app::AppExit::success());
                    }));
    sync_server();
    ASSERT_TRUE(x11->viewable(window().x11_window()));
    // No close was requested, so `poll_window` leaves the window alone and the runner hides it
    // after its loop returns. The app still exists at this point, which is what the check after it
    // relies on.
    EXPECT_EQ(app.run(), app::AppExit::success());
    sync_server();
    EXPECT_FALSE(x11->viewable(window().x11_window()));
}

}  // namespace
}  // namespace render_platform::window::testing
