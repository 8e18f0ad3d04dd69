/*
 * Checks which paths read_regular_file accepts and the exact text it throws for the rest. Links
 * are followed first, so a link to a regular file is read, while one to a device or fifo is
 * refused like its target.
 */
#include "vorrik_utils/file_read.hpp"

#include "test_support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vorrik_utils::path;
using vorrik_utils::testing::ScratchDirectory;

// Turns a refusal into its text. An unexpected success gives "read", which then shows up as a
// mismatch.
std::string refusal(const fs::path& path) {
    try {
        read_regular_file(path, "reading failed");
    } catch (const PathError& e) {
        return e.what();
    }
    return "read";
}

TEST(ReadRegularFile, OnlyARegularFileIsReadAfterLinksAreFollowed) {
    const ScratchDirectory dir;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "a.txt") << "abc";
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "pipe", dir / "to-pipe");
    fs::create_symlink(dir / "a.txt", dir / "to-a");
    // No writer holds the fifo: a blocking open would never return.
    for (const fs::path& path : {fs::path("/dev/zero"), dir / "pipe", dir / "zero", dir / "to-pipe", dir.path()}) {
        // The path appears twice, once in the prefix and once in the reason, and for a link it is
        // the link's own path, not its target's.
        EXPECT_EQ(refusal(path), "reading failed: " + path.string() + ": `" + path.string() + "` is not a regular file");
    }
    for (const fs::path& path : {dir / "a.txt", dir / "to-a"}) {
        const std::vector<std::uint8_t> bytes = read_regular_file(path, "reading failed");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc") << path;
    }
    EXPECT_EQ(refusal(dir / "missing"), "reading failed: " + (dir / "missing").string() + ": No such file or directory (os error 2)");
}

TEST(ReadRegularFile, AFilePastTheBoundIsRefusedNamingItsSizeBeforeAByteIsRead) {
    const ScratchDirectory dir;
    const fs::path path = dir / "huge";
    std::ofstream(path).close();
    // Sparse: no block of it is written.
    fs::resize_file(path, kMaxReadFileBytes + 1);
    // The file is one byte longer than the bound of 2147483648, so it is the smallest size to be
    // refused.
    EXPECT_EQ(refusal(path), "reading failed: " + path.string() + ": `" + path.string() +
                                 "` holds 2147483649 bytes, more than the 2147483648 a load reads");
}

}  // namespace
