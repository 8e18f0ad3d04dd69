/*
 * Drives a headless viewer frame by frame to check the way from the constructor's arguments to the
 * spawned scene. The overlay resource tells how far the spawn has come: held, pending, queued,
 * then hidden. The cases are a model with states, a model alone, and neither.
 */
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include "test_support/simulator/app_fixture.hpp"
#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace vorrik_viewer::viewer {
namespace {

namespace rp = render_platform::app;
using sync_data::ManagedViewerSyncData;
using zirivirid::testing::dofs;

constexpr float kSixtyDegrees = std::numbers::pi_v<float> / 3;

/// The pendulum without gravity: the headless run steps it, and a state at
/// rest stays where it was put.
rararerud_core::model::Model weightless_pendulum() {
    tarquen_scene_descriptor::World world = zirivirid::testing::pendulum_world();
    // Set on the description before compiling, so the model carries it from the start.
    world.simulate_option.disable_gravity = true;
    return zirivirid::testing::compile(std::move(world));
}

/// The pendulum's state with its upper hinge at 60°.
rararerud_core::data::InstanceState sixty_degrees() {
    // A throwaway simulation of the same model supplies a state whose layout fits the viewer's
    // instance.
    rararerud::rararerud::RarareRud sim = zirivirid::testing::simulation(weightless_pendulum());
    rararerud_core::data::InstanceState state = sim.instances.items[0].state;
    state.components.get_mut<zirivirid::testing::DofKinematics>().pos[0] = kSixtyDegrees;
    return state;
}

std::unique_ptr<rp::App> viewer(std::optional<ManagedViewerSyncData> sync, std::optional<rararerud_core::model::Model> model) {
    std::unique_ptr<rp::App> app =
        zirivirid::app::ZiriviRid(zirivirid::testing::headless(),
                                  std::make_unique<ViewerApp>(std::move(sync), std::move(model), false))
            .build();
    app->finish();
    return app;
}

const ViewerLoadingOverlay& overlay(rp::App& app) { return app.world().resource<ViewerLoadingOverlay>(); }
rararerud::rararerud::RarareRud& sim(rp::App& app) {
    // Access for the tests' own reads, made so that it does not count as a change to the resource.
    return app.world().resource_mut<rararerud::rararerud::RarareRud>().bypass_change_detection();
}

/// Frames until the overlay is hidden, or many frames passed.
void until_spawned(rp::App& app) {
    // The limit of 50 updates turns a spawn that never comes into a failed assertion in the caller
    // instead of a hang.
    for (int frame = 0; frame < 50 && overlay(app).visible; ++frame) app.update();
}

TEST(ViewerApp, TheOverlayHoldsOneFrameThenTheSpawnWritesTheCallersStateOnce) {
    std::vector<rararerud_core::data::InstanceState> states;
    states.push_back(sixty_degrees());
    std::unique_ptr<rp::App> app =
        viewer(ManagedViewerSyncData{ManagedViewerSyncData::WorldData{std::move(states)}}, weightless_pendulum());
    app->update();
    // Set-up showed the overlay; the first update only cleared the hold.
    EXPECT_TRUE(overlay(*app).visible);
    EXPECT_FALSE(overlay(*app).hold_one_frame);
    EXPECT_TRUE(overlay(*app).pending_model.has_value());
    // The model is still waiting in the overlay, so the simulator has none yet.
    EXPECT_FALSE(sim(*app).model().has_value());
    // With the hold cleared, this update moves the model out and queues the spawn.
    app->update();
    EXPECT_FALSE(overlay(*app).pending_model.has_value());
    until_spawned(*app);
    ASSERT_FALSE(overlay(*app).visible);
    ASSERT_EQ(sim(*app).instances.items.size(), 1u);
    // The upper hinge kept 60°, about 1.047 rad, because without gravity nothing moves it in the
    // frames since the spawn.
    EXPECT_FLOAT_EQ(dofs(sim(*app).instances.items[0]).pos[0], kSixtyDegrees);
}

TEST(ViewerApp, AModelWithoutManagedDataSpawnsAsCompiled) {
    std::unique_ptr<rp::App> app = viewer(std::nullopt, weightless_pendulum());
    app->update();
    app->update();
    until_spawned(*app);
    ASSERT_FALSE(overlay(*app).visible);
    ASSERT_EQ(sim(*app).instances.items.size(), 1u);
    // Zero is the compiled angle, so no state was written over it.
    EXPECT_FLOAT_EQ(dofs(sim(*app).instances.items[0]).pos[0], 0.0f);
}

TEST(ViewerApp, WithoutAModelThereIsNoOverlayAndNoScene) {
    std::unique_ptr<rp::App> app = viewer(std::nullopt, std::nullopt);
    // A waiting model would be queued by the second update, so five frames are enough to show that
    // none was.
    for (int frame = 0; frame < 5; ++frame) app->update();
    EXPECT_FALSE(overlay(*app).visible);
    EXPECT_FALSE(sim(*app).model().has_value());
}

}  // namespace
}  // namespace vorrik_viewer::viewer
