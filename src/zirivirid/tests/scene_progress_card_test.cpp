/*
 * Drives the scene progress card with load events and checks its entities against the progress
 * state, without looking at pixels. A test triggers an event, flushes the world so that queued
 * changes apply, then runs frames of 100 ms in which the card catches up. The helpers find the
 * card's parts by marker type and compare their width, colour and texts with what the state
 * reports. The last test needs no app and checks the layout arithmetic for several view sizes.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/event.hpp>
#include <zirivirid/scene_progress/overlay.hpp>
#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using namespace scene_progress;
using Step = event::SceneLoadEvent::Step;
using std::chrono::milliseconds;

// Collects every entity carrying the marker, so that callers can check the count as well as the
// content; duplicates or a missing part show up as a size other than 1.
template <class Marker>
std::vector<rp::Entity> all(rp::World& world) {
    std::vector<rp::Entity> out;
    for (rp::Entity entity : world.query<rp::Entity, rp::With<Marker>>()) out.push_back(entity);
    return out;
}

// Unless there is exactly one such entity, returns a text like "<0 parts>". The comparison then
// fails with the count in its message and nothing absent is dereferenced.
template <class Marker>
std::string text_of(rp::World& world) {
    const std::vector<rp::Entity> parts = all<Marker>(world);
    return parts.size() == 1 ? world.get<widget::UiText>(parts[0])->text : "<" + std::to_string(parts.size()) + " parts>";
}

/// What the card's entities say, against the state.
void expect_card_follows_state(rp::World& world, const std::string& context) {
    const auto& state = world.resource<SceneSwitchProgressState>();
    const std::vector<rp::Entity> fills = all<SceneSwitchProgressFill>(world);
    // Guards the index below. A failed ASSERT leaves this helper but not the calling test, which
    // goes on to its next step.
    ASSERT_EQ(fills.size(), 1u) << context;
    const ProgressFill& fill = *world.get<ProgressFill>(fills[0]);
    // The state gives a fraction and the entity a percentage: a fraction of 0.25 must appear as a
    // width of 25.
    EXPECT_FLOAT_EQ(fill.width_percent, 100.0f * state.fill_fraction()) << context;
    EXPECT_EQ(fill.color, state.fill_color()) << context;
    EXPECT_EQ(text_of<SceneSwitchProgressTitle>(world), state.title()) << context;
    EXPECT_EQ(text_of<SceneSwitchProgressPercent>(world), state.percent_text()) << context;
    EXPECT_EQ(text_of<SceneSwitchProgressMessage>(world), state.message()) << context;
}

// False for a hidden card and also for none or several, so a test that means "hidden but still
// there" has to check the entity separately.
bool shown(rp::World& world) {
    const std::vector<rp::Entity> roots = all<SceneSwitchProgressOverlay>(world);
    return roots.size() == 1 && world.get<OverlayDisplay>(roots[0])->shown;
}

TEST(SceneSwitchProgressCard, IsBuiltOnceOnThe2dCameraFollowsTheStateAndHidesAfterCompletion) {
    TestApp test;
    rp::World& world = test.app.world();
    // A 3D camera first: the card goes on the first 2D one.
    world.spawn(render_platform::render::Camera{});
    const rp::Entity gui = world.spawn(render_platform::render::Camera2d{});
    world.trigger(event::SceneLoadEvent{Step::LoadingDescriptor, {}});
    world.flush();
    test.frame(milliseconds(100));
    const std::vector<rp::Entity> roots = all<SceneSwitchProgressOverlay>(world);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(world.get<widget::UiTargetCamera>(roots[0])->camera, gui);
    EXPECT_TRUE(shown(world));
    expect_card_follows_state(world, "loading the descriptor");

    // The order matters: the load after the failure must take the card over from the failed state.
    // Widths are compared with the state after each step, so the frame counts let the bar move
    // without fixing how fast it eases.
    const struct {
        event::SceneLoadEvent step;
        int frames;
        const char* context;
    } steps[] = {
        {{Step::AssetsLoaded, {}}, 3, "assets loaded, easing"},
        {{Step::Failed, "Failed to load robots/arm.obj"}, 2, "failed"},
        {{Step::LoadingDescriptor, {}}, 1, "a new load after the failure"},
        {{Step::PreparingEntities, {}}, 4, "preparing"},
    };
    for (const auto& s : steps) {
        world.trigger(s.step);
        world.flush();
        for (int frame = 0; frame < s.frames; ++frame) test.frame(milliseconds(100));
        EXPECT_TRUE(shown(world)) << s.context;
        expect_card_follows_state(world, s.context);
    }
    // Checked against a literal, because the comparison with the state would also pass if both
    // held the same wrong text.
    EXPECT_EQ(text_of<SceneSwitchProgressMessage>(world), "Preparing scene entities");

    world.trigger(event::SceneSpawnedEvent{});
    world.flush();
    // The timer starts on the first frame and passes 0.45 s on the sixth.
    for (int frame = 0; frame < 5; ++frame) {
        // The timer reads 0, 0.1, 0.2, 0.3 and 0.4 s over these five frames, all below 0.45 s.
        test.frame(milliseconds(100));
        EXPECT_TRUE(shown(world)) << frame;
        expect_card_follows_state(world, "complete");
    }
    EXPECT_EQ(text_of<SceneSwitchProgressPercent>(world), "100%");
    // The sixth frame brings the timer to 0.5 s: the state is removed and the card hidden. Its
    // entity is kept, which the comparison with roots after the next load relies on.
    test.frame(milliseconds(100));
    EXPECT_FALSE(world.contains_resource<SceneSwitchProgressState>());
    EXPECT_FALSE(shown(world));

    // The next load reuses the hidden card; a despawned root is built anew.
    world.trigger(event::SceneLoadEvent{Step::LoadingDescriptor, {}});
    world.flush();
    test.frame(milliseconds(100));
    EXPECT_EQ(all<SceneSwitchProgressOverlay>(world), roots);
    EXPECT_TRUE(shown(world));
    world.despawn(roots[0]);
    // No new event is sent after the despawn; the state still present is enough for the next frame
    // to build another card.
    test.frame(milliseconds(100));
    ASSERT_EQ(all<SceneSwitchProgressOverlay>(world).size(), 1u);
    EXPECT_NE(all<SceneSwitchProgressOverlay>(world)[0], roots[0]);
    expect_card_follows_state(world, "rebuilt");
}

TEST(SceneSwitchProgressCard, NoCardWithoutA2dCamera) {
    TestApp test;
    rp::World& world = test.app.world();
    // A 3D camera alone gives the card nowhere to go. Progress is still tracked in the state, but
    // neither the root nor its parts may be created, even over several frames.
    world.spawn(render_platform::render::Camera{});
    world.trigger(event::SceneLoadEvent{Step::LoadingDescriptor, {}});
    world.flush();
    for (int frame = 0; frame < 3; ++frame) test.frame(milliseconds(100));
    EXPECT_TRUE(world.contains_resource<SceneSwitchProgressState>());
    EXPECT_TRUE(all<SceneSwitchProgressOverlay>(world).empty());
    EXPECT_TRUE(all<SceneSwitchProgressFill>(world).empty());
    EXPECT_TRUE(all<SceneSwitchProgressTitle>(world).empty());
}

TEST(SceneSwitchProgressCard, TheCardSitsInsideItsMarginAndTheBarInsideTheCard) {
    // A very small, a wide and a tall view. In the smallest, 128 x 96, the card runs from x = 24
    // to at most 104 and its lower edge lies at y = 72.
    for (const Eigen::Vector2f& view : {Eigen::Vector2f(128, 96), Eigen::Vector2f(1280, 720), Eigen::Vector2f(300, 500)}) {
        const ProgressCardLayout layout = progress_card_layout(view);
        const Eigen::Vector2f card_end = layout.card.position + layout.card.size;
        const Eigen::Vector2f track_end = layout.track.position + layout.track.size;
        EXPECT_FLOAT_EQ(layout.card.position.x(), 24.0f) << view.transpose();
        EXPECT_FLOAT_EQ(card_end.y(), view.y() - 24.0f) << view.transpose();
        EXPECT_LE(card_end.x(), view.x() - 24.0f) << view.transpose();
        // The upper edge has to stay within the view but need not keep the 24 margin, which leaves
        // room for the card in low views.
        EXPECT_GE(layout.card.position.y(), 0.0f) << view.transpose();
        EXPECT_TRUE((layout.track.position.array() > layout.card.position.array()).all()) << view.transpose();
        EXPECT_TRUE((track_end.array() < card_end.array()).all()) << view.transpose();
        EXPECT_GT(layout.track.size.x(), 0.0f) << view.transpose();
        // y grows downwards, so the title lies above the bar and the message below it.
        EXPECT_LT(layout.title.y(), layout.track.position.y()) << view.transpose();
        EXPECT_GT(layout.message.y(), track_end.y()) << view.transpose();
    }
}

}  // namespace
}  // namespace zirivirid::testing
