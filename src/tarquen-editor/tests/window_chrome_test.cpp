/*
 * Sends chrome actions to a window that records requests as text, and compares the recorded order
 * and the resulting snapshot. An action both asks the native window and updates the stored state,
 * which is what the snapshot reads for maximized until the next sync replaces it with the native
 * answer. The last test needs no window: it checks the numbers of the X11 move and resize message.
 */
#include "recording_window.hpp"

#include <tarquen_editor/window_chrome.hpp>
#include <tarquen_editor/x11_window_ops.hpp>

#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using Requests = std::vector<std::string>;

class WindowChromeFrame : public ::testing::Test {
protected:
    rp::World world;
    // Declared after the world because it is installed into it. The shared pointer keeps the
    // recorder readable after the resource is removed.
    std::shared_ptr<testing::RecordingWindow> window = testing::install_recording_window(world);
};

TEST_F(WindowChromeFrame, SetMaximizedShowsInTheSameFramesSnapshot) {
    request_action(world, WindowChromeAction{WindowChromeAction::SetMaximized{true}});
    EXPECT_TRUE(snapshot(world)->maximized);
    // The recorder notes the request without becoming maximized, so the sync below turns the
    // stored value back to false.
    EXPECT_EQ(window->requests, (Requests{"maximized(true)"}));
    // The next frame's sync takes the native answer again.
    sync_native_window_state(world);
    EXPECT_FALSE(snapshot(world)->maximized);
    window->is_maximized = true;
    sync_native_window_state(world);
    EXPECT_TRUE(snapshot(world)->maximized);
}

TEST_F(WindowChromeFrame, StartDragRestoresAMaximizedWindowFirstAndQueuesOneRelease) {
    request_action(world, WindowChromeAction{WindowChromeAction::StartDrag{}});
    EXPECT_EQ(window->requests, (Requests{"move", "release"}));
    window->requests.clear();
    // Only the stored state is set, not the window's own flag: the drag decides from the stored
    // state whether to restore first.
    world.resource_mut<NativeWindowChromeState>()->maximized = true;
    request_action(world, WindowChromeAction{WindowChromeAction::StartDrag{}});
    EXPECT_EQ(window->requests, (Requests{"maximized(false)", "move", "release"}));
    EXPECT_FALSE(world.resource<NativeWindowChromeState>().maximized);
}

TEST_F(WindowChromeFrame, CloseAndMinimizeGoToTheNativeWindow) {
    request_action(world, WindowChromeAction{WindowChromeAction::Minimize{}});
    request_action(world, WindowChromeAction{WindowChromeAction::Close{}});
    EXPECT_EQ(window->requests, (Requests{"minimize", "close"}));
}

TEST_F(WindowChromeFrame, TheSnapshotFollowsTheChromeAndTheWindow) {
    struct Case {
        bool unified;
        bool client;
        bool present;
    };
    // Either flag alone is enough for a snapshot; only with both off is there none.
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, true}, Case{false, false, false}}) {
        *world.resource_mut<WindowChrome>() = WindowChrome{c.unified, c.client};
        const std::optional<WindowChromeSnapshot> snap = snapshot(world);
        ASSERT_EQ(snap.has_value(), c.present) << c.unified << c.client;
        if (snap) {
            EXPECT_EQ(snap->client_decorations, c.client);
        }
    }
    *world.resource_mut<WindowChrome>() = WindowChrome{};
    window->is_windowed = false;
    window->is_focused = false;
    window->window_title = "Viewer";
    const WindowChromeSnapshot snap = *snapshot(world);
    EXPECT_FALSE(snap.windowed);
    EXPECT_FALSE(snap.focused);
    EXPECT_EQ(snap.title, "Viewer");
    // Without a native window there is no snapshot and an action is dropped, which the recorder
    // kept by the fixture confirms.
    world.remove_resource<NativeWindow>();
    EXPECT_FALSE(snapshot(world).has_value());
    request_action(world, WindowChromeAction{WindowChromeAction::SetMaximized{true}});
    EXPECT_TRUE(window->requests.empty());
}

TEST(MoveResizeMessage, UsesTheEwmhNumbering) {
    struct Case {
        std::optional<ResizeDirection> direction;
        long number;
    };
    // The numbers run clockwise from the top left corner, 0 to 7, and 8 means a move without a
    // resize direction.
    const Case cases[] = {
        {ResizeDirection::NorthWest, 0}, {ResizeDirection::North, 1}, {ResizeDirection::NorthEast, 2},
        {ResizeDirection::East, 3},      {ResizeDirection::SouthEast, 4}, {ResizeDirection::South, 5},
        {ResizeDirection::SouthWest, 6}, {ResizeDirection::West, 7},  {std::nullopt, 8},
    };
    for (const Case& c : cases) {
        // The data holds the root position x and y, the direction, button 1 and source 1, which
        // marks a normal application.
        EXPECT_EQ(move_resize_data(c.direction, 310, 47), (std::array<long, 5>{310, 47, c.number, 1, 1})) << c.number;
    }
}

}  // namespace
}  // namespace tarquen_editor
