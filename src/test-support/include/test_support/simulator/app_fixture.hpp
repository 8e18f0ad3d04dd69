#pragma once

// A compiled pendulum and an application with the simulator's plug-ins whose
// frame deltas the test sets.

#include "test_support/pendulum_urdf.hpp"
#include "test_support/simulator/model_fixture.hpp"

#include <zirivirid/multibody_plugins.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/testing/fake_clock.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/material.hpp>
#include <render_toolkit/render_utils/plugin.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zirivirid::testing {

namespace rp = render_platform::app;
namespace tsd = tarquen_scene_descriptor;
using rararerud::rararerud::RarareRud;
using rararerud_core::data::kinematics::DofKinematics;
using rararerud_core::data::kinematics::GlobalTransforms;

/// Two hinges on a fixed base: a about y at the origin, b about x 1 m below.
inline constexpr std::string_view kPendulum = test_support::kPendulumUrdf;

inline constexpr float kTimestep = 0.01f;
/// The model's step as the simulation counts it.
inline const std::chrono::nanoseconds kStep(10'000'000);

inline tsd::World pendulum_world() {
    tsd::World world = urdf_scene(kPendulum);
    world.simulate_option.timestep = kTimestep;
    world.hierarchy.bodies.at(0).free.reset();
    return world;
}

inline rararerud_core::model::Model pendulum(std::vector<tsd::keyframe::Keyframe> keyframes = {}) {
    tsd::World world = pendulum_world();
    world.keyframes = std::move(keyframes);
    return compile(std::move(world));
}

inline DofKinematics& dofs(rararerud::rararerud::SceneInstance& world) {
    return world.state.components.get_mut<DofKinematics>();
}

/// A simulation of `model` with one world.
inline RarareRud simulation(rararerud_core::model::Model model) {
    RarareRud sim;
    sim.set_model(std::move(model));
    sim.alloc_instance();
    return sim;
}

/// Puts `value` into the world's state, replacing one held already.
template <class T>
T& put_world_data(rararerud::rararerud::SceneInstance& world, T value) {
    auto& components = world.state.components;
    if (T* found = components.find_mut<T>()) return *found = std::move(value);
    components.insert(std::move(value));
    return components.get_mut<T>();
}

/// The application with the framework's defaults and the simulator's group,
/// on a clock that moves only by `frame`.
struct TestApp {
    TestApp() {
        app.insert_resource(rp::FrameClock{clock});
        app.add_plugins(rp::DefaultPlugins());
        // These tests draw nothing: the renderer's stores stand alone, and the
        // render utilities, which draw through a device, stay out.
        rp::init_asset<render_platform::render::Mesh>(app);
        rp::init_asset<render_platform::render::StandardMaterial>(app);
        rp::PluginGroupBuilder group = MultibodyPlugins().build();
        group.disable<render_toolkit::render_utils::RenderUtilsPlugin>();
        group.finish(app);
        app.finish();
        app.update();  // the first frame has no delta
    }

    /// Installs `model` with `worlds` worlds.
    void install(rararerud_core::model::Model model, std::size_t worlds) {
        rp::Mut<RarareRud> sim = app.world().resource_mut<RarareRud>();
        sim->clear();
        sim->set_model(std::move(model));
        for (std::size_t i = 0; i < worlds; ++i) sim->alloc_instance();
        // The wall-clock budget would cut a frame's steps short on a loaded
        // machine; these tests count steps.
        for (auto& world : sim->instances.items) world.step_budget = std::chrono::hours(1);
        sim->forward_kinematics();
    }

    /// One frame `delta` after the previous one.
    void frame(std::chrono::nanoseconds delta) {
        clock->advance(delta);
        app.update();
    }

    RarareRud& sim() { return app.world().resource_mut<RarareRud>().bypass_change_detection(); }
    rararerud::rararerud::SceneInstance& world(std::size_t i) { return sim().instances.items.at(i); }

    std::shared_ptr<rp::testing::FakeClock> clock = std::make_shared<rp::testing::FakeClock>();
    rp::App app;
};

/// Notes, when built, what `Members` finds in the application: placed
/// beside a member of a plug-in group, it shows which members built before
/// it. N tells probes apart, as a group holds one plug-in per type.
template <int N, std::vector<bool> (*Members)(const rp::App&)>
struct BuildProbe final : rp::Plugin {
    std::vector<bool>* seen;
    explicit BuildProbe(std::vector<bool>* seen) : seen(seen) {}
    void build(rp::App& app) override { *seen = Members(app); }
};

}  // namespace zirivirid::testing
