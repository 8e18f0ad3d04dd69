/*
 * Drives the scene-switch progress state with hand-sent load events and checks the stage, texts,
 * colour and bar it ends up with. The events go into the app's world, where the state appears as a
 * resource once a load begins, so a test looks the resource up again after each change. The easing
 * and rounding tests need no app and work on a bare state object.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/scene_progress/scene_progress.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace zirivirid::testing {
namespace {

using scene_progress::SceneSwitchProgressState;
using Step = event::SceneLoadEvent::Step;
using std::chrono::milliseconds;

/// A load step, or the spawn's completion.
struct Spawned {};
using Happening = std::variant<Step, std::string, Spawned>;

void happen(rp::World& world, const Happening& what) {
    if (const Step* step = std::get_if<Step>(&what)) {
        world.trigger(event::SceneLoadEvent{*step, {}});
    } else if (const std::string* failure = std::get_if<std::string>(&what)) {
        world.trigger(event::SceneLoadEvent{Step::Failed, *failure});
    } else {
        world.trigger(event::SceneSpawnedEvent{});
    }
    // Commands queued while the event is handled take effect here, so the next happening and the
    // caller's lookup see the finished result.
    world.flush();
}

// Each row begins with LoadingDescriptor, which creates the state. A later failure keeps the stage
// already reached: 3 after AssetsLoaded, 0 when only the descriptor was being loaded.
TEST(SceneSwitchProgress, StepsMoveTheStageForwardAndTheFirstFailureStays) {
    const struct Case {
        const char* name;
        std::vector<Happening> happenings;
        int stage;
        const char* title;
        const char* message;
        bool red;
    } cases[] = {
        {"fails after the assets",
         {Step::LoadingDescriptor, Step::DescriptorLoaded, Step::LoadingAssets, Step::AssetsLoaded, std::string("Failed to load a.stl")},
         3, "Scene loading failed", "Failed to load a.stl", true},
        {"a new load resets a failure", {Step::LoadingDescriptor, std::string("boom"), Step::LoadingDescriptor}, 0,
         "Loading resources", "Loading scene descriptor", false},
        {"no step back", {Step::LoadingDescriptor, Step::AssetsLoaded, Step::DescriptorLoaded}, 3, "Loading resources",
         "Scene assets loaded", false},
        {"failed stays failed", {Step::LoadingDescriptor, std::string("first"), std::string("second"), Spawned{}}, 0,
         "Scene loading failed", "first", true},
        {"equal targets replace each other", {Step::LoadingDescriptor, Step::PreparingEntities, Step::ModelCompiled}, 5,
         "Loading resources", "Scene model compiled", false},
        {"completion ends it", {Step::LoadingDescriptor, Step::PreparingEntities, Spawned{}, std::string("late"), Step::LoadingAssets}, 7,
         "Preparing scene", "Scene ready", false},
    };
    for (const Case& c : cases) {
        // A fresh app for each row; a finished or failed state left in the world would otherwise
        // decide how the next row's events are taken.
        TestApp test;
        for (const Happening& what : c.happenings) happen(test.app.world(), what);
        const auto* state = test.app.world().get_resource<SceneSwitchProgressState>();
        ASSERT_NE(state, nullptr) << c.name;
        EXPECT_EQ(state->stage, c.stage) << c.name;
        EXPECT_EQ(state->title(), c.title) << c.name;
        EXPECT_EQ(state->message(), c.message) << c.name;
        EXPECT_EQ(state->fill_color(), c.red ? scene_progress::kFailedFillColor : scene_progress::kFillColor) << c.name;
    }
    // With no load begun, neither a later step nor the spawn's completion may create the resource.
    TestApp quiet;
    happen(quiet.app.world(), Step::AssetsLoaded);
    happen(quiet.app.world(), Spawned{});
    EXPECT_FALSE(quiet.app.world().contains_resource<SceneSwitchProgressState>()) << "only a new load makes a state";
}

TEST(SceneSwitchProgress, TheBarEasesTowardsItsTargetAndNeverPassesIt) {
    // Stage 3 has the target 0.495. From 0.18 the distance is 0.315 and 0.1 s covers 0.35 of it,
    // 0.11025. From 0.45 that share would be 0.01575, so the least step of 0.028 applies instead.
    // From 0.49 that step would reach 0.518 and is cut to 0.495.
    const struct {
        std::uint8_t stage;
        float from;
        float dt;
        float after;
    } cases[] = {
        {3, 0.18f, 0.1f, 0.29025f},  // 0.315 of the distance
        {3, 0.45f, 0.1f, 0.478f},    // the least step, 0.028
        {3, 0.49f, 0.1f, 0.495f},    // clamped at the target
        {3, 0.6f, 0.1f, 0.6f},       // above the target: held
        {0, 0.0f, 1.0f, 0.045f},
    };
    for (const auto& c : cases) {
        SceneSwitchProgressState state = SceneSwitchProgressState::at_stage(c.stage);
        state.display_progress = c.from;
        state.tick(c.dt);
        // The stage is a std::uint8_t, which a stream would print as a character, hence the int.
        EXPECT_NEAR(state.display_progress, c.after, 1e-6f) << int(c.stage) << " from " << c.from;
    }
    SceneSwitchProgressState failed = SceneSwitchProgressState::at_stage(3);
    failed.fail("x");
    // Set after fail() and below stage 3's 0.495, so there is distance left to move.
    failed.display_progress = 0.3f;
    failed.tick(0.1f);
    EXPECT_GT(failed.display_progress, 0.3f) << "a failed bar keeps moving towards its stage's target";

    // The text is rounded and both outputs are held to 0..1: 1.3 gives 100% and a full bar. 0.045
    // lies at the half between 4 and 5 and reads 4%.
    const struct {
        float shown;
        const char* percent;
        float fill;
    } shown[] = {{0.4999f, "50%", 0.4999f}, {1.3f, "100%", 1.0f}, {-0.2f, "0%", 0.0f}, {0.045f, "4%", 0.045f}};
    for (const auto& s : shown) {
        SceneSwitchProgressState state;
        state.display_progress = s.shown;
        EXPECT_EQ(state.percent_text(), s.percent) << s.shown;
        EXPECT_FLOAT_EQ(state.fill_fraction(), s.fill) << s.shown;
    }
}

// The timer reads 0, 0.1, 0.2, 0.3 and 0.4 over five frames with the state still present; the
// sixth frame leaves none.
TEST(SceneSwitchProgress, WithoutACameraTheStateIsRemovedAFrameAfterItsTimerPasses) {
    TestApp test;
    happen(test.app.world(), Step::LoadingDescriptor);
    happen(test.app.world(), Spawned{});
    // The first frame starts the timer at 0; each later one adds 0.1 s.
    for (int frame = 0; frame < 5; ++frame) {
        test.frame(milliseconds(100));
        const auto* state = test.app.world().get_resource<SceneSwitchProgressState>();
        ASSERT_NE(state, nullptr) << frame;
        EXPECT_EQ(state->display_progress, 1.0f);
        EXPECT_EQ(state->percent_text(), "100%");
        EXPECT_NEAR(state->finish_timer, 0.1f * frame, 1e-5f);
    }
    test.frame(milliseconds(100));
    EXPECT_FALSE(test.app.world().contains_resource<SceneSwitchProgressState>());
}

TEST(SceneSwitchProgress, AModelSpawnWithProgressStartsAtPreparingAndCompletes) {
    TestApp test;
    // No load event is sent here, and a completion alone makes no state, so the queued command
    // itself has to create it. One flush carries it through to completion without a frame.
    test.app.world().commands().queue(scene_progress::SpawnSceneFromModelWithProgress{
        command::SpawnSceneFromModel{{}, std::nullopt, pendulum()}});
    test.app.world().flush();
    const auto* state = test.app.world().get_resource<SceneSwitchProgressState>();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->complete());
    EXPECT_EQ(state->title(), "Preparing scene");
    EXPECT_EQ(state->message(), "Scene ready");
}

}  // namespace
}  // namespace zirivirid::testing
