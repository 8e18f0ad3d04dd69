#include <zirivirid/app/delegate.hpp>

namespace zirivirid::app {

namespace rp = render_platform::app;

void DispatchSceneSpawnEvent::apply(rp::World& world) {
    call_hook(world, [&](AppDelegate& delegate, rp::World& inner) {
        inner.resource_scope<rararerud::rararerud::RarareRud>([&](rp::World& innermost, rp::Mut<rararerud::rararerud::RarareRud> sim) {
            SceneSpawnedContext context{instances, scenes, sim.write(), innermost};
            delegate.on_scene_spawned(context);
        });
    });
}

void DispatchPanicEvent::apply(rp::World& world) {
    call_hook(world, [](AppDelegate& delegate, rp::World& inner) { delegate.on_panic(inner); });
}

}  // namespace zirivirid::app
