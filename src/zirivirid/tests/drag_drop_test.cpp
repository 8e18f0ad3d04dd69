/*
 * Runs native file drops through drag_drop from three sides. Two tests call is_scene_file_name and
 * resolve_drop directly on paths in a scratch directory. The other two build an App with a real
 * window, hand paths to the window's drop() in PreUpdate, and run one update per drop. What
 * happened is read back from captured log lines and, in the last test, from the FileExplorer
 * resource. Each log capture lives for a single case, so a case sees no lines from the one before
 * it.
 */
#include <zirivirid/drag_drop/native.hpp>
#include <zirivirid/scene/scene_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <tarquen_editor/files/file_explorer.hpp>
#include <test_support/directory_permissions.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/xvfb.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace zirivirid::drag_drop {
namespace {

namespace fs = std::filesystem;
namespace rp = render_platform::app;
using vorrik_log::testing::LogCapture;
using vorrik_utils::testing::ScratchDirectory;

TEST(DragDrop, SceneFileNamesGoByTheTextAfterTheLastDot) {
    struct Case {
        const char* name;
        bool scene;
    };
    // The match is not simply case-blind: robot.URDF passes, but robot.Urdf and scene.XML do not.
    // In model.tar.json only the final json counts. std::filesystem treats .json as a stem with an
    // empty extension, and it is expected to be refused, like README.
    const Case cases[] = {{"robot.URDF", true}, {"robot.urdf", true}, {"robot.Urdf", false}, {"scene.XML", false},
                          {"model.tar.json", true}, {".json", false}, {"a.tsdb", true}, {"a.usdz", false}, {"README", false}};
    for (const Case& c : cases) EXPECT_EQ(is_scene_file_name(fs::path("/d") / c.name), c.scene) << c.name;
}

TEST(DragDrop, OnlyRegularSceneFilesAreOpenedAndEverythingElseIsResolved) {
    ScratchDirectory scratch;
    std::ofstream(scratch / "robot.URDF") << "<robot/>";
    std::ofstream(scratch / "notes.txt") << "x";
    fs::create_directory(scratch / "folder.urdf");
    // Opening a FIFO for reading blocks until a writer appears, so a resolve_drop that opened this
    // path by its name alone could hang here.
    ASSERT_EQ(mkfifo((scratch / "pipe.urdf").c_str(), 0600), 0);
    // gone.urdf is never created, so the link leads nowhere. It is expected to count as one file
    // and no directory, despite its scene extension.
    fs::create_symlink(scratch / "gone.urdf", scratch / "dangling.urdf");
    struct Case {
        const char* name;
        std::optional<TreeDelta> delta;  // none: opened
    };
    // An empty delta stands for a drop that is loaded and yields no event. The other deltas hold
    // the root, the file count and the directory count, so the folder is 0 and 1 while the FIFO
    // and the dangling link are 1 and 0.
    const Case cases[] = {
        {"robot.URDF", std::nullopt},
        {"notes.txt", TreeDelta{scratch / "notes.txt", 1, 0}},
        {"folder.urdf", TreeDelta{scratch / "folder.urdf", 0, 1}},
        {"pipe.urdf", TreeDelta{scratch / "pipe.urdf", 1, 0}},
        {"dangling.urdf", TreeDelta{scratch / "dangling.urdf", 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("zirivirid::drag_drop::native");
        // The world has no plugins or resources, so resolve_drop has to cope with a bare one on
        // all five paths.
        rp::World world;
        const std::optional<DropResolvedEvent> resolved = resolve_drop(world, scratch / c.name);
        // Past this assertion both optionals are set or both are empty, which the dereferences of
        // resolved and c.delta further down depend on.
        ASSERT_EQ(resolved.has_value(), c.delta.has_value());
        const std::string quoted = "\"" + (scratch / c.name).string() + "\"";
        if (!resolved) {
            EXPECT_EQ(log.messages().back(), "[NativeDragDrop] Loading single scene file: " + quoted);
            continue;
        }
        EXPECT_EQ(resolved->tree_delta, c.delta);
        EXPECT_EQ(resolved->mount, "file://");
        // Just folder.urdf has dirs equal to 1. The FIFO and the dangling link share the message
        // of notes.txt, so their .urdf ending earns them no special report.
        if (c.delta->dirs == 1) EXPECT_EQ(log.messages().back(), "[NativeDragDrop] Directory dropped, updating file explorer");
        else EXPECT_EQ(log.messages().back(), "[NativeDragDrop] Unsupported file type: " + quoted);
    }
}

TEST(DragDrop, DropsOnTheWindowAreResolvedAndLoggedUnlessSwitchedOff) {
    // WindowPlugin opens a GLFW window, which needs a display to connect to, so this comes before
    // the App is built.
    test_support::x11::process_display();
    ScratchDirectory scratch;
    fs::create_directory(scratch / "models");
    // Each round builds its own App, because the switch is a constructor argument of the scene
    // plugin. With true, the same drop must leave the log empty.
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        LogCapture log("zirivirid::drag_drop::native");
        rp::App app;
        app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin(), rp::AssetPlugin(), render_platform::window::WindowPlugin(),
                        scene::MultibodyScenePlugin(disabled));
        // The window layer's drop entry point, as GLFW's drop callback calls it.
        app.add_systems(rp::PreUpdate{}, rp::system("test::drop", [&scratch](rp::World& world) {
                            const std::vector<std::string> paths = {(scratch / "models").string()};
                            world.resource<render_platform::window::PrimaryWindow>().window().drop(paths);
                        }));
        // One update has to do for the whole path: the drop is made in PreUpdate and all three
        // lines are expected by the end of the same frame.
        app.update();
        if (disabled) {
            EXPECT_TRUE(log.messages().empty());
            continue;
        }
        const std::string folder = (scratch / "models").string();
        // The whole list is compared, so an additional line or a different order fails too: first
        // the raw path, then the kind of drop, then the resolved event.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                      "[NativeDragDrop] Native drop: \"" + folder + "\"",
                                      "[NativeDragDrop] Directory dropped, updating file explorer",
                                      "[NativeDragDrop] Resolved: mount=file://, tree_delta=Some(\"root=" + folder + ", files=0, dirs=1\")",
                                  }));
    }
}

TEST(DragDrop, ADroppedFolderBecomesTheFileExplorersRoot) {
    test_support::x11::process_display();
    ScratchDirectory scratch;
    fs::create_directories(scratch / "models" / "arm");
    std::ofstream(scratch / "models" / "m.urdf") << "<robot/>";
    std::ofstream(scratch / "notes.txt") << "x";
    fs::create_directory(scratch / "locked");
    const fs::path previous = fs::current_path();
    // The cases drop bare names such as models, which resolve against the working directory. That
    // setting belongs to the whole process, so the earlier one is kept and put back on the last
    // line.
    fs::current_path(scratch.path());
    const test_support::DirectoryPermissionsHold held;
    // With no permission bits the directory still exists and can be named, but listing it fails,
    // which is what the third case needs.
    fs::permissions(scratch / "locked", fs::perms::none);

    rp::App app;
    app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin(), rp::AssetPlugin(), render_platform::window::WindowPlugin(),
                    scene::MultibodyScenePlugin(false));
    app.world().insert_resource(tarquen_editor::files::FileExplorer{});
    // The drop system holds this by reference. The loop fills it before an update and the system
    // empties it after the drop, so a path is delivered once.
    std::vector<std::string> dropped;
    // The window layer's drop entry point, as GLFW's drop callback calls it.
    app.add_systems(rp::PreUpdate{}, rp::system("test::drop", [&dropped](rp::World& world) {
                        if (!dropped.empty()) world.resource<render_platform::window::PrimaryWindow>().window().drop(dropped);
                        dropped.clear();
                    }));
    // Fetches the resource anew at each call instead of keeping a reference across updates.
    const auto explorer = [&]() -> const tarquen_editor::files::FileExplorer& {
        return app.world().resource<tarquen_editor::files::FileExplorer>();
    };
    const auto quoted = [](const fs::path& path) { return "\"" + path.string() + "\""; };
    // directory and tree are separate because a failed switch moves one without the other: after
    // locked, the directory is scratch/locked but the tree is still that of scratch/models.
    struct Case {
        const char* dropped;
        fs::path directory;          // the explorer's afterwards
        fs::path tree;               // the root of its tree afterwards
        std::vector<std::string> lines;  // the explorer's log lines
    };
    // The order matters, since all cases share one App: notes.txt and locked expect the tree that
    // models left behind. The log quotes the path as it was dropped, while the explorer holds it
    // below the scratch directory.
    const std::vector<Case> cases{
        {"models", scratch / "models", scratch / "models", {"[NativeDragDrop] FileExplorer switched to: " + quoted("models")}},
        // A file that is no scene is not a root.
        {"notes.txt", scratch / "models", scratch / "models", {}},
        {"locked", scratch / "locked", scratch / "models",
         {"[NativeDragDrop] Failed to set FileExplorer directory: " + quoted("locked")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        LogCapture log("zirivirid::drag_drop::native");
        dropped = {c.dropped};
        app.update();
        std::vector<std::string> lines;
        // Keeps the explorer's own lines; the general drop messages are covered by the tests
        // above.
        for (const std::string& line : log.messages())
            if (line.find("FileExplorer") != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(explorer().directory, c.directory);
        EXPECT_EQ(explorer().tree.path, c.tree);
    }
    // The tree of the folder dropped first, one level deep.
    ASSERT_TRUE(explorer().tree.children.has_value());
    // The two children are the arm directory and m.urdf, with arm first.
    ASSERT_EQ(explorer().tree.children->size(), 2u);
    EXPECT_EQ((*explorer().tree.children)[0].path, scratch / "models" / "arm");
    fs::permissions(scratch / "locked", fs::perms::owner_all);
    fs::current_path(previous);
}

}  // namespace
}  // namespace zirivirid::drag_drop
