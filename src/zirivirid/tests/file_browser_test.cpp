/*
 * Checks which directory parent_directory gives for absolute, relative and root paths.
 */
#include <zirivirid/ui/file_browser.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace zirivirid::ui::file_browser {
namespace {

namespace fs = std::filesystem;

TEST(FileBrowser, UpRemovesOneLevelOfTheAbsoluteDirectory) {
    const fs::path cwd = fs::current_path();
    struct Case {
        fs::path directory;
        fs::path up;
    };
    // Plain parent_path() would turn /a/b/ into /a/b, so the trailing slash must go first.
    // Relative paths are taken from the working directory: assets becomes cwd/assets, whose parent
    // is cwd.
    const Case cases[] = {
        {"/", "/"},
        {"/a", "/"},
        {"/a/b", "/a"},
        {"/a/b/", "/a"},
        // The explorer's default, and a directory set as "./assets".
        {".", cwd.parent_path()},
        {"/a/./assets", "/a"},
        {"assets", cwd},
    };
    for (const Case& c : cases) EXPECT_EQ(parent_directory(c.directory), c.up) << c.directory;
}

}  // namespace
}  // namespace zirivirid::ui::file_browser
