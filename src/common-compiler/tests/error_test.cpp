/*
 * Pins the exact texts of LoadError's cases and checks that MockAsyncLoader reads real files and
 * reports a failed read as a PathError.
 */
#include <common_compiler/error.hpp>
#include <common_compiler/file_source.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace common_compiler {
namespace {

TEST(LoadError, DisplayTexts) {
    EXPECT_STREQ(LoadError::parse("bad").what(), "bad");
    EXPECT_STREQ(LoadError::compile("worse").what(), "worse");
    EXPECT_STREQ(LoadError::invalid_extension("meshes/part.ply").what(), "Invalid extension: meshes/part.ply");
    const auto invalid = LoadError::invalid_path("/etc/passwd", "absolute");
    EXPECT_STREQ(invalid.what(), "Invalid path `/etc/passwd`: absolute");
    // debug() names the case and quotes its fields, unlike the sentence from what().
    EXPECT_EQ(invalid.debug(), "InvalidPath { path: \"/etc/passwd\", reason: \"absolute\" }");
}

TEST(MockAsyncLoader, ReadsFilesAndReportsFailuresAsPathError) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "file_source_test";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // loader reads them.
    std::ofstream(dir / "a.bin", std::ios::binary) << "abc";
    // Clears a link left by an earlier run, because create_symlink throws if the name exists;
    // removing a missing name is no error.
    std::filesystem::remove(dir / "dangling");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");

    const MockAsyncLoader loader;
    EXPECT_EQ(loader.try_load_async(dir / "a.bin").get(), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(loader.exists(dir).get());
    EXPECT_FALSE(loader.exists(dir / "missing").get());
    // The link itself exists, but its target does not, and the target decides.
    EXPECT_FALSE(loader.exists(dir / "dangling").get());
    try {
        loader.try_load_async(dir / "missing").get();
        FAIL();
    } catch (const vorrik_utils::path::PathError& e) {
        const LoadError error(LoadError::IoError{e});
        // Wrapping the PathError in a LoadError keeps its operation, path and system error text.
        EXPECT_EQ(std::string(error.what()),
                  "read_to_buf failed: " + (dir / "missing").string() + ": No such file or directory (os error 2)");
    }
}

}  // namespace
}  // namespace common_compiler
