#pragma once

// The hooks through which a host customises the application. The shell owns
// the delegate in the world (`AppDelegateRes`) and takes it out for each
// hook call, putting it back afterwards, also when the hook throws.

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zirivirid::app {

/// What `on_scene_spawned` receives, for the duration of the call.
struct SceneSpawnedContext {
    const std::vector<std::size_t>& instances;
    const std::vector<render_platform::app::Entity>& scenes;
    rararerud::rararerud::RarareRud& sim;
    render_platform::app::World& world;
};

/// A host's hooks, in slot order. Every hook but `configure_app` runs with
/// exclusive access to the world.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    /// Once, after the shell has installed everything and before the loop.
    virtual void configure_app(render_platform::app::App& app) = 0;
    /// Once, in the start-up schedule.
    virtual void setup(render_platform::app::World& world) = 0;
    /// Once per scene-file load, after the world arrived.
    virtual void on_tsd_loaded(tarquen_scene_descriptor::World&, const std::optional<std::filesystem::path>&) {}
    /// Each time scenes were spawned.
    virtual void on_scene_spawned(SceneSpawnedContext& context) = 0;
    /// Every frame, in the update schedule.
    virtual void on_update(render_platform::app::World& world) = 0;
    /// Each time a `PanicEvent` is triggered.
    virtual void on_panic(render_platform::app::World& world) = 0;
};

/// The resource that owns the delegate for the life of the application.
struct AppDelegateRes {
    std::unique_ptr<AppDelegate> delegate;
};

/// Takes the delegate out of the world, calls `hook(delegate, world)` and
/// puts it back, also when the hook throws. A missing delegate is
/// `MissingResource`.
template <class Hook>
void call_hook(render_platform::app::World& world, Hook&& hook) {
    world.resource_scope<AppDelegateRes>([&](render_platform::app::World& inner, render_platform::app::Mut<AppDelegateRes> res) {
        hook(*res.bypass_change_detection().delegate, inner);
    });
}

/// Calls `on_scene_spawned` with the delegate and then the simulation
/// resource taken out of the world, putting them back in reverse order.
struct DispatchSceneSpawnEvent {
    std::vector<std::size_t> instances;
    std::vector<render_platform::app::Entity> scenes;
    void apply(render_platform::app::World& world);
};

/// Calls `on_panic`.
struct DispatchPanicEvent {
    void apply(render_platform::app::World& world);
};

}  // namespace zirivirid::app
