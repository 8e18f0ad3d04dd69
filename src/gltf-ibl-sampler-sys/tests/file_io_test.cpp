/*
 * Checks the file helpers on real files in a scratch directory: plain reading and writing, the
 * atomic cache write and the replacement of output files. The two replacing writers share one
 * promise, that a failed write leaves the previous file whole and no temporary file of their own
 * behind. They differ in permissions: the cache file is private to its owner, while outputs follow
 * the process umask.
 */
#include "gltf_ibl_sampler_sys/file_io.hpp"

#include "test_support/scratch_directory.hpp"
#include "test_support/ibl_fixtures.hpp"
#include "support/short_disk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace IBLLib;
using vorrik_utils::testing::ScratchDirectory;

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before the caller looks at it.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const fs::path& path) {
    const auto bytes = ibl_testing::readBytes(path);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Mirrors the name writeFileAtomic builds, for example cache.bin.tmp.4242 in process 4242. If the
// two drift apart, the planted-link test blocks the wrong name and the checks for leftovers pass
// without proving anything.
std::string temporaryName(const fs::path& path) { return path.string() + ".tmp." + std::to_string(::getpid()); }

TEST(FileIo, ReadFileTakesWholeFilesAndRefusesEmptyOrMissingOnes) {
    ScratchDirectory dir;
    writeText(dir / "cache.bin", "pipeline");
    writeText(dir / "empty.bin", "");
    std::vector<char> data;
    EXPECT_TRUE(readFile((dir / "cache.bin").c_str(), data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "pipeline");
    // An empty file gives the same false as a missing one, so callers cannot tell them apart by
    // the result.
    EXPECT_FALSE(readFile((dir / "empty.bin").c_str(), data));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(readFile((dir / "missing.bin").c_str(), data));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file " + (dir / "missing.bin").string() + "\n");
}

TEST(FileIo, WriteFileTruncatesAndNeedsBytes) {
    ScratchDirectory dir;
    const fs::path path = dir / "out.bin";
    // Longer than the new content, so a write that did not truncate would leave a visible tail.
    writeText(path, "a much longer previous content");
    EXPECT_TRUE(writeFile(path.c_str(), "new", 3));
    EXPECT_EQ(readText(path), "new");
    EXPECT_FALSE(writeFile(path.c_str(), "", 0));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeFile((dir / "no" / "dir.bin").c_str(), "x", 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to open file " + (dir / "no" / "dir.bin").string() + "\n");
}

TEST(FileIo, WriteFileAtomicReplacesThroughTheProcessTemporaryName) {
    ScratchDirectory dir;
    const fs::path path = dir / "cache.bin";
    writeText(path, "old");
    ASSERT_TRUE(writeFileAtomic(path.c_str(), "fresh", 5));
    EXPECT_EQ(readText(path), "fresh");
    EXPECT_FALSE(fs::exists(temporaryName(path)));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the cache is written private to its owner";

    // A null path and a zero length are both refused, with neither the target nor a temporary file
    // created or changed.
    EXPECT_FALSE(writeFileAtomic(nullptr, "x", 1));
    EXPECT_FALSE(writeFileAtomic(path.c_str(), "", 0));
    EXPECT_EQ(readText(path), "fresh") << "a failed write keeps the previous file";
    EXPECT_FALSE(fs::exists(temporaryName(path)));
    EXPECT_FALSE(writeFileAtomic((dir / "zero.bin").c_str(), "", 0));
    EXPECT_FALSE(fs::exists(dir / "zero.bin"));
    EXPECT_FALSE(fs::exists(temporaryName(dir / "zero.bin")));
}

TEST(FileIo, WriteFileAtomicRefusesAnythingPlantedAtItsTemporaryName) {
    ScratchDirectory dir;
    const fs::path path = dir / "cache.bin";
    const fs::path victim = dir / "victim.txt";
    writeText(path, "old");
    writeText(victim, "precious");
    // Opening this name in the ordinary way would follow the link and overwrite the victim, so the
    // writer has to refuse a name that already exists.
    fs::create_symlink(victim, temporaryName(path));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeFileAtomic(path.c_str(), "attack", 6));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(victim), "precious") << "the write must not follow the planted link";
    EXPECT_TRUE(fs::is_symlink(temporaryName(path))) << "the planted link is left as it was";
    EXPECT_EQ(readText(path), "old");

    // The same refusal must hold for a regular file: it is neither overwritten nor deleted,
    // although it sits at the writer's own temporary name.
    fs::remove(temporaryName(path));
    writeText(temporaryName(path), "someone else's file");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeFileAtomic(path.c_str(), "attack", 6));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(temporaryName(path)), "someone else's file");
    EXPECT_EQ(readText(path), "old");
}

TEST(FileIo, ReplaceFileKeepsThePreviousFileWhenTheWriteFails) {
    ScratchDirectory dir;
    const fs::path path = dir / "specular.ktx2";
    const std::string good(4096, 'g');
    const std::string fresh(4096, 'f');
    const auto bytes = [](const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); };
    ASSERT_TRUE(replaceFile(path.c_str(), bytes(good)));
    {
        // The limit of 1000 is below the 4096 bytes to be written, so the write fails partway. The
        // inner scope ends the shortage before the retry below.
        const ibl_testing::ShortDisk disk(1000);
        EXPECT_FALSE(replaceFile(path.c_str(), bytes(fresh)));
    }
    EXPECT_EQ(readText(path), good) << "the previous good file survives a failed write whole";
    // Counting the directory's entries finds a leftover whatever its name is; the one entry
    // allowed is the target itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    ASSERT_TRUE(replaceFile(path.c_str(), bytes(fresh)));
    EXPECT_EQ(readText(path), fresh);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The umask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << "outputs are created as ordinary files";
}

}  // namespace
