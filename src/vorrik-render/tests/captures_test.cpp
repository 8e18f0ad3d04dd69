/*
 * Checks the client's side of captures, from asking for one to taking its result, mostly without a
 * service. A test plays the service by taking the pending requests and answering, keeping or
 * destroying them, which moves the matching task to "done", leaves it "pending" or makes it
 * "closed". Refused requests skip that path and are done at once. The last two tests cover the
 * command that carries requests out and the error a client sees when no answer comes.
 */
#include "client_fixture.hpp"

#include <vorrik_render/capture/captures.hpp>
#include <vorrik_render/capture/sync_captures.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace vorrik_render::testing {
namespace {

using namespace capture;

// A missing result and a result of another kind get texts of their own, so a failed comparison
// shows which of them happened.
std::string failure_of(const TakeResult& taken) {
    const auto* result = std::get_if<CaptureResult>(&taken);
    if (result == nullptr) return "no result";
    const auto* failure = std::get_if<CaptureFailure>(result);
    return failure == nullptr ? "not a failure" : failure->message;
}

std::string_view state_of(const Captures& captures, const CaptureTask& task) { return status_text(captures.state(task)); }

TEST(Captures, RefusedRequestsAreDoneAtOnceAndStillTakeAnId) {
    Captures captures;
    const CaptureTask first = captures.req_capture(SceneCameraTarget{0, 1});
    const CaptureTask duplicate = captures.req_capture(SceneCameraTarget{0, 1});
    const CaptureTask other_scene = captures.req_capture(SceneCameraTarget{1, 0});
    const CaptureTask system = captures.req_capture(SystemCameraTarget{0});
    const CaptureTask second_system = captures.req_capture(SystemCameraTarget{0});
    const CaptureTask system_one = captures.req_capture(SystemCameraTarget{1});
    // Same index, other kind: not a duplicate.
    const CaptureTask buffer = captures.req_capture(BatchBufferTarget{1});
    const CaptureTask image = captures.req_capture(BatchImageTarget{1});
    EXPECT_EQ(first.id(), 0U);
    // Eight requests were made, so the last has id 7: the three refused ones used up numbers too.
    EXPECT_EQ(image.id(), 7U);
    EXPECT_EQ(state_of(captures, first), "pending");
    EXPECT_EQ(state_of(captures, duplicate), "done");
    EXPECT_EQ(state_of(captures, second_system), "done");
    EXPECT_EQ(state_of(captures, system_one), "done");
    EXPECT_EQ(failure_of(captures.try_take(duplicate)), "Duplicate capture request for the same camera in the same frame");
    EXPECT_EQ(failure_of(captures.try_take(second_system)), "Duplicate capture request for the same camera in the same frame");
    EXPECT_EQ(failure_of(captures.try_take(system_one)), "System camera capture only supports camera_index 0");
    const std::vector<CaptureReq> sent = captures.take_pending();
    // Of the eight, ids 1, 4 and 5 were refused on the client, so 0, 2, 3, 6 and 7 are sent, in
    // the order asked.
    ASSERT_EQ(sent.size(), 5U);
    EXPECT_EQ(sent[0].id, 0U);
    EXPECT_EQ(sent[1].id, 2U);
    EXPECT_EQ(sent[4].target, CaptureTarget(BatchImageTarget{1}));
    EXPECT_TRUE(captures.take_pending().empty());
    // After a sync the same camera may be asked again.
    EXPECT_FALSE(captures.sync(false, 10ms).has_value());
    const CaptureTask again = captures.req_capture(SceneCameraTarget{0, 1});
    EXPECT_EQ(again.id(), 8U);
    EXPECT_EQ(state_of(captures, again), "pending");
}

TEST(Captures, AResultIsTakenOnceAndReadingTheStateNeverConsumesIt) {
    Captures captures;
    const CaptureTask task = captures.req_capture(BatchBufferTarget{2});
    // Taking too early gives NotYet and leaves the task usable, as the later take shows.
    EXPECT_TRUE(std::holds_alternative<NotYet>(captures.try_take(task)));
    std::vector<CaptureReq> sent = captures.take_pending();
    // Answering is called on an rvalue because it uses the request up: one request gives one
    // answer.
    std::move(sent[0]).buffer(2);
    EXPECT_EQ(state_of(captures, task), "done");
    EXPECT_EQ(state_of(captures, task), "done");
    const TakeResult taken = captures.try_take(task);
    ASSERT_TRUE(std::holds_alternative<CaptureResult>(taken));
    EXPECT_EQ(std::get<CapturedBuffer>(std::get<CaptureResult>(taken)).index, 2U);
    EXPECT_TRUE(std::holds_alternative<Closed>(captures.try_take(task)));
    EXPECT_EQ(state_of(captures, task), "closed");
}

TEST(Captures, ARequestDroppedUnansweredByTheServiceIsClosed) {
    Captures captures;
    const CaptureTask task = captures.req_capture(BatchBufferTarget{0});
    // Destroying the request closes its side of the channel, which the client can see without any
    // sync.
    captures.take_pending().clear();
    EXPECT_EQ(state_of(captures, task), "closed");
    EXPECT_TRUE(std::holds_alternative<Closed>(captures.try_take(task)));
}

TEST(Captures, AWaitingSyncFillsEveryPendingTaskAndStopsAtOneAnsweredByNobody) {
    Captures captures;
    const CaptureTask answered = captures.req_capture(SceneCameraTarget{0, 0});
    const CaptureTask abandoned = captures.req_capture(SceneCameraTarget{0, 1});
    const CaptureTask refused = captures.req_capture(SceneCameraTarget{0, 1});
    // Holds only the first two requests, since the third was refused as a duplicate. The pop_back
    // below therefore destroys the abandoned one.
    std::vector<CaptureReq> sent = captures.take_pending();
    std::move(sent[0]).fail("x");
    sent.pop_back();
    // The closed channel ends the wait with an error at once instead of using up the second, and
    // the answer that did arrive is still kept.
    EXPECT_EQ(captures.sync(true, 1s), std::optional<std::string>("receiving on a closed channel"));
    EXPECT_EQ(state_of(captures, answered), "done");
    EXPECT_EQ(state_of(captures, abandoned), "closed");
    EXPECT_EQ(state_of(captures, refused), "done");
    EXPECT_EQ(failure_of(captures.try_take(answered)), "x");
}

TEST(Captures, AThrowingCheckEndsAWaitAndTheTaskStaysPendingForTheNextSync) {
    struct Interrupted {};
    Captures captures;
    const CaptureTask task = captures.req_capture(BatchBufferTarget{0});
    std::vector<CaptureReq> sent = captures.take_pending();
    int checks = 0;
    // The check runs again and again during the wait, and what it throws passes through sync
    // unchanged. The third call throws, so the limit of 60 s is not reached.
    EXPECT_THROW(captures.sync(true, 60s, [&] {
        if (++checks == 3) throw Interrupted{};
    }),
                 Interrupted);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(state_of(captures, task), "pending");
    // The request outlived the broken wait, so its answer still reaches the task at the next sync.
    std::move(sent[0]).buffer(0);
    EXPECT_FALSE(captures.sync(true, 1s, [] {}).has_value());
    EXPECT_EQ(state_of(captures, task), "done");
}

TEST(Captures, ADroppedTaskIsForgottenAtTheNextSyncAndTheLateAnswerWarns) {
    const vorrik_log::testing::LogCapture log("vorrik_render::capture");
    Captures captures;
    std::optional<CaptureTask> task = captures.req_capture(SceneCameraTarget{0, 0});
    const std::uint32_t id = task->id();
    std::vector<CaptureReq> sent = captures.take_pending();
    task.reset();
    // The request is still held unanswered here. If the dropped task were still waited for, this
    // sync would run into its limit and return an error.
    EXPECT_FALSE(captures.sync(true, 1s).has_value());
    // The real task is gone, so another is built with the same id and an unrelated channel, to
    // show that nothing is stored under that id any more.
    const CaptureTask same_id(render_platform::app::channel::unbounded<std::uint32_t>().first, id);
    EXPECT_TRUE(std::holds_alternative<Closed>(captures.try_take(same_id)));
    // Answering after the task was forgotten does not throw; it only logs that the channel is
    // closed.
    std::move(sent[0]).dyn_image(asset::image::DynamicImage{1, 1, asset::image::PixelLayout::Rgba8, {1, 2, 3, 4}});
    // The message is compared only when the log capture could be installed, as otherwise there is
    // nothing to read.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to send capture result: sending on a closed channel"});
    }
}

TEST(Captures, OnlyAFrameWithRequestsCarriesACaptureCommand) {
    framework::state::ClientStateRegistry states;
    ASSERT_FALSE(states.register_state(Captures{}).has_value());
    command::CommandList out;
    // Without requests the flush adds nothing, so an ordinary frame carries no capture command.
    CaptureSyncSystem{}.flush(states, out);
    EXPECT_TRUE(out.empty());
    const CaptureTask a = states.expect_mut<Captures>().req_capture(SceneCameraTarget{0, 0});
    const CaptureTask b = states.expect_mut<Captures>().req_capture(SystemCameraTarget{0});
    CaptureSyncSystem{}.flush(states, out);
    ASSERT_EQ(out.size(), 1U);
    // The command list holds base pointers, so the cast both proves the command's type and gives
    // access to its requests.
    const auto* sync = dynamic_cast<const SyncCaptures*>(out[0].get());
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(sync->requests.size(), 2U);
    EXPECT_EQ(sync->requests[1].id, b.id());
    // The earlier flush took the requests with it, so flushing again must not send them twice.
    CaptureSyncSystem{}.flush(states, out);
    EXPECT_EQ(out.size(), 1U);
}

TEST(CaptureWait, OnAStalledServiceEndsWithTheTimeOutAndTheTaskStaysPending) {
    auto received = std::make_shared<Received>();
    // The service here only records what it receives, and the quick waits keep the time-out short.
    auto app = client::RenderApp::start_with(headless_options(), recording_service(received), quick_waits());
    const CaptureTask task = app.capture_system_camera();
    // Caught by hand because the error's kind, its bare detail and the full text with its prefix
    // are all compared.
    try {
        app.sync_inner({}, true);
        ADD_FAILURE() << "no error";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind(), RenderError::Kind::Capture);
        EXPECT_EQ(error.detail(), "timed out waiting on channel");
        EXPECT_STREQ(error.what(), "Capture error:timed out waiting on channel");
    }
    // A time-out does not give the task up: a later sync can still fetch its answer.
    EXPECT_EQ(state_of(app.states().expect_mut<Captures>(), task), "pending");
}

}  // namespace
}  // namespace vorrik_render::testing
