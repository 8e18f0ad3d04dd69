/*
 * Checks which commands sync_inner puts into a frame, and in what order. A service from the
 * fixture records incoming frames in a shared Received, kinds turns a frame into short strings,
 * and the tests compare those lists with the expected ones. Frames arrive asynchronously, so a
 * test first waits for a number of frames and then reads them under the mutex. The last test uses
 * a busy service instead, to see a sync time out.
 */
#include "client_fixture.hpp"

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorrik_render::testing {
namespace {

/// A command with a client-side effect: counts itself on the client.
struct Mark final : command::SyncCommand, command::ClientCommand {
    explicit Mark(int n) : n(n) {}
    void apply(render_platform::app::World&) override {}
    void apply_to_client(framework::state::ClientStateRegistry& states) const override {
        // CtrlIdState's counter serves as a visible trace: two queued marks leave next at 2,
        // before any sync.
        ++states.expect_mut<gui::CtrlIdState>().next;
    }
    int n;
};

/// What each command of a frame is, in order.
std::vector<std::string> kinds(const command::SyncFrame& frame) {
    std::vector<std::string> out;
    for (const auto& cmd : frame.commands) {
        // An unset fps reads as 0, so it looks the same here as an explicit 0.
        if (const auto* options = dynamic_cast<const command::TrackedSyncCmd<options::AppOptions>*>(cmd.get())) {
            out.push_back("options fps " + std::to_string(options->data.fps.value_or(0)));
        } else if (const auto* mark = dynamic_cast<const Mark*>(cmd.get())) {
            out.push_back("mark " + std::to_string(mark->n));
        } else if (const auto* lidar = dynamic_cast<const transform::UpdateLidarPoints*>(cmd.get())) {
            // Whatever the update holds other than LidarClear is reported as clouds.
            out.push_back(std::holds_alternative<transform::LidarClear>(lidar->update) ? "lidar clear" : "lidar clouds");
        } else if (const auto* poses = dynamic_cast<const transform::UpdateLinkPoses*>(cmd.get())) {
            out.push_back("poses " + std::to_string(poses->poses.size()));
        } else if (const auto* shapes = dynamic_cast<const gizmos::GizmosCommands*>(cmd.get())) {
            out.push_back("gizmos " + std::to_string(shapes->shapes.size()));
        } else if (const auto* assets = dynamic_cast<const asset::AssetCommands*>(cmd.get())) {
            out.push_back("assets " + std::to_string(assets->commands.size()));
        } else {
            // An unlisted command still takes a place in the list, so an unexpected one makes the
            // comparison fail instead of going unnoticed.
            out.push_back("other");
        }
    }
    return out;
}

/// Lidar points shown: a sync without data then leaves them alone.
options::AppOptions lidar_shown() {
    options::AppOptions options = headless_options();
    options.lidar_point_vis = true;
    return options;
}

struct SyncTest : ::testing::Test {
    // Must stay declared before app: members are initialised in this order, and app's initialiser
    // passes received to the service.
    std::shared_ptr<Received> received = std::make_shared<Received>();
    client::RenderApp app = client::RenderApp::start_with(lidar_shown(), recording_service(received), quick_waits());

    std::vector<std::string> frame(std::size_t index) {
        // The index counts from zero but wait_for takes a number of frames, so frame(1) waits for
        // 2. A timeout is recorded without stopping here; at() then throws if the frame is absent.
        EXPECT_TRUE(received->wait_for(index + 1));
        const std::lock_guard lock(received->mutex);
        return kinds(*received->frames.at(index));
    }
};

TEST_F(SyncTest, AnEmptySyncSendsOnlyTheEmptyGizmoList) {
    app.sync_inner({}, false);
    app.sync_inner({}, false);
    EXPECT_EQ(frame(0), std::vector<std::string>{"gizmos 0"});
    EXPECT_EQ(frame(1), std::vector<std::string>{"gizmos 0"});
}

// Starts its own app because the fixture's options show the points, which would suppress the
// clear.
TEST(SyncLidar, WithoutShownPointsEverySyncClearsThem) {
    auto received = std::make_shared<Received>();
    auto app = client::RenderApp::start_with(headless_options(), recording_service(received), quick_waits());
    app.sync_inner({}, false);
    app.sync_inner({}, false);
    // Fatal on failure, since the unchecked frames[0] and frames[1] below need both frames to be
    // there.
    ASSERT_TRUE(received->wait_for(2));
    const std::lock_guard lock(received->mutex);
    EXPECT_EQ(kinds(*received->frames[0]), (std::vector<std::string>{"gizmos 0", "lidar clear"}));
    EXPECT_EQ(kinds(*received->frames[1]), (std::vector<std::string>{"gizmos 0", "lidar clear"}));
}

TEST_F(SyncTest, RawPosesGoBeforeQueuedCommandsAndWarnOncePerProcess) {
    // Installed before the first sync so that a warning from any of the three is captured.
    const vorrik_log::testing::LogCapture log("vorrik_render::transform");
    app.queue_cmd(Mark(1));
    app.sync_inner(client::RenderApp::RawPoses{{transform::Pose{}}}, false);
    // A second app with its own Received shows that the warning is not counted per app.
    auto other = client::RenderApp::start_with(lidar_shown(), recording_service(std::make_shared<Received>()), quick_waits());
    other.sync_inner(client::RenderApp::RawPoses{{transform::Pose{}}}, false);
    app.sync_inner(client::RenderApp::RawPoses{{transform::Pose{}}}, false);
    // Raw poses clear the lidar points even while they are shown.
    EXPECT_EQ(frame(0), (std::vector<std::string>{"gizmos 0", "poses 1", "lidar clear", "mark 1"}));
    // Once per process: counted in a process that runs this test alone, since
    // a test before it in this one may have warned already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for this test, so the child repeats the
    // three raw-pose syncs above and must find one warning. The count is ignored if the capture
    // was not installed.
    EXPECT_EXIT(
        {
            const std::vector<std::string> said = log.messages();
            const auto warned = std::count(said.begin(), said.end(), "Unable to sync camera poses while transforms are updated via raw poses.");
            std::_Exit(!log.installed() || warned == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SyncTest, OptionsGoOnceWithTheLastValues) {
    auto& options = app.states().expect_mut<command::Tracked<options::AppOptions>>();
    // Two changes before one sync collapse into a single options command carrying 60; the 30 is
    // never sent.
    options.get_mut().fps = 30;
    options.get_mut().fps = 60;
    app.sync_inner({}, false);
    app.sync_inner({}, false);
    // A mutable access counts as a change even without a new value.
    (void)options.get_mut();
    app.sync_inner({}, false);
    EXPECT_EQ(frame(0), (std::vector<std::string>{"options fps 60", "gizmos 0"}));
    EXPECT_EQ(frame(1), std::vector<std::string>{"gizmos 0"});
    EXPECT_EQ(frame(2), (std::vector<std::string>{"options fps 60", "gizmos 0"}));
}

// The calls go asset, mark, options, mark, while the frame goes options, gizmos, marks, assets.
// Within their group the marks keep their queueing order.
TEST_F(SyncTest, CommandsAreGroupedBySystemWhateverTheOrderOfTheCalls) {
    auto& images = app.states().expect_mut<asset::ImageAssetSet>();
    const auto handle = images.add(asset::image::Image{});
    app.queue_cmd(Mark(1));
    app.states().expect_mut<command::Tracked<options::AppOptions>>().get_mut().fps = 5;
    app.queue_cmd(Mark(2));
    // Checked before the sync: client effects happen when a command is queued, not when it is
    // sent.
    EXPECT_EQ(app.states().expect_mut<gui::CtrlIdState>().next, 2U);
    app.sync_inner({}, false);
    EXPECT_EQ(frame(0), (std::vector<std::string>{"options fps 5", "gizmos 0", "mark 1", "mark 2", "assets 1"}));
    // Sending drains the queue, so the marks would not go out again with a later sync.
    EXPECT_TRUE(app.states().expect_mut<command::CommandQueue>().commands.empty());
}

TEST(SyncStall, TheThirdSyncOnAStalledServiceTimesOut) {
    auto app = client::RenderApp::start_with(headless_options(), busy_service(1s), quick_waits());
    // These two syncs stand outside the try, so an exception from either fails the test: the stall
    // may surface in the third at the earliest.
    app.sync_inner({}, false);
    app.sync_inner({}, false);
    try {
        app.sync_inner({}, false);
        ADD_FAILURE() << "the third sync did not wait";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind(), RenderError::Kind::Unknown);
        // Compares the whole text, including the missing space after the first colon.
        EXPECT_STREQ(error.what(), "Unknown error:timed out waiting on channel");
    }
}

}  // namespace
}  // namespace vorrik_render::testing
