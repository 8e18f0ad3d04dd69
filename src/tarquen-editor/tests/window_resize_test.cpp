/*
 * Checks the layout of the eight resize handles, then drives them with a simulated pointer in
 * headless GUI frames. Each frame shows the handles over the whole display and returns the cursor
 * they chose, while a recording window collects the requests a press causes. The resize state in
 * the world links the frames: it blocks a second request while a resize runs and asks for one
 * frame of default cursor afterwards.
 */
#include "test_support/editor/headless_gui.hpp"
#include "recording_window.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/window_resize.hpp>

#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using Requests = std::vector<std::string>;

TEST(ResizeHandles, CoverTheEdgesOfAnEightHundredBySixHundredWindow) {
    struct Row {
        const char* name;
        ImVec2 min;
        ImVec2 max;
    };
    // Corners are 16 by 16 and edges 6 thick. Edges run only between the corners, from 16 to 800 -
    // 16 = 784 across, so no two handles overlap. The rows must keep the order of the returned
    // handles, since they are compared by index.
    const Row expected[] = {
        {"NorthWest", {0, 0}, {16, 16}},    {"NorthEast", {784, 0}, {800, 16}}, {"SouthWest", {0, 584}, {16, 600}},
        {"SouthEast", {784, 584}, {800, 600}}, {"North", {16, 0}, {784, 6}},      {"South", {16, 594}, {784, 600}},
        {"West", {0, 16}, {6, 584}},        {"East", {794, 16}, {800, 584}},
    };
    const auto handles = resize_handles(ImVec2(0, 0), ImVec2(800, 600), 16.0f, 6.0f);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_STREQ(handles[i].name, expected[i].name);
        EXPECT_EQ(handles[i].min.x, expected[i].min.x) << expected[i].name;
        EXPECT_EQ(handles[i].min.y, expected[i].min.y) << expected[i].name;
        EXPECT_EQ(handles[i].max.x, expected[i].max.x) << expected[i].name;
        EXPECT_EQ(handles[i].max.y, expected[i].max.y) << expected[i].name;
    }
}

class ResizeFrame : public ::testing::Test {
protected:
    // Runs before SetUp draws its frame, which needs both resources in the world.
    ResizeFrame() {
        world.insert_resource(EditorStyle{});
        world.insert_resource(NativeWindowResizeState{});
    }
    // The handles' windows exist from the first frame: the pointer finds
    // them from the second.
    void SetUp() override { frame(); }
    /// One frame of the handles over the whole display; the cursor they set.
    ImGuiMouseCursor frame(ImVec2 pointer = ImVec2(-1, -1), bool pressed = false) {
        ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
        gui.bare_frame(
            [&] {
                resize::show(region, world);
                // Read inside the frame, right after the handles: ImGui resets the cursor to the
                // arrow at the start of each new frame.
                cursor = ImGui::GetMouseCursor();
            },
            pointer, pressed);
        return cursor;
    }

    rp::World world;
    std::shared_ptr<testing::RecordingWindow> window = testing::install_recording_window(world);
    testing::HeadlessGui gui;
    ShellRegion region = testing::HeadlessGui::display();
};

TEST_F(ResizeFrame, AStartedResizeAsksOnceQueuesOneReleaseAndShowsNoResizeCursor) {
    const ImVec2 corner(testing::HeadlessGui::kWidth - 4, testing::HeadlessGui::kHeight - 4);
    EXPECT_EQ(frame(corner), ImGuiMouseCursor_ResizeNWSE);
    EXPECT_EQ(frame(ImVec2(200, 3)), ImGuiMouseCursor_ResizeNS);
    EXPECT_EQ(frame(ImVec2(200, 150)), ImGuiMouseCursor_Arrow);
    // Brings the pointer back to the corner unpressed, so that the next frame is a fresh press on
    // the handle.
    frame(corner);
    EXPECT_EQ(frame(corner, true), ImGuiMouseCursor_Arrow);
    EXPECT_EQ(window->requests, (Requests{"resize(3)", "release"}));
    EXPECT_TRUE(world.resource<NativeWindowResizeState>().resizing);
    // Held on: no second request, and no resize cursor while resizing.
    EXPECT_EQ(frame(corner, true), ImGuiMouseCursor_Arrow);
    EXPECT_EQ(window->requests.size(), 2u);
    // The release ends it; the next frame puts the default cursor back.
    *world.resource_mut<NativeWindowResizeState>() = NativeWindowResizeState{false, true};
    EXPECT_EQ(frame(corner), ImGuiMouseCursor_Arrow);
    EXPECT_FALSE(world.resource<NativeWindowResizeState>().restore_cursor);
    EXPECT_EQ(frame(corner), ImGuiMouseCursor_ResizeNWSE);
}

TEST_F(ResizeFrame, NoHandlesUnlessAWindowedResizableWindowHasClientDecorations) {
    const ImVec2 edge(200, 3);
    struct Case {
        const char* what;
        bool maximized;
        bool windowed;
        bool resizable;
        bool client;
    };
    // Each case breaks exactly one condition, so each one alone must be enough to remove the
    // handles.
    for (const Case c : {Case{"maximized", true, true, true, true}, Case{"fullscreen", false, false, true, true},
                         Case{"fixed size", false, true, false, true}, Case{"native decorations", false, true, true, false}}) {
        world.resource_mut<NativeWindowChromeState>()->maximized = c.maximized;
        window->is_windowed = c.windowed;
        window->is_resizable = c.resizable;
        world.resource_mut<WindowChrome>()->client_decorations = c.client;
        EXPECT_EQ(frame(edge), ImGuiMouseCursor_Arrow) << c.what;
        // Pressing and letting go on the edge must ask for nothing, beyond showing no resize
        // cursor.
        frame(edge, true);
        frame(edge);
        EXPECT_TRUE(window->requests.empty()) << c.what;
    }
    // Restored, the handles come back.
    world.resource_mut<NativeWindowChromeState>()->maximized = false;
    window->is_windowed = true;
    window->is_resizable = true;
    world.resource_mut<WindowChrome>()->client_decorations = true;
    // As at the start, the handles need one frame to exist again before the pointer can find them.
    frame(edge);
    EXPECT_EQ(frame(edge), ImGuiMouseCursor_ResizeNS);
}

TEST_F(ResizeFrame, APendingResizeEndsWhenTheWindowCannotBeResized) {
    // Set by hand, as if the window had become maximized in the middle of a resize. Showing no
    // handles must still end the resize, or the flag would stay set.
    world.resource_mut<NativeWindowResizeState>()->resizing = true;
    world.resource_mut<NativeWindowChromeState>()->maximized = true;
    frame();
    EXPECT_FALSE(world.resource<NativeWindowResizeState>().resizing);
}

}  // namespace
}  // namespace tarquen_editor
