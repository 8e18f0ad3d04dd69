#include <tarquen_editor/window_chrome.hpp>
#include <tarquen_editor/window_resize.hpp>
#include <tarquen_editor/x11_window_ops.hpp>

#include <render_platform/window/window_plugin.hpp>

#include <render_platform/app/app.hpp>

namespace tarquen_editor {

namespace rp = render_platform::app;

namespace {

NativeWindowOps* native_ops(const rp::World& world) {
    const NativeWindow* window = world.get_resource<NativeWindow>();
    return window != nullptr ? window->ops.get() : nullptr;
}

void set_state(rp::World& world, bool maximized) {
    if (rp::Mut<NativeWindowChromeState> state = world.get_resource_mut<NativeWindowChromeState>()) {
        state->maximized = maximized;
    }
}

}  // namespace

std::optional<WindowChromeSnapshot> snapshot(const rp::World& world) {
    const WindowChrome* chrome = world.get_resource<WindowChrome>();
    if (chrome == nullptr || (!chrome->unified_title_bar && !chrome->client_decorations)) return std::nullopt;
    const NativeWindowOps* ops = native_ops(world);
    if (ops == nullptr) return std::nullopt;
    const NativeWindowChromeState* state = world.get_resource<NativeWindowChromeState>();
    return WindowChromeSnapshot{ops->title(), state != nullptr && state->maximized, ops->focused(),
                                chrome->client_decorations, ops->windowed()};
}

void request_action(rp::World& world, WindowChromeAction action) {
    NativeWindowOps* ops = native_ops(world);
    if (ops == nullptr) return;
    std::visit(
        [&](const auto& request) {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, WindowChromeAction::Close>) {
                ops->close();
            } else if constexpr (std::is_same_v<Request, WindowChromeAction::SetMaximized>) {
                set_state(world, request.maximized);
                ops->set_maximized(request.maximized);
            } else if constexpr (std::is_same_v<Request, WindowChromeAction::Minimize>) {
                ops->minimize();
            } else {
                const NativeWindowChromeState* state = world.get_resource<NativeWindowChromeState>();
                const bool was_maximized = state != nullptr && state->maximized;
                if (was_maximized) {
                    set_state(world, false);
                    ops->set_maximized(false);
                }
                ops->start_move();
                ops->release_left_button();
            }
        },
        action.action);
}

void sync_native_window_state(rp::World& world) {
    const NativeWindowOps* ops = native_ops(world);
    if (ops == nullptr) return;
    const bool maximized = ops->maximized();
    if (rp::Mut<NativeWindowChromeState> state = world.get_resource_mut<NativeWindowChromeState>()) {
        state->maximized = maximized;
    }
}

void WindowChromePlugin::build(rp::App& app) {
    rp::World& world = app.world();
    world.insert_resource(WindowChrome{});
    world.init_resource<NativeWindowChromeState>();
    if (!world.contains_resource<NativeWindow>()) {
        if (const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>()) {
            world.insert_resource(NativeWindow{std::make_shared<X11WindowOps>(primary->shared_window())});
        }
    }
    app.add_systems(rp::PreUpdate{}, rp::system("tarquen_editor::sync_native_window_state", &sync_native_window_state));
    app.add_plugins(NativeWindowResizePlugin{});
}

void WindowChromePlugin::finish(rp::App& app) {
    const WindowChrome chrome = app.world().resource<WindowChrome>();
    if (NativeWindowOps* ops = native_ops(app.world())) ops->set_decorated(!chrome.client_decorations);
}

}  // namespace tarquen_editor
