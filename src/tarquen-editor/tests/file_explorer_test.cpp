/*
 * Checks the directory listing behind the file explorer against real files in a scratch directory.
 * SetUp builds the files, and the tests list them either through FileTree directly or through
 * FileExplorer, which adds a directory, extension filters and a pending-refresh flag. A listing
 * fills one level, and deeper levels are read when a node is expanded. Failures come back as
 * std::error_code, so an EXPECT_FALSE on such a call means it succeeded. The last test needs no
 * files and checks which FileExplorer the plug-in leaves in the world.
 */
#include <tarquen_editor/files/file_explorer.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>

#include <render_platform/app/app.hpp>

#include <test_support/scratch_directory.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarquen_editor::files {
namespace {

namespace fs = std::filesystem;

// a.xml, B.json, c.txt, .hidden.xml, scene.XML, a name with an invalid
// UTF-8 byte, models/ (holding m.urdf and .git/) and an empty directory.
class FileExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.xml", "B.json", "c.txt", ".hidden.xml", "scene.XML", "bad\xff.xml"})
            std::ofstream(scratch_ / name) << "x";
        // Makes models/ as well, which must exist before m.urdf is written because std::ofstream
        // creates no directories.
        fs::create_directories(scratch_ / "models" / ".git");
        std::ofstream(scratch_ / "models" / "m.urdf") << "x";
        fs::create_directory(scratch_ / "empty");
        previous_ = fs::current_path();
    }
    // A test that moves into the scratch directory is moved back even when it fails.
    void TearDown() override { fs::current_path(previous_); }

    // An unread node and an empty directory both give an empty list here, so tests that must tell
    // them apart check children.has_value().
    static std::vector<std::string> names(const FileTree& node) {
        std::vector<std::string> listed;
        if (node.children) {
            for (const FileTree& child : *node.children) listed.push_back(entry_name(child.path));
        }
        return listed;
    }

    vorrik_utils::testing::ScratchDirectory scratch_;
    fs::path previous_;
};

TEST_F(FileExplorerTest, ListsSortedAndFilteredEntries) {
    struct Case {
        ExtensionFilters filters;
        std::vector<std::string> names;
    };
    // The byte 0xFF on disk is listed as U+FFFD, whose UTF-8 form is EF BF BD.
    const std::string bad = "bad\xEF\xBF\xBD.xml";
    // Directories come first and pass each filter. Files follow in byte order, so B.json (0x42)
    // precedes a.xml (0x61). Filters match case, so "xml" leaves out scene.XML, and an empty
    // filter list admits every extension. The dot file is missing from each expected list.
    const Case cases[] = {
        {{"xml", "urdf", "json"}, {"empty", "models", "B.json", "a.xml", bad}},
        {{"xml"}, {"empty", "models", "a.xml", bad}},
        {{"XML"}, {"empty", "models", "scene.XML"}},
        {{"txt"}, {"empty", "models", "c.txt"}},
        {{}, {"empty", "models", "B.json", "a.xml", bad, "c.txt", "scene.XML"}},
    };
    for (const Case& test : cases) {
        std::error_code error;
        const FileTree tree = FileTree::create(scratch_.path(), test.filters, error);
        EXPECT_FALSE(error);
        EXPECT_EQ(names(tree), test.names);
        for (const FileTree& child : *tree.children) {
            EXPECT_TRUE(child.path.is_absolute());
            EXPECT_EQ(child.path.parent_path(), scratch_.path());
            // Unset children mark a directory that has not been read yet; models/ has entries, but
            // none are loaded here.
            EXPECT_FALSE(child.children.has_value());
        }
    }
}

TEST_F(FileExplorerTest, ExpansionIsLazyAndAnEmptyDirectoryHasNoRows) {
    std::error_code error;
    FileTree tree = FileTree::create(scratch_.path(), {}, error);
    // With no filters the order is empty, models, B.json, so index 2 is a plain file.
    FileTree& empty = (*tree.children)[0];
    FileTree& models = (*tree.children)[1];
    FileTree& file = (*tree.children)[2];
    EXPECT_FALSE(empty.expand({}));
    ASSERT_TRUE(empty.children.has_value());
    EXPECT_TRUE(empty.children->empty());
    // Expanding a file is no error but leaves its children unset, whereas the empty directory
    // above gets a list with nothing in it.
    EXPECT_FALSE(file.expand({}));
    EXPECT_FALSE(file.children.has_value());
    EXPECT_FALSE(models.expand({}));
    EXPECT_EQ(names(models), std::vector<std::string>{"m.urdf"});
    // An expanded node is not read again.
    std::ofstream(scratch_ / "models" / "n.urdf") << "x";
    EXPECT_FALSE(models.expand({}));
    EXPECT_EQ(names(models), std::vector<std::string>{"m.urdf"});
}

TEST_F(FileExplorerTest, RefreshKeepsOnlyTheFirstLevelAndAppliesNewFilters) {
    FileExplorer explorer;
    EXPECT_TRUE(explorer.refresh_pending);
    ASSERT_FALSE(explorer.set_directory(scratch_.path()));
    EXPECT_FALSE(explorer.refresh_pending);
    // Expands models so that the end of the test can show that refresh() drops the deeper level.
    ASSERT_FALSE((*explorer.tree.children)[1].expand(explorer.extension_filters));
    explorer.add_extension_filter("json");
    explorer.add_extension_filter("json");
    EXPECT_EQ(explorer.extension_filters.size(), 1u);
    // Adding a filter does not reread the directory: the seven unfiltered entries stay until
    // refresh().
    EXPECT_EQ(names(explorer.tree).size(), 7u);
    ASSERT_FALSE(explorer.refresh());
    EXPECT_EQ(names(explorer.tree), (std::vector<std::string>{"empty", "models", "B.json"}));
    EXPECT_FALSE((*explorer.tree.children)[1].children.has_value());
}

TEST_F(FileExplorerTest, RelativeDirectoryIsMadeAbsolute) {
    // The working directory belongs to the whole process, which is why TearDown restores it.
    fs::current_path(scratch_.path());
    FileExplorer explorer;
    const std::error_code error = explorer.set_directory("models");
    ASSERT_FALSE(error);
    EXPECT_EQ(explorer.directory, scratch_ / "models");
    EXPECT_EQ(names(explorer.tree), std::vector<std::string>{"m.urdf"});
}

TEST_F(FileExplorerTest, FailedDirectoryChangeKeepsTheState) {
    FileExplorer explorer;
    ASSERT_FALSE(explorer.set_directory(scratch_.path()));
    // The successful change cleared the flag; setting it again shows that the failed one leaves it
    // alone.
    explorer.refresh_pending = true;
    EXPECT_TRUE(explorer.set_directory(""));
    EXPECT_EQ(explorer.directory, scratch_.path());
    EXPECT_EQ(names(explorer.tree).size(), 7u);
    EXPECT_TRUE(explorer.refresh_pending);
}

TEST(FileExplorerPluginTest, InsertsTheDefaultExplorerButKeepsOneThere) {
    render_platform::app::App fresh;
    fresh.add_plugins(FileExplorerPlugin());
    const FileExplorer& made = fresh.world().resource<FileExplorer>();
    EXPECT_EQ(made.directory, fs::path("."));
    // Adding the plug-in lists nothing by itself; the first refresh is still due.
    EXPECT_TRUE(made.refresh_pending);
    EXPECT_TRUE(made.extension_filters.empty());

    render_platform::app::App given;
    FileExplorer assets;
    // Only the field is set, without set_directory(), so the path need not exist.
    assets.directory = "/assets";
    given.world().insert_resource(std::move(assets));
    given.add_plugins(FileExplorerPlugin());
    EXPECT_EQ(given.world().resource<FileExplorer>().directory, fs::path("/assets"));
}

}  // namespace
}  // namespace tarquen_editor::files
