/*
 * Checks the viewer's native set-up: which guide page LANG selects, what the opener program
 * receives, how its failures read, and what setup_viewer leaves in the file explorer and the
 * profiler groups. The opener tests launch real programs, one of them a script that records its
 * argument. The explorer tests share a fixture with a fresh world and scratch directory, and run
 * the set-up with the current directory moved there, because `assets` is expected beneath it. LANG
 * and the current directory belong to the whole process, so both are put back afterwards.
 */
#include <vorrik_viewer/viewer/platform/native.hpp>

#include <tarquen_editor/files/file_explorer.hpp>

#include <render_platform/app/world.hpp>
#include <render_toolkit/ui/profiler/profiler_config.hpp>
#include <test_support/directory_permissions.hpp>
#include <test_support/scratch_directory.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vorrik_viewer::viewer::platform::native {
namespace {

namespace fs = std::filesystem;
using tarquen_editor::files::FileExplorer;

// The edge cases are a null pointer for an unset variable, "z", which is one letter short of the
// prefix, and "ZH_tw", whose capitals still select the Chinese page.
TEST(GuidePath, ChineseOnlyForALangStartingWithZh) {
    struct Case {
        const char* lang;
        std::string_view path;
    };
    const Case cases[] = {{nullptr, kEnglishGuidePath}, {"C", kEnglishGuidePath},        {"z", kEnglishGuidePath},
                          {"en_US.UTF-8", kEnglishGuidePath}, {"zh_CN.UTF-8", kChineseGuidePath}, {"ZH_tw", kChineseGuidePath},
                          {"zh", kChineseGuidePath}};
    for (const Case& c : cases) EXPECT_EQ(guide_path(c.lang), c.path) << (c.lang ? c.lang : "unset");
}

/// Restores LANG when the test ends.
class LangHold {
public:
    LangHold() {
        // Copied, because a later setenv may invalidate the pointer from getenv. An empty optional
        // records that LANG was unset, which differs from being set to an empty string.
        if (const char* lang = std::getenv("LANG")) saved_ = lang;
    }
    ~LangHold() {
        if (saved_) ::setenv("LANG", saved_->c_str(), 1);
        else ::unsetenv("LANG");
    }

private:
    std::optional<std::string> saved_;
};

TEST(OpenWebViewerGuide, TheOpenerGetsThePageChosenByLang) {
    const LangHold hold;
    const vorrik_utils::testing::ScratchDirectory scratch;
    const fs::path opener = scratch / "opener";
    const fs::path seen = scratch / "seen";
    // The script writes its first argument without a newline, so the file can be compared exactly.
    // The temporary stream closes at the end of the statement, before the script is run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const ViewerGuide guide{"https://docs.example", opener.string()};
    struct Case {
        const char* lang;
        std::string_view path;
    };
    for (const Case& c : {Case{"zh_CN.UTF-8", kChineseGuidePath}, Case{"en_US.UTF-8", kEnglishGuidePath}, Case{nullptr, kEnglishGuidePath}}) {
        if (c.lang) ::setenv("LANG", c.lang, 1);
        else ::unsetenv("LANG");
        // The file is read right after this call, so the test relies on the opener having finished
        // when it returns. Each run truncates the file, so no case sees the previous address.
        EXPECT_EQ(open_web_viewer_guide(guide), std::nullopt);
        std::ifstream in(seen);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "https://docs.example" + std::string(c.path));
    }
}

// The standard `true` and `false` programs serve as openers that succeed and fail. The first case
// pairs a working opener with an empty address, so its message must come from the address check.
// Success gives no message, which value_or turns into the empty string of the last case.
TEST(OpenWebViewerGuide, FailuresAreMessages) {
    struct Case {
        ViewerGuide guide;
        std::string error;
    };
    const Case cases[] = {
        {{"", "true"}, "no guide address is configured"},
        {{"https://docs.example", "false"}, "false returned a non-zero exit status"},
        {{"https://docs.example", "rararerud-no-such-opener"}, "failed to launch rararerud-no-such-opener: No such file or directory"},
        {{"https://docs.example", "true"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(open_web_viewer_guide(c.guide).value_or(""), c.error) << c.guide.opener;
}

/// Runs `body` with the current directory at `directory`.
template <class F>
void in_directory(const fs::path& directory, F&& body) {
    const fs::path saved = fs::current_path();
    fs::current_path(directory);
    body();
    fs::current_path(saved);
}

class SetupViewer : public ::testing::Test {
protected:
    // The set-up works on an explorer that is already in the world, so an empty one is put there
    // first.
    void SetUp() override { world.insert_resource(FileExplorer{}); }
    void setup() {
        in_directory(scratch.path(), [&] { setup_viewer(world); });
    }
    const FileExplorer& explorer() { return world.resource<FileExplorer>(); }
    std::vector<fs::path> listed() {
        std::vector<fs::path> out;
        // Children that were never listed count as none, so an unlisted folder and an empty one
        // look the same here.
        for (const auto& child : explorer().tree.children.value_or(std::vector<tarquen_editor::files::FileTree>{})) out.push_back(child.path);
        return out;
    }

    render_platform::app::World world;
    vorrik_utils::testing::ScratchDirectory scratch;
};

TEST_F(SetupViewer, RootsTheExplorerAtAssetsWithTheFiltersAndTheProfilerGroups) {
    fs::create_directory(scratch / "assets");
    std::ofstream(scratch / "assets" / "arm.urdf") << "<robot/>";
    std::ofstream(scratch / "assets" / "notes.txt") << "x";
    setup();
    EXPECT_EQ(explorer().directory, scratch / "assets");
    EXPECT_EQ(explorer().extension_filters, (tarquen_editor::files::ExtensionFilters{"json", "urdf", "xml"}));
    // The first draw lists again with the filters.
    EXPECT_TRUE(explorer().refresh_pending);
    // A copy is refreshed, which leaves the explorer in the world as the set-up made it. refresh
    // gives something truthy on failure, hence ASSERT_FALSE.
    FileExplorer drawn = explorer();
    ASSERT_FALSE(drawn.refresh());
    ASSERT_TRUE(drawn.tree.children.has_value());
    // Of the two files only arm.urdf passes the filters; notes.txt drops out.
    ASSERT_EQ(drawn.tree.children->size(), 1u);
    EXPECT_EQ((*drawn.tree.children)[0].path, scratch / "assets" / "arm.urdf");

    const auto& groups = world.resource<render_toolkit::ui::profiler::ProfilerConfig>().groups;
    // An assertion that ends the test, since the lines below index up to 3.
    ASSERT_EQ(groups.size(), 4u);
    const std::vector<std::string> names{groups[0].name, groups[1].name, groups[2].name, groups[3].name};
    EXPECT_EQ(names, (std::vector<std::string>{"Perf", "Coverage", "Iterations", "Profiler3"}));
    EXPECT_EQ(groups[1].metrics, (std::set<std::string>{"residual_e", "residual_n"}));
    EXPECT_EQ(groups[3].metrics, (std::set<std::string>{"broad_phase", "collision_detector"}));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].decimals, 2u);
        // Only index 1, Coverage, uses e notation.
        EXPECT_EQ(groups[i].e_notation, i == 1) << groups[i].name;
        EXPECT_FALSE(groups[i].collapsed);
    }
}

// A folder that does not exist is no failure: the explorer is rooted at its path all the same, and
// nothing is logged.
TEST_F(SetupViewer, AMissingAssetsFolderIsAnEmptyTree) {
    const vorrik_log::testing::LogCapture log(kLogTarget);
    setup();
    EXPECT_EQ(explorer().directory, scratch / "assets");
    EXPECT_EQ(explorer().tree.path, scratch / "assets");
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(SetupViewer, AnUnreadableAssetsFolderIsLoggedAndShownEmpty) {
    const test_support::DirectoryPermissionsHold held;
    fs::create_directory(scratch / "assets");
    std::ofstream(scratch / "assets" / "arm.urdf") << "<robot/>";
    // The folder exists but cannot be listed, which must give a logged error, unlike a missing
    // folder.
    fs::permissions(scratch / "assets", fs::perms::none);
    const vorrik_log::testing::LogCapture log(kLogTarget);
    setup();
    // Access is given back so that the scratch directory can be removed with its contents.
    fs::permissions(scratch / "assets", fs::perms::owner_all);
    EXPECT_EQ(explorer().directory, scratch / "assets");
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to set file explorer directory: Permission denied"});
    // The failed listing does not end the set-up: the profiler groups are still there.
    EXPECT_EQ(world.resource<render_toolkit::ui::profiler::ProfilerConfig>().groups.size(), 4u);
}

TEST_F(SetupViewer, AnAssetsLinkOutsideTheDirectoryIsListedWithoutBeingWritten) {
    const vorrik_utils::testing::ScratchDirectory outside;
    std::ofstream(outside / "scene.xml") << "<mujoco/>";
    fs::create_directory_symlink(outside.path(), scratch / "assets");
    setup();
    EXPECT_EQ(explorer().directory, scratch / "assets");
    // The listed path runs through the link and is not resolved to the directory behind it.
    EXPECT_EQ(listed(), std::vector<fs::path>{scratch / "assets" / "scene.xml"});
    // Still one entry, scene.xml, so the set-up added nothing to the link's target.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vorrik_viewer::viewer::platform::native
