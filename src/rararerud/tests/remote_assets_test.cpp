/*
 * Drives a batch file requester against a fake host that serves files after a set number of polls.
 * Requests join a pending set, each poll asks the host for what is still pending, and the outcome
 * is handed out only once that set is empty. The host counts its calls, which lets the test check
 * how often each file was asked for.
 */
#include <rararerud/loader/remote_assets.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rararerud::loader {
namespace {

/// Handles are the paths' texts; a file arrives after `rounds[path]` polls.
struct Host final : RemoteAssetServer<std::string>, AssetOwner<std::string, std::string> {
    std::map<std::string, int> rounds;
    std::map<std::string, int> loads;
    std::map<std::string, int> takes;
    std::string load(const std::filesystem::path& path) override {
        ++loads[path.string()];
        return path.string();
    }
    TakeResult<std::string> take(const std::string& handle) override {
        ++takes[handle];
        // The count is compared before it drops: with 2 rounds, two takes answer not yet and the
        // third delivers.
        if (rounds[handle]-- > 0) return NotYet{};
        if (handle.starts_with("bad")) return "unreadable " + handle;
        return common_compiler::Bytes(handle.begin(), handle.end());
    }
};

TEST(BatchBinaryRequester, PollsEachPendingFileOnceAndSettlesWhenNothingIsPending) {
    Host host;
    host.rounds = {{"a.obj", 0}, {"b.png", 2}, {"bad.stl", 1}};
    BatchBinaryRequester<std::string, std::string> batch;
    // The second request for a.obj joins the first, so four requests leave three pending.
    for (const char* path : {"a.obj", "b.png", "bad.stl", "a.obj"}) batch.request(host, path);
    EXPECT_EQ(batch.pending().size(), 3u);
    EXPECT_FALSE(batch.poll(host));
    EXPECT_EQ(batch.pending().size(), 2u);
    EXPECT_FALSE(batch.poll(host));
    EXPECT_EQ(batch.pending().size(), 1u);
    const auto outcome = batch.poll(host);
    ASSERT_TRUE(outcome);
    // Each count is the file's rounds plus one: a settled file is not asked for again while b.png
    // holds up the batch.
    EXPECT_EQ(host.takes, (std::map<std::string, int>{{"a.obj", 1}, {"b.png", 3}, {"bad.stl", 2}}));
    EXPECT_EQ(outcome->loaded.size(), 2u);
    EXPECT_EQ(outcome->loaded.at("b.png"), (common_compiler::Bytes{'b', '.', 'p', 'n', 'g'}));
    EXPECT_EQ(outcome->failed, (std::map<std::filesystem::path, std::string>{{"bad.stl", "unreadable bad.stl"}}));
    // Handed out: nothing is left behind for a later poll.
    const auto empty = batch.poll(host);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->loaded.empty() && empty->failed.empty());
}

}  // namespace
}  // namespace rararerud::loader
