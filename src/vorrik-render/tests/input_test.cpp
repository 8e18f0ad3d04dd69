#include "client_fixture.hpp"

#include <vorrik_render/input/input.hpp>
#include <vorrik_render/input/service_events.hpp>

#include <gtest/gtest.h>

#include <initializer_list>

namespace vorrik_render::testing {
namespace {

using input::Key;
using input::KeyboardInput;
using input::KeyCode;
using input::MouseButton;
using input::MouseInput;

const KeyCode kA = KeyCode::named(Key::KeyA);
const KeyCode kB = KeyCode::named(Key::KeyB);

/// The service's keyboard state of one frame.
KeyboardInput keys(std::initializer_list<KeyCode> held, std::initializer_list<KeyCode> released = {}) {
    KeyboardInput state;
    // Each released key is pressed first, so the state reports a full tap: just pressed, just
    // released and not held. Held keys come afterwards, so a key given in both lists would end up
    // held.
    for (const KeyCode& key : released) {
        state.press(key);
        state.release(key);
    }
    for (const KeyCode& key : held) state.press(key);
    return state;
}

// The feed must stay declared above app: members are initialised in declaration order, and app's
// initialiser hands the feed to the service.
struct InputSync : ::testing::Test {
    std::shared_ptr<EventFeed> feed = std::make_shared<EventFeed>();
    client::RenderApp app = client::RenderApp::start_with(headless_options(), feeding_service(feed), quick_waits());

    const input::Input& input() { return app.states().expect_mut<input::Input>(); }
    void frame(KeyboardInput state) { feed->send(service::KeyboardInputUpdate(std::move(state))); }
    void sync() { app.sync_inner({}, false); }
};

TEST_F(InputSync, AKeyPressedAndReleasedBetweenSyncsIsJustPressedAndJustReleasedButNotHeld) {
    frame(keys({kA}));
    frame(keys({}, {kA}));
    // Both frames are folded by this one sync. A is held at the end of the first and released in
    // the second, so it ends up in both "just" sets but not among the held keys.
    sync();
    EXPECT_TRUE(input().keyboard.just_pressed().contains(kA));
    EXPECT_TRUE(input().keyboard.just_released().contains(kA));
    EXPECT_FALSE(input().keyboard.pressed().contains(kA));
}

TEST_F(InputSync, AKeyTappedWithinOneServiceFrameIsJustPressedAndJustReleased) {
    frame(keys({}, {kA}));
    sync();
    EXPECT_TRUE(input().keyboard.just_pressed().contains(kA));
    EXPECT_TRUE(input().keyboard.just_released().contains(kA));
    EXPECT_FALSE(input().keyboard.pressed().contains(kA));
    // Released and pressed again in one frame: held at its end.
    frame(keys({kB}));
    sync();
    KeyboardInput again;
    again.press(kB);
    // Clearing the "just" sets stands for a frame boundary: B enters the new frame already held,
    // and its release and second press both fall within that frame. The fold has to report the
    // release and still leave B held.
    again.clear_just();
    again.release(kB);
    again.press(kB);
    frame(std::move(again));
    sync();
    EXPECT_TRUE(input().keyboard.pressed().contains(kB));
    EXPECT_TRUE(input().keyboard.just_released().contains(kB));
}

// Follows one client through five syncs. The held set carries over between them, so each step
// builds on the keys left by the one before.
TEST_F(InputSync, AHeldKeyIsJustPressedOnlyAfterTheFirstSyncAndStaysHeldUntilReleased) {
    frame(keys({kA}));
    sync();
    EXPECT_TRUE(input().keyboard.just_pressed().contains(kA));
    // The service's own "just pressed" set is ignored: B is held and new here.
    frame(keys({kA, kB}));
    sync();
    EXPECT_FALSE(input().keyboard.just_pressed().contains(kA));
    EXPECT_TRUE(input().keyboard.just_pressed().contains(kB));
    // Later updates that omit A do not release it; only a release does.
    frame(keys({}));
    sync();
    EXPECT_TRUE(input().keyboard.pressed().contains(kA));
    EXPECT_TRUE(input().keyboard.just_pressed().empty());
    frame(keys({}, {kA}));
    sync();
    EXPECT_FALSE(input().keyboard.pressed().contains(kA));
    EXPECT_TRUE(input().keyboard.just_released().contains(kA));
    // The last update named only A, so B is still held from the second sync.
    EXPECT_TRUE(input().keyboard.pressed().contains(kB));
    // A sync with no new update still empties the "just" sets; otherwise one release would be seen
    // twice.
    sync();
    EXPECT_TRUE(input().keyboard.just_released().empty());
}

TEST_F(InputSync, MouseButtonsAndKeysWithoutANameFoldTheSameWay) {
    const MouseButton left = MouseButton::of(MouseButton::Kind::Left);
    const MouseButton other7 = MouseButton::other_button(7);
    MouseInput state;
    state.press(left);
    state.press(other7);
    feed->send(service::MouseButtonInputUpdate(state));
    // A key without a name is told apart by its code: 0x41 matches neither 0x42 nor the plain
    // named Unidentified key.
    frame(keys({KeyCode::unidentified(0x41)}));
    sync();
    EXPECT_TRUE(input().mouse.just_pressed().contains(other7));
    EXPECT_FALSE(input().mouse.just_pressed().contains(MouseButton::other_button(8)));
    EXPECT_TRUE(input().keyboard.pressed().contains(KeyCode::unidentified(0x41)));
    EXPECT_FALSE(input().keyboard.pressed().contains(KeyCode::unidentified(0x42)));
    EXPECT_FALSE(input().keyboard.pressed().contains(KeyCode::named(Key::Unidentified)));
}

TEST_F(InputSync, TheRayComesWithItsClickIsTheLastClicksAndIsGoneAfterASyncWithoutAClick) {
    const MouseButton left = MouseButton::of(MouseButton::Kind::Left);
    const input::MouseRay first{{0, 0, 1}, {0, 0, -1}};
    const input::MouseRay second{{1, 2, 3}, {1, 0, 0}};
    MouseInput clicked;
    clicked.press(left);
    feed->send(service::MouseButtonInputUpdate(clicked, first));
    sync();
    ASSERT_TRUE(input().mouse.just_pressed().contains(left));
    ASSERT_TRUE(input().mouse_ray.has_value());
    EXPECT_EQ(*input().mouse_ray, first);
    feed->send(service::MouseButtonInputUpdate(clicked, first));
    feed->send(service::MouseButtonInputUpdate(clicked, second));
    // Two clicks reach the same sync, and the ray of the later one replaces the earlier.
    sync();
    ASSERT_TRUE(input().mouse_ray.has_value());
    EXPECT_EQ(*input().mouse_ray, second);
    // A later frame's update without a click keeps nothing of the ray.
    MouseInput held;
    held.press(left);
    // Without this the update would still count as a new click; now the button is merely held and
    // there is no ray to keep.
    held.clear_just();
    feed->send(service::MouseButtonInputUpdate(held));
    sync();
    EXPECT_FALSE(input().mouse_ray.has_value());
}

TEST_F(InputSync, ControlEventsGatherUntilTheNextSyncAndTheInspectorStateKeepsTheToggles) {
    tarquen_editor::InspectorEvents on;
    on.clicked = {1};
    on.toggled = {{5, true}};
    // Control 5 is switched on and then off before the sync, so the later value false wins, while
    // the clicks of both updates are joined into {1, 2}.
    tarquen_editor::InspectorEvents off;
    off.clicked = {2};
    off.toggled = {{5, false}, {6, true}};
    feed->send(service::InspectorUpdate(on));
    feed->send(service::InspectorUpdate(off));
    sync();
    EXPECT_EQ(input().ctrl_events.clicked, (std::unordered_set<std::uint64_t>{1, 2}));
    EXPECT_EQ(input().ctrl_events.toggled, (std::unordered_map<std::uint64_t, bool>{{5, false}, {6, true}}));
    EXPECT_EQ(input().inspector_state.toggles, (std::unordered_map<std::uint64_t, bool>{{5, false}, {6, true}}));
    // An empty sync clears the one-time events but keeps both toggle values, since inspector_state
    // holds the current position of each control.
    sync();
    EXPECT_TRUE(input().ctrl_events.clicked.empty());
    EXPECT_TRUE(input().ctrl_events.toggled.empty());
    EXPECT_EQ(input().inspector_state.toggles.size(), 2U);
}

TEST(InputHeadless, AHeadlessServiceSendsNoInput) {
    auto app = real_headless();
    // These syncs run against the real service, not the feed, so input that it reported by itself
    // would show up below.
    for (int i = 0; i < 3; ++i) app.sync_inner({}, false);
    const input::Input& input = app.states().expect_mut<input::Input>();
    EXPECT_TRUE(input.keyboard.pressed().empty());
    EXPECT_TRUE(input.keyboard.just_pressed().empty());
    EXPECT_TRUE(input.mouse.pressed().empty());
    EXPECT_TRUE(input.ctrl_events.clicked.empty());
    EXPECT_TRUE(input.inspector_state.toggles.empty());
    EXPECT_FALSE(input.mouse_ray.has_value());
}

}  // namespace
}  // namespace vorrik_render::testing
