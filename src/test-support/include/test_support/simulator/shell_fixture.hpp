#pragma once

// The shell built around one sphere, headless or windowed, and screenshots
// of what its cameras drew.

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/hud/hud.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/plugins/camera.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>
#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <test_support/world_scene.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zirivirid::testing {

using app::AppDelegate;
using app::AppSettings;
using app::SceneModel;
using app::SceneSpawnedContext;
using app::ZiriviRid;

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using Rgb = std::array<std::uint8_t, 3>;

/// A delegate that does nothing.
class IdleDelegate final : public AppDelegate {
public:
    void configure_app(rp::App&) override {}
    void setup(rp::World&) override {}
    void on_scene_spawned(SceneSpawnedContext&) override {}
    void on_update(rp::World&) override {}
    void on_panic(rp::World&) override {}
};

inline AppSettings headless() {
    AppSettings settings;
    settings.headless = true;
    return settings;
}

/// A sphere of radius 0.5 at the origin, its system camera drawing into `target`.
inline rararerud_core::model::Model sphere_model(rararerud::plugins::camera::RenderTarget target) {
    tarquen_scene_descriptor::World scene = rararerud_hl::testing::world_of({});
    scene.hierarchy.geoms.push_back(rararerud_hl::testing::geom(tarquen_scene_descriptor::multibody::geom::ShapeType::Sphere,
                                                                {0.5f, 0, 0}, Eigen::Vector3f::Zero()));
    auto model = compile(std::move(scene));
    rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = std::move(target);
    return model;
}

/// Builds the shell around the sphere, blue clear colour, the system camera 3 m in front of it.
inline std::unique_ptr<rp::App> sphere_app(AppSettings settings, rararerud::plugins::camera::RenderTarget target) {
    settings.setup_scene.scene = SceneModel{sphere_model(std::move(target))};
    std::unique_ptr<rp::App> app = ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
    rp::World& world = app->world();
    EXPECT_TRUE(world.contains_resource<rr::RenderDevice>());
    world.insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
    app->finish();
    app->update();
    world_ext::AppWorldHelper(world).set_system_camera_pose(Eigen::Vector3f(0, 0, 3), Eigen::Quaternionf::Identity());
    return app;
}

/// A viewport panel showing the system camera: a windowed shell draws its
/// cameras only into the panels that show them.
inline tarquen_editor::layout::ViewerLayout system_camera_viewport() {
    return tarquen_editor::viewport::Viewport::builder()
        .with_component(tarquen_editor::viewport::ViewportCameraBinding{tarquen_editor::viewport::Free{}})
        .build();
}

/// Frames until the system camera draws into a viewport panel's tile, and
/// that tile in the window's pixels.
inline std::optional<rr::Viewport> system_camera_tile(rp::App& app) {
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(app.world()).get_system_camera_entity();
    if (!system) return std::nullopt;
    for (int frame = 0; frame < 200; ++frame) {
        const rr::Camera& camera = *app.world().get<rr::Camera>(*system);
        if (camera.is_active && camera.viewport) return camera.viewport;
        app.update();
    }
    return std::nullopt;
}

/// Takes the HUD away: its text changes every frame, and the window's
/// pictures are compared with pictures taken without it.
inline void remove_hud(rp::App& app) {
    rp::World& world = app.world();
    std::vector<rp::Entity> huds;
    for (const rp::Entity hud : world.query<rp::Entity, rp::With<hud::Hud>>()) huds.push_back(hud);
    for (const rp::Entity hud : huds) world.despawn(hud);
}

/// Shrinks the primary window and runs frames until its swapchain follows.
inline void resize_window(rp::App& app, std::uint32_t width, std::uint32_t height) {
    rp::World& world = app.world();
    world.resource<render_platform::window::PrimaryWindow>().window().set_size(width, height);
    for (int frame = 0; frame < 200 && world.resource<render_platform::window::PrimaryWindow>().swapchain().width() != width; ++frame)
        app.update();
}

/// Has every anti-aliased camera draw the next frame unjittered and without
/// history, as the render service's captures do: that frame shows the
/// current state alone, whatever the frames before it.
inline void restart_anti_aliasing(rp::World& world) {
    std::vector<rp::Entity> cameras;
    for (const rp::Entity camera : world.query<rp::Entity, rp::With<render_toolkit::taa::TemporalAntiAliasing>>()) cameras.push_back(camera);
    for (const rp::Entity camera : cameras) world.get_mut<render_toolkit::taa::TemporalAntiAliasing>(camera)->reset = true;
}

/// Runs one frame with a screenshot of `target` and returns it; the frame
/// is the current state's picture (see `restart_anti_aliasing`).
inline std::optional<rr::Image> capture(rp::App& app, rr::RenderTarget target) {
    std::optional<rr::Image> drawn;
    rp::World& world = app.world();
    restart_anti_aliasing(world);
    world.add_observer(rp::observer("test::screenshot", [&drawn](rp::Trigger<rr::ScreenshotCaptured> captured) {
                           drawn = captured.event().image;
                       }),
                       {world.spawn(rr::Screenshot{std::move(target)})});
    app.update();
    return drawn;
}

inline Rgb pixel(const rr::Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.data[at], image.data[at + 1], image.data[at + 2]};
}

}  // namespace zirivirid::testing
