/*
 * Checks the path helpers against tables of input and expected text. The comparisons use native
 * strings, because two fs::path values can be equal while their text differs in repeated
 * separators. Some helpers work on the text alone, while others put the working directory in front
 * of relative input, so those tests read it first. Failures come in two kinds: PathError for a
 * path that cannot be made absolute, and Panic for a path without a parent.
 */
#include "vorrik_utils/path.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vorrik_utils::path;
using vorrik_utils::Panic;

std::string cwd() { return fs::current_path().native(); }

TEST(Path, NormalizePath) {
    // A ".." cancels the name before it, stays when a relative path has nothing left to cancel,
    // and vanishes at the root. In "a/../.." the first ".." removes "a" and the second remains,
    // giving "..". A trailing separator is dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"a/./b/../c", "a/c"}, {"../a", "../a"}, {"/..", "/"},       {"a/../..", ".."},
        {"", ""},              {"a//b/", "a/b"}, {"/a/../../b", "/b"}, {"./a/.", "a"},
        {"../../a/..", "../.."}, {"//x///y", "/x/y"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in).native(), out) << in;
}

TEST(Path, DiffAbsolutePaths) {
    // The shared leading components fall away, each component left in the base becomes "..", and
    // the rest of the path follows. For "/a/b/c" from "/a/d" the shared part is "/a", "d" turns
    // into "..", and the result is "../b/c".
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b/c", "/a/d", "../b/c"},
        {"/a", "/a/b/c", "../.."},
        {"/a/b", "/a/b", "."},
        {"/x/./y/../z", "/x", "z"},
        {"/a/b", "/", "a/b"},
        {"a/b", "c", "a/b"},  // nothing shared: the path, normalised
    };
    for (const auto& [path, base, out] : cases) EXPECT_EQ(diff_absolute_paths(path, base).native(), out) << path;
}

TEST(Path, RelativeFrom) {
    const std::string here = cwd();
    // Two relative paths are compared directly, but a relative path against an absolute base, or a
    // base that climbs out with "..", yields the absolute path. Equal paths give an empty result
    // here, where diff_absolute_paths gives ".". Backslashes count as separators.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b/c", "/a/d", "../b/c"},
        {"/a/b", "rel/base", "/a/b"},
        {"x/./y", "/abs", here + "/x/y"},
        {"a/./b", "a/b/.", ""},
        {"b", "../a", here + "/b"},
        {"a\\b\\c", "a\\d", "../b/c"},
        {"a/b", "a", "b"},
        {"a", "a/b/c", "../.."},
        {"../x", "y", "../../x"},
    };
    for (const auto& [path, base, out] : cases) EXPECT_EQ(relative_from(path, base).native(), out) << path;
}

TEST(Path, ToAbsolute) {
    const std::string here = cwd();
    // Only "." components and repeated separators are removed. A ".." stays, since cancelling it
    // textually could name another file when a symbolic link is involved, and a trailing separator
    // stays too. Exactly two leading slashes are kept, while three collapse to one.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/./b/../c", "/a/b/../c"}, {"a//b/", here + "/a/b/"}, {".", here}, {"/", "/"}, {"../x", here + "/../x"},
        {"a/./b/../c/", here + "/a/b/../c/"}, {"./x", here + "/x"}, {"//srv/x", "//srv/x"}, {"///srv//x", "/srv/x"},
    };
    for (const auto& [in, out] : cases) {
        fs::path buffer = in;
        to_absolute(buffer);
        EXPECT_EQ(buffer.native(), out) << in;
    }
}

TEST(Path, ToAbsoluteOfEmptyFailsAndLeavesItEmpty) {
    fs::path buffer;
    try {
        to_absolute(buffer);
        FAIL();
    } catch (const PathError& e) {
        // Description, path and cause are joined by ": ", so an empty path leaves two colons with
        // nothing between them.
        EXPECT_STREQ(e.what(), "Failed to absolute: : cannot make an empty path absolute");
        EXPECT_EQ(e.desc(), "Failed to absolute");
        EXPECT_TRUE(e.path().empty());
    }
    EXPECT_TRUE(buffer.empty());
    EXPECT_THROW(relative_from("", "/abs"), PathError);
}

TEST(Path, UnreadableWorkingDirectoryFailsWithoutChangingTheBuffer) {
    const fs::path home = fs::current_path();
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vorrik-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    // Deleting the directory the process stands in makes the lookup of the working directory fail
    // with ENOENT.
    fs::remove(pattern);
    fs::path buffer = "rel/x";
    std::string message;
    try {
        to_absolute(buffer);
    } catch (const PathError& e) {
        message = e.what();
    }
    // The working directory is restored before anything is checked, because it belongs to the
    // whole process and other tests here read it.
    fs::current_path(home);
    EXPECT_EQ(message, "Failed to absolute: rel/x: No such file or directory (os error 2)");
    EXPECT_EQ(buffer.native(), "rel/x");
}

TEST(Path, ParentPath) {
    // A single name has an empty parent, which is a valid answer, unlike the root and the empty
    // path below, which panic.
    const std::pair<std::string, std::string> cases[] = {
        {"a", ""}, {"a/b", "a"}, {"/a", "/"}, {"/a/b/", "/a"}, {"a//b", "a"}, {"/./a", "/"}, {"./a", "."}, {"..", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(parent_path(in).native(), out) << in;

    const std::pair<std::string, std::string> none[] = {
        {"/", "Path has no parent: /"},
        {"", "Path has no parent: "},
        {"///", "Path has no parent: ///"},
    };
    for (const auto& [in, message] : none) {
        try {
            parent_path(in);
            ADD_FAILURE() << in;
        } catch (const Panic& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(Path, DisplayReplacesInvalidUtf8) {
    // The literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\xFFb" would be read as one oversized character.
    const std::pair<std::string, std::string> cases[] = {
        {"ok/\xC3\xA9", "ok/\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82" "x", "\xEF\xBF\xBDx"},           // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: every byte
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(display(in), out);
    const PathError e("x\xFF", std::make_error_code(std::errc::invalid_argument), "bad", "Failed");
    EXPECT_STREQ(e.what(), "Failed: x\xEF\xBF\xBD: bad");
}

}  // namespace
