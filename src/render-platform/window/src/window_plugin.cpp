#include "render_platform/window/window_plugin.hpp"

#include "render_platform/window/input_state.hpp"

#include <render_platform/render/image.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>

#include <render_platform/gpu/frame.hpp>

#include <algorithm>
#include <chrono>

namespace render_platform::window {
namespace {

void poll_window(app::World& world) {
    Window& window = world.resource<PrimaryWindow>().window();
    window.wait_events(world.resource<UpdateModes>());
    // A close asked for by the application itself (the title bar's close
    // button) raises the window's close flag without a close event.
    bool close = window.close_requested();
    for (const WindowEvent& event : window.events()) {
        if (const auto* resized = std::get_if<Resized>(&event)) {
            if (resized->width == 0 || resized->height == 0) continue;
            const app::Handle<render::Image> image = world.resource<render::WindowImage>().image;
            world.resource_mut<app::Assets<render::Image>>()->insert(image.id(), render::Image::target(resized->width, resized->height));
        } else if (std::holds_alternative<CloseRequested>(event)) {
            close = true;
        }
    }
    if (!close) return;
    // Off the screen at once: the frame that saw the close still runs to its
    // end, which takes seconds for a large scene.
    window.hide();
    world.resource_mut<app::Events<app::AppExit>>()->send(app::AppExit::success());
}

// Copies the frame's input where systems read it.
void publish_input(app::World& world) {
    const Window& window = world.resource<PrimaryWindow>().window();
    const WindowInput& input = window.input();
    const auto [width, height] = window.framebuffer_size();
    for (app::Mut<WindowState> state : world.query<WindowState, app::With<PrimaryWindowMarker>>()) {
        state->physical_width = width;
        state->physical_height = height;
        state->physical_cursor = input.cursor;
    }
    *world.resource_mut<KeyboardInput>() = input.keys;
    *world.resource_mut<MouseInput>() = input.buttons;
    if (input.scroll[0] != 0.0 || input.scroll[1] != 0.0) {
        world.resource_mut<app::Events<MouseWheel>>()->send(
            MouseWheel{static_cast<float>(input.scroll[0]), static_cast<float>(input.scroll[1])});
    }
}

void present_window(app::World& world) {
    const PrimaryWindow& primary = world.resource<PrimaryWindow>();
    // A closing window is off the screen: nothing to show.
    if (primary.window().close_requested()) return;
    std::optional<SwapchainImage> target = primary.swapchain().acquire();
    if (!target) return;
    const std::shared_ptr<gpu::GpuContext>& context = world.resource<render::RenderDevice>().context;
    const auto& images = world.resource<app::Assets<render::Image>>();
    const app::AssetId<render::Image> id = world.resource<render::WindowImage>().image.id();
    const gpu::Image* image = world.resource_mut<render::RenderAssets>().bypass_change_detection().image(images, id);
    gpu::Frame frame = context->begin_frame();
    frame.add_pass("window", [&](gpu::CommandRecorder& commands) {
        if (image != nullptr) {
            commands.blit_image(*image, target->image);
        } else {
            // Not uploaded yet: the window shows black rather than a stale image.
            const gpu::ColorAttachment clear{target->image.view(), VkClearColorValue{{0.0f, 0.0f, 0.0f, 1.0f}}};
            commands.begin_rendering(gpu::RenderingDesc{std::span(&clear, 1)});
            commands.end_rendering();
        }
    });
    for (const WindowPasses::Pass& pass : world.resource<WindowPasses>().passes)
        frame.add_pass(pass.name, [&](gpu::CommandRecorder& commands) { pass.record(world, commands, target->image); });
    primary.swapchain().present(frame, *target);
}

/// The frame loop; when it ends the window leaves the screen at once, so
/// that what the application releases after its last frame (a large scene
/// takes seconds) never leaves a window on screen that answers nothing. A
/// window closed by its user left it already, in the frame that saw the close.
class WindowLoopRunner final : public app::Runner {
public:
    app::AppExit run(app::App& app) override {
        const app::AppExit exit = loop_.run(app);
        if (const PrimaryWindow* primary = app.world().get_resource<PrimaryWindow>()) primary->window().hide();
        return exit;
    }

private:
    app::LoopRunner loop_{std::chrono::nanoseconds(0)};
};

}  // namespace

void WindowPlugin::build(app::App& app) {
    auto opened = std::make_shared<Window>(window);
    gpu::ContextOptions options = context;
    options.instance_extensions = Window::instance_extensions();
    options.can_present = &Window::can_present;
    std::shared_ptr<gpu::GpuContext> device = gpu::GpuContext::create(options);
    auto swapchain = std::make_unique<Swapchain>(*device, *opened, present);

    render::RenderPlugin renderer;
    renderer.context = device;
    app.add_plugins(std::move(renderer));
    const auto [width, height] = opened->framebuffer_size();
    app::World& world = app.world();
    const app::Handle<render::Image> image =
        world.resource_mut<app::Assets<render::Image>>()->add(render::Image::target(std::max(width, 1u), std::max(height, 1u)));
    world.insert_resource(render::WindowImage{image});
    world.insert_resource(update_modes);
    world.init_resource<WindowPasses>();
    world.insert_resource(PrimaryWindow(device, std::move(opened), std::move(swapchain)));
    world.spawn(PrimaryWindowMarker{}, WindowState{.physical_width = width, .physical_height = height});
    world.init_resource<KeyboardInput>();
    world.init_resource<MouseInput>();
    app.add_event<MouseWheel>();
    app.add_systems(app::First{}, app::chain(app::system("render_platform::window::poll_window", poll_window),
                                             app::system("render_platform::window::publish_input", publish_input)));
    app.add_systems(app::Render{},
                    app::system("render_platform::window::present_window", present_window).after("render_platform::render::render"));
    // Frames as fast as presentation allows; the update modes wait in `poll_window`.
    app.set_runner(std::make_unique<WindowLoopRunner>());
}

}  // namespace render_platform::window
