/*
 * Drives the Files panel as a user would, with real pointer input on an X server, and checks both
 * its state and its pixels. SetUp builds an App whose one extra system draws the panel at the
 * window's origin in every update. Tests put a FileExplorer resource into the world, run frames,
 * click on computed row positions, and then read the explorer, the log or a screen capture. Input
 * and drawing advance only through frame(), so a change made by a test shows after the frames that
 * follow it.
 */
#include <zirivirid/io/scene_loading_state.hpp>
#include <zirivirid/io/tsd/loading.hpp>
#include <zirivirid/io/tsd/world_loader.hpp>
#include <zirivirid/ui/file_browser.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <tarquen_scene_descriptor/world.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/directory_permissions.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/pointer_click.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Xlib's macros clash with GoogleTest's names: only this file's end sees them.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace zirivirid::ui::file_browser {
namespace {

namespace fs = std::filesystem;
namespace rp = render_platform::app;
using tarquen_editor::files::FileExplorer;
using vorrik_log::testing::LogCapture;

// The window, the panel and the screen capture all use this size from the origin, so ImGui
// positions serve directly as pointer and pixel coordinates.
constexpr std::uint32_t kWidth = 240;
constexpr std::uint32_t kHeight = 160;

/// The Files panel filling a window of its own on the test's X server.
class FilesPanelInWindow : public ::testing::Test {
protected:
    // The display must exist before the X session and the window. FileExplorer is left out on
    // purpose: one test needs it absent, and the others insert their own.
    void SetUp() override {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        app.add_plugins(rp::AssetPlugin());
        test_support::add_gui_window(app, kWidth, kHeight);
        rp::World& world = app.world();
        world.insert_resource(tarquen_editor::EditorStyle{});
        world.init_resource<io::SceneLoadingState>();
        rp::init_asset<tarquen_scene_descriptor::World>(app);
        tarquen_editor::view::register_view<Files>(app);
        const rp::Entity entity = world.spawn();
        app.add_systems(rp::Update{}, rp::system("test::files_panel", [entity](rp::World& world) {
                            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
                            // Without decoration there is no title bar or scrollbar, and without
                            // saved settings no earlier layout can shift the rows that row()
                            // computes.
                            ImGui::Begin("files", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                            tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(Files::kIdentity),
                                                                      tarquen_editor::view::ViewId(1), entity, entity, world};
                            Files{}.draw_raw(context);
                            ImGui::End();
                        }));
        app.finish();
        // Parks the pointer far outside the 240 by 160 panel, so no row is hovered when the first
        // pixels are counted.
        x11->move_pointer(1900, 1000);
        frames(2);
    }
    // Every test of the fixture also fails if validation messages were collected while its frames
    // were drawn.
    void TearDown() override { EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{}); }

    void frame() {
        // Waits until the server has handled the requests sent so far on GLFW's connection. False
        // keeps the events queued, so the update below can still receive them.
        XSync(glfwGetX11Display(), False);
        app.update();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    /// The centre of row `index` of the panel, ".." being row 0: rows are
    /// 20 high with the style's item spacing between them.
    ImVec2 row(int index) const {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiWindow* window : g.Windows) {
            // ImGui names a child window after its parent, its own name and an id, so only the
            // beginning of the name can be matched.
            if (std::string_view(window->Name).starts_with("files/view_frame")) {
                // With a spacing of 4, for example, the pitch is 24 and the centre of row 2 lies
                // 48 + 10 = 58 below the start of the content.
                const float pitch = 20.0f + g.Style.ItemSpacing.y;
                return ImVec2(window->DC.CursorStartPos.x + 40.0f,
                              window->DC.CursorStartPos.y + pitch * static_cast<float>(index) + 10.0f);
            }
        }
        // The failure is recorded without ending the test, so a position still has to be returned.
        ADD_FAILURE() << "the panel's frame was not drawn";
        return ImVec2(0.0f, 0.0f);
    }
    void click(ImVec2 at) {
        // Past the double-click time, so the next click is one of its own.
        test_support::x11::click(*x11, static_cast<int>(at.x), static_cast<int>(at.y), [this](int count) { frames(count); }, 25);
    }
    /// Pixels of text (bright on the dark panel) in the band of row `index`.
    int lit_pixels(int index) {
        const ImVec2 centre = row(index);
        const test_support::x11::RootCapture shot = x11->capture(0, 0, kWidth, kHeight);
        int lit = 0;
        // Sixteen lines around the centre of a row 20 high leave a margin of 2 on either side,
        // which keeps text of the neighbouring rows out of the count.
        for (int y = static_cast<int>(centre.y) - 8; y < static_cast<int>(centre.y) + 8; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = shot.pixel(x, static_cast<std::uint32_t>(y));
                // Takes the brightest of the three channels, so coloured text counts as well as
                // white. The comparison adds 1 or 0.
                lit += std::max({p[0], p[1], p[2]}) > 150;
            }
        }
        return lit;
    }
    // Bypasses change detection, so a test that looks at or adjusts the explorer does not itself
    // mark the resource as changed.
    FileExplorer& explorer() { return app.world().resource_mut<FileExplorer>().bypass_change_detection(); }

    rp::App app;
    // A pointer, because the session can only be opened once SetUp has the display running.
    std::unique_ptr<test_support::x11::X11Session> x11;
    vorrik_utils::testing::ScratchDirectory scratch;
};

TEST_F(FilesPanelInWindow, WithoutAnExplorerThePanelSaysSo) {
    EXPECT_FALSE(app.world().contains_resource<FileExplorer>());
    frames(2);
    // The message takes the place of row 0, and nothing may be drawn below it.
    EXPECT_GT(lit_pixels(0), 20);
    EXPECT_EQ(lit_pixels(1), 0);
    // The entry comes from register_view in SetUp; it is there although no explorer exists.
    const auto& items = app.world().resource<tarquen_editor::add_panel::AddPanelRegistry>().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Files");
    EXPECT_EQ(items[0].identity.text(), "vorrik::files");
    EXPECT_FALSE(items[0].allow_multiple);
}

TEST_F(FilesPanelInWindow, UpAtTheRootStaysThereAndRefreshes) {
    app.world().insert_resource(FileExplorer{});
    explorer().directory = "/";
    // With no refresh pending, the frames before the click have no reason to read the directory.
    // The filled tree checked below therefore shows that the click itself refreshed.
    explorer().refresh_pending = false;
    frames(2);
    click(row(0));
    EXPECT_EQ(explorer().directory, fs::path("/"));
    EXPECT_EQ(explorer().tree.path, fs::path("/"));
    ASSERT_TRUE(explorer().tree.children.has_value());
    EXPECT_FALSE(explorer().tree.children->empty());
    EXPECT_GT(lit_pixels(1), 20);
}

TEST_F(FilesPanelInWindow, AFileClickedTwiceQueuesTwoLoadsAndADirectoryIsEntered) {
    fs::create_directory(scratch / "models");
    std::ofstream(scratch / "models" / "m.urdf") << "<robot/>";
    std::ofstream(scratch / "a.xml") << "<mujoco/>";
    app.world().insert_resource(FileExplorer{});
    // The result converts to true on failure, hence the negated assertion.
    ASSERT_FALSE(explorer().set_directory(scratch.path()));
    const LogCapture loads(io::tsd::kLogTarget);
    frames(2);
    // Rows: "..", the directory, models, a.xml.
    click(row(3));
    EXPECT_EQ(explorer().selected_file, std::optional<fs::path>(scratch / "a.xml"));
    const io::tsd::TsdLoadingTask* task = app.world().get_resource<io::tsd::TsdLoadingTask>();
    // The task resource is absent until a load begins, so the pointer is checked before it is
    // used.
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->path, std::optional<fs::path>(scratch / "a.xml"));
    // The second load finds the first still running.
    click(row(3));
    const std::vector<std::string> lines = loads.messages();
    // The capture covers both clicks, so a count of one means that the first load started without
    // complaint and only the second was turned away.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading system is busy, please wait."), 1);

    // A double click on models enters it.
    const ImVec2 models = row(2);
    x11->move_pointer(static_cast<int>(models.x), static_cast<int>(models.y));
    frames(2);
    // Presses by hand with one frame per step, because click() waits out the double-click time and
    // its two clicks would not pair up.
    for (int i = 0; i < 2; ++i) {
        x11->button_down(1);
        frames(1);
        x11->button_up(1);
        frames(1);
    }
    frames(2);
    EXPECT_EQ(explorer().directory, scratch / "models");
    ASSERT_TRUE(explorer().tree.children.has_value());
    ASSERT_EQ(explorer().tree.children->size(), 1u);
    EXPECT_EQ((*explorer().tree.children)[0].path, scratch / "models" / "m.urdf");
    // Entering a directory leaves the earlier file selection in place.
    EXPECT_EQ(explorer().selected_file, std::optional<fs::path>(scratch / "a.xml"));
}

TEST_F(FilesPanelInWindow, AnUnreadableDirectoryIsReportedOnceUntilReadAndUpShowsItsParent) {
    const test_support::DirectoryPermissionsHold held;
    fs::create_directory(scratch / "locked");
    std::ofstream(scratch / "locked" / "a.xml") << "<mujoco/>";
    fs::permissions(scratch / "locked", fs::perms::none);
    const LogCapture log(kLogTarget);
    FileExplorer explorer_of_locked;
    // Set directly and not through set_directory, so the first attempt to read the directory is
    // left to the panel's own frames.
    explorer_of_locked.directory = scratch / "locked";
    app.world().insert_resource(std::move(explorer_of_locked));
    const std::string denied = "Failed to refresh file list: Permission denied (os error 13)";
    frames(10);
    // A failed read leaves the refresh pending, yet ten frames may log the error just once.
    EXPECT_TRUE(explorer().refresh_pending);
    // The two dots of the ".." row, and nothing below them.
    EXPECT_GT(lit_pixels(0), 0);
    EXPECT_EQ(lit_pixels(1), 0);
    EXPECT_EQ(log.messages(), std::vector<std::string>{denied});
    // Read once, the next failure is reported again.
    fs::permissions(scratch / "locked", fs::perms::owner_all);
    frames(2);
    EXPECT_FALSE(explorer().refresh_pending);
    // Row 2 is a.xml, after the two dots and the directory itself.
    EXPECT_GT(lit_pixels(2), 20);
    fs::permissions(scratch / "locked", fs::perms::none);
    // Asks for another read. The successful one in between must have reset the reporting, so a
    // second message is due.
    explorer().refresh_pending = true;
    frames(10);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{denied, denied}));
    EXPECT_EQ(lit_pixels(1), 0);

    // Going up needs only the parent to be readable. The tree switches to it and the message count
    // stays at two, though locked is still closed.
    click(row(0));
    EXPECT_EQ(explorer().directory, scratch.path());
    EXPECT_FALSE(explorer().refresh_pending);
    EXPECT_EQ(explorer().tree.path, scratch.path());
    EXPECT_GT(lit_pixels(1), 20);
    EXPECT_EQ(log.messages().size(), 2u);
    fs::permissions(scratch / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace zirivirid::ui::file_browser
