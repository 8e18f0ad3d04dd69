#pragma once

// An application with a validated window, Dear ImGui over it and a scene
// camera clearing the window to blue, for tests that draw a GUI for real
// (they link `render-platform-window`).

#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

inline void add_gui_window(render_platform::app::App& app, std::uint32_t width, std::uint32_t height) {
    namespace rp = render_platform::app;
    namespace render = render_platform::render;
    app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin());
    render_platform::window::WindowPlugin plugin;
    plugin.window.width = width;
    plugin.window.height = height;
    plugin.context.validation = true;
    app.add_plugins(std::move(plugin), render_platform::window::GuiPlugin());
    rp::World& world = app.world();
    world.resource_mut<render::ClearColor>()->color = render::Color(0.0f, 0.0f, 1.0f, 1.0f);
    render::Camera camera;
    camera.target = render::WindowTarget{};
    world.spawn(std::move(camera), render::Camera3d{}, rp::Transform::from_xyz(0, 0, 3));
}

/// The device's validation messages once it has finished its work.
inline std::vector<std::string> validation_messages(render_platform::app::App& app) {
    const auto& context = app.world().resource<render_platform::render::RenderDevice>().context;
    context->poll(true);
    return context->validation_messages();
}

}  // namespace test_support
