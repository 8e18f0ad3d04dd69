/*
 * Drives live windows through an X server connection and checks what each reports back: title,
 * class, sizes, keys, buttons, cursor, text, events and waits that end early. The input tests
 * share one rhythm: open a 96 by 64 window, settle it, inject input on the server side, settle
 * again and read the frame's state. A state that lasts one frame must be read before the next
 * settle, which clears it. The last two tests open no window and check the choice of update mode
 * and the GLFW key and button mapping alone.
 */
#include "window_fixture.hpp"

#include <render_platform/window/glfw_keys.hpp>
#include <render_platform/window/wake.hpp>

#include <GLFW/glfw3.h>

#include <thread>
#include <variant>

namespace render_platform::window::testing {
namespace {

const KeyCode kA = KeyCode::named(Key::KeyA);
const KeyCode kShift = KeyCode::named(Key::ShiftLeft);
const MouseButton kLeft = MouseButton::of(MouseButton::Kind::Left);

// Looks only at the alternative each event holds, not its contents. The list covers the current
// frame, so a caller waiting for an event has to ask again after every poll.
template <class E>
bool has_event(const Window& window) {
    for (const WindowEvent& event : window.events())
        if (std::holds_alternative<E>(event)) return true;
    return false;
}

TEST_F(WindowTest, TitleAndClassReachTheServer) {
    WindowOptions options;
    options.title = "VorrikRender";
    options.width = 96;
    options.height = 64;
    options.x11_class = "org.example.Renderer";
    Window window(options);
    settle(window);
    EXPECT_EQ(x11->window_title(window.x11_window()), "VorrikRender");
    EXPECT_EQ(x11->window_class(window.x11_window()), "org.example.Renderer");
    EXPECT_EQ(window.framebuffer_size(), (std::array<std::uint32_t, 2>{96, 64}));
}

TEST_F(WindowTest, AKeyPressedAndReleasedWithinOneFrameIsJustPressedAndJustReleasedButNotHeld) {
    auto window = open(96, 64);
    // With no window manager to hand out focus, an X server by default sends keys to the window
    // under the pointer, so the pointer goes inside the window before any key is pressed.
    x11->move_pointer(10, 10);
    settle(*window);
    // Both halves of the stroke are sent before the next settle, so they land in one frame; a
    // settle between them would split the press and the release over two.
    x11->key_down("a");
    x11->key_up("a");
    settle(*window);
    EXPECT_TRUE(window->input().keys.just_pressed().contains(kA));
    EXPECT_TRUE(window->input().keys.just_released().contains(kA));
    EXPECT_FALSE(window->input().keys.pressed().contains(kA));
    settle(*window);
    EXPECT_FALSE(window->input().keys.just_pressed().contains(kA));
    EXPECT_FALSE(window->input().keys.just_released().contains(kA));
}

TEST_F(WindowTest, AHeldKeyStaysPressedAcrossFramesAndIsJustPressedOnlyOnce) {
    auto window = open(96, 64);
    x11->move_pointer(10, 10);
    settle(*window);
    x11->key_down("Shift_L");
    settle(*window);
    EXPECT_TRUE(window->input().keys.just_pressed().contains(kShift));
    // No input is sent here: the second frame shows that the held state carries over while the
    // just-pressed edge does not.
    settle(*window);
    EXPECT_TRUE(window->input().keys.pressed().contains(kShift));
    EXPECT_FALSE(window->input().keys.just_pressed().contains(kShift));
    x11->key_up("Shift_L");
    settle(*window);
    EXPECT_FALSE(window->input().keys.pressed().contains(kShift));
    EXPECT_TRUE(window->input().keys.just_released().contains(kShift));
}

TEST_F(WindowTest, TheCursorIsInWindowPixelsAndNoneOutside) {
    auto window = open(96, 64);
    x11->move_pointer(30, 20);
    settle(*window);
    ASSERT_TRUE(window->input().cursor.has_value());
    EXPECT_EQ(*window->input().cursor, (std::array<double, 2>{30.0, 20.0}));
    x11->button_down(1);
    settle(*window);
    EXPECT_TRUE(window->input().buttons.just_pressed().contains(kLeft));
    x11->button_up(1);
    settle(*window);
    EXPECT_TRUE(window->input().buttons.just_released().contains(kLeft));
    // The point (500, 400) lies far outside the 96 by 64 window, so the cursor has to become empty
    // rather than keep its last position.
    x11->move_pointer(500, 400);
    settle(*window);
    EXPECT_FALSE(window->input().cursor.has_value());
}

TEST_F(WindowTest, TypedTextIsUtf8AndCoversOneFrame) {
    auto window = open(96, 64);
    x11->move_pointer(10, 10);
    settle(*window);
    // Each key is released before the next goes down, and both strokes fall in one frame, so the
    // text also shows that characters are appended in typing order.
    for (const char* key : {"h", "i"}) {
        x11->key_down(key);
        x11->key_up(key);
    }
    settle(*window);
    EXPECT_EQ(window->input().text, "hi");
    settle(*window);
    EXPECT_EQ(window->input().text, "");
}

TEST_F(WindowTest, ACloseRequestIsAnEventAndTheWindowStaysOpen) {
    auto window = open(96, 64);
    x11->request_close(window->x11_window());
    // The request arrives through the server at no fixed time and its event lasts one frame, so
    // the predicate is tried on each poll instead of once afterwards.
    EXPECT_TRUE(poll_until(*window, [&] { return has_event<CloseRequested>(*window); }));
    EXPECT_TRUE(window->close_requested());
    // The title is read back from the server, which can answer only while the window still exists
    // there.
    EXPECT_FALSE(x11->window_title(window->x11_window()).empty());
}

TEST_F(WindowTest, AResizeIsAnEventWithTheNewDrawableSize) {
    auto window = open(96, 64);
    window->set_size(80, 60);
    EXPECT_TRUE(poll_until(*window, [&] {
        // Compares the whole event, size included, so a Resized event with another size, such as
        // the initial 96 by 64, does not end the wait.
        for (const WindowEvent& event : window->events())
            if (event == WindowEvent(Resized{80, 60})) return true;
        return false;
    }));
    EXPECT_EQ(window->framebuffer_size(), (std::array<std::uint32_t, 2>{80, 60}));
}

TEST_F(WindowTest, DroppedFilesAreEventsOfTheFrame) {
    auto window = open(96, 64);
    // Clears the events left from opening the window, because the count below must be exactly two.
    settle(*window);
    const std::vector<std::string> paths = {"/tmp/a.urdf", "/tmp/b"};
    window->drop(paths);
    // An assertion that stops the test, since the next lines index the list. No settle comes
    // between the drop and this check, so the events must be in the current frame at once.
    ASSERT_EQ(window->events().size(), 2u);
    EXPECT_EQ(window->events()[0], WindowEvent(FileDropped{"/tmp/a.urdf"}));
    EXPECT_EQ(window->events()[1], WindowEvent(FileDropped{"/tmp/b"}));
    settle(*window);
    EXPECT_TRUE(window->events().empty());
}

TEST_F(WindowTest, AReactiveModeReturnsWhenAnEventArrives) {
    auto window = open(96, 64);
    x11->move_pointer(10, 10);
    settle(*window);
    UpdateModes modes;
    // An hour is far longer than a test may take, so a wait that misses its event shows up as a
    // hang and not as a late pass. Both modes are set, so the result does not hang on focus.
    modes.focused = Reactive{std::chrono::hours(1)};
    modes.unfocused = Reactive{std::chrono::hours(1)};
    x11->key_down("a");
    sync_server();
    window->wait_events(modes);
    EXPECT_TRUE(window->input().keys.just_pressed().contains(kA));
    // Lets the key go again, so that it is not left held down on the server.
    x11->key_up("a");
}

TEST_F(WindowTest, AReactiveModeReturnsWhenTheLoopIsWoken) {
    auto window = open(96, 64);
    settle(*window);
    UpdateModes modes;
    modes.focused = Reactive{std::chrono::hours(1)};
    modes.unfocused = Reactive{std::chrono::hours(1)};
    // Posted before the wait, as a GUI pass posts it during the frame before.
    wake_event_loop();
    window->wait_events(modes);
    // The thread is joined before the wait begins, so the wake has already been posted from
    // another thread and must be remembered until the wait looks for it.
    std::thread([] { wake_event_loop(); }).join();
    window->wait_events(modes);
}

TEST(UpdateModes, TheFocusChoosesTheMode) {
    UpdateModes modes;
    // Only the unfocused mode is set; the focused one is left at its default, which the first
    // check expects to be Continuous.
    modes.unfocused = Reactive{std::chrono::seconds(2)};
    EXPECT_EQ(modes.current(true), UpdateMode(Continuous{}));
    EXPECT_EQ(modes.current(false), UpdateMode(Reactive{std::chrono::seconds(2)}));
}

TEST(GlfwKeys, NamedKeysUnnamedKeysAndButtons) {
    EXPECT_EQ(key_from_glfw(GLFW_KEY_A, 38), KeyCode::named(Key::KeyA));
    EXPECT_EQ(key_from_glfw(GLFW_KEY_7, 16), KeyCode::named(Key::Digit7));
    EXPECT_EQ(key_from_glfw(GLFW_KEY_F11, 95), KeyCode::named(Key::F11));
    EXPECT_EQ(key_from_glfw(GLFW_KEY_KP_ENTER, 104), KeyCode::named(Key::NumpadEnter));
    EXPECT_EQ(key_from_glfw(GLFW_KEY_RIGHT_SUPER, 134), KeyCode::named(Key::SuperRight));
    // A key without a name here is identified by its scan code, the second argument. Caps Lock
    // below takes the same path although GLFW has a constant for it.
    EXPECT_EQ(key_from_glfw(GLFW_KEY_UNKNOWN, 211), KeyCode::unidentified(211));
    EXPECT_EQ(key_from_glfw(GLFW_KEY_CAPS_LOCK, 66), KeyCode::unidentified(66));
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_LEFT), MouseButton::of(MouseButton::Kind::Left));
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_RIGHT), MouseButton::of(MouseButton::Kind::Right));
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_MIDDLE), MouseButton::of(MouseButton::Kind::Middle));
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_4), MouseButton::of(MouseButton::Kind::Back));
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_5), MouseButton::of(MouseButton::Kind::Forward));
    // GLFW numbers buttons from zero, so GLFW_MOUSE_BUTTON_8 has the value 7, and that value is
    // what the unnamed button carries.
    EXPECT_EQ(mouse_button_from_glfw(GLFW_MOUSE_BUTTON_8), MouseButton::other_button(7));
}

}  // namespace
}  // namespace render_platform::window::testing
