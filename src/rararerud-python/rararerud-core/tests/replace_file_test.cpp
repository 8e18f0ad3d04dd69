/*
 * Checks that a file is replaced as a whole or not at all. The fixture sets up a folder holding
 * one old file; each test passes a callback that writes through a `FileSink`, then looks at the
 * returned text, the target's contents and the folder listing. An empty result means success,
 * other text says what failed, and an exception from the callback reaches the caller.
 */
#include "rararerud_py/render/replace_file.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using rararerud_py::render::FileSink;
using rararerud_py::render::replace_file;

namespace {

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("replace_file_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = (dir_ / "image.png").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the test body runs.
        std::ofstream(target_) << "previous";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string contents() const {
        std::ifstream in(target_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lists the whole folder, so a leftover temporary file beside the target shows up as an extra
    // name. Iteration order is unspecified; comparing with a list works because a single name is
    // expected.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
        return out;
    }

    fs::path dir_;
    std::string target_;
};

void put(FileSink& sink, const std::string& text) {
    sink.write({reinterpret_cast<const std::byte*>(text.data()), text.size()});
}

TEST_F(ReplaceFile, AnEncoderFailureMidwayKeepsThePreviousFileAndLeavesNoPartialOne) {
    const std::string big(20000, 'x');
    EXPECT_EQ(replace_file(target_, [&](FileSink& sink) {
                  put(sink, big);  // past the buffer: bytes reached the new file
                  return false;
              }),
              "encoding failed");
    EXPECT_EQ(contents(), "previous");
    EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
    // A throwing callback must clean up just as one returning false does, and its exception must
    // arrive with its type intact.
    EXPECT_THROW(replace_file(target_,
                              [&](FileSink& sink) -> bool {
                                  put(sink, big);
                                  throw std::runtime_error("encoder");
                              }),
                 std::runtime_error);
    EXPECT_EQ(contents(), "previous");
    EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
}

TEST_F(ReplaceFile, SuccessReplacesTheWholeFile) {
    const std::string big(20000, 'y');
    EXPECT_EQ(replace_file(target_, [&](FileSink& sink) {
                  put(sink, big);
                  put(sink, "!");
                  return true;
              }),
              "");
    // The single "!" follows 20000 bytes, so this also shows that a short tail written last
    // reaches the file and that writes keep their order.
    EXPECT_EQ(contents(), big + "!");
    EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
}

TEST_F(ReplaceFile, AMissingFolderIsNamed) {
    // The callback reports success, so the text can only come from the file system: the parent
    // folder does not exist and is not created.
    EXPECT_EQ(replace_file((dir_ / "no" / "x.png").string(), [](FileSink&) { return true; }),
              "No such file or directory");
}

}  // namespace
