#include "client_fixture.hpp"

#include <vorrik_render/capture/sync_captures.hpp>
#include <vorrik_render/load_model.hpp>
#include <vorrik_render/platform/progress_bound.hpp>

#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/asset.hpp>

#include <vorrik_utils/progress_beat.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorrik_render::testing {
namespace {

/// Answers a load with an empty reply and each capture of a frame with a failure text.
void answer(msg::ClientRequest& request) {
    if (auto* load = std::get_if<std::unique_ptr<load_model::RenderLoadModelCmd>>(&request)) {
        (void)(*load)->reply.send(load_model::LoadModelResponse{});
        return;
    }
    auto* frame = std::get_if<std::unique_ptr<command::SyncFrame>>(&request);
    if (frame == nullptr) return;
    for (auto& sent : (*frame)->commands) {
        if (auto* captures = dynamic_cast<capture::SyncCaptures*>(sent.get())) {
            for (capture::CaptureReq& capture : captures->requests) std::move(capture).fail("drawn");
        }
    }
}

/// Sleeps `time`, beating every `beat_every` when one is given.
void work_for(std::chrono::milliseconds time, std::optional<std::chrono::milliseconds> beat_every) {
    if (!beat_every) {
        std::this_thread::sleep_for(time);
        return;
    }
    for (auto left = time; left > 0ms; left -= *beat_every) {
        std::this_thread::sleep_for(std::min(left, *beat_every));
        vorrik_utils::beat();
    }
}

/// A renderer thread that begins a frame every `frame`, beating within it
/// every `beat_every` when one is given, but reads no request and sends
/// nothing for `work`, as a loaded machine's service may; then it sends one
/// exported buffer and reads one request a frame until a stop, answering
/// each, or with `answers` off keeping each unanswered.
client::ServiceMain working_service(std::chrono::milliseconds frame_time, std::chrono::milliseconds work, bool answers = true,
                                    std::optional<std::chrono::milliseconds> beat_every = std::nullopt) {
    return [frame_time, work, answers, beat_every](msg::ServiceChannels channels, const options::AppOptions&,
                                                   const std::shared_ptr<platform::ThreadOutcome>& outcome) {
        const auto until = std::chrono::steady_clock::now() + work;
        bool exported = false;
        std::vector<msg::ClientRequest> kept;
        for (int frame = 0; frame < 3000; ++frame) {
            outcome->mark_frame();
            work_for(frame_time, beat_every);
            if (std::chrono::steady_clock::now() < until) continue;
            if (!exported && answers) exported = !channels.init_tx.send(msg::InitMessage{{gpu_ext::extension::ExportBuffer{}}}).has_value();
            auto got = channels.request_rx.try_recv();
            auto* request = std::get_if<msg::ClientRequest>(&got);
            if (request == nullptr) continue;
            if (std::holds_alternative<msg::StopRequest>(*request)) return;
            if (answers) {
                answer(*request);
            } else {
                kept.push_back(std::move(*request));
            }
        }
    };
}

load_model::RenderLaunchSettings one_scene() {
    load_model::RenderLaunchSettings settings{.model = rararerud_core::model::Model::make_default()};
    settings.model.add_module(rararerud_hl::asset::MeshModelSet{});
    return settings;
}

/// Each wait on the renderer's work, from the request on.
const std::vector<std::pair<const char*, std::function<void(client::RenderApp&)>>>& waits() {
    static const std::vector<std::pair<const char*, std::function<void(client::RenderApp&)>>> all{
        // Two frames fill the request channel; the third waits for room.
        {"room", [](client::RenderApp& app) {
             for (int i = 0; i < 3; ++i) app.sync_inner({}, false);
         }},
        {"launch", [](client::RenderApp& app) { app.launch(one_scene()); }},
        {"export", [](client::RenderApp& app) { app.load_export_buffers(); }},
        {"capture", [](client::RenderApp& app) {
             const capture::CaptureTask task = app.capture_system_camera();
             app.sync_inner({}, true);
             EXPECT_EQ(app.states().expect_mut<capture::Captures>().state(task), capture::TaskStatus::Done);
         }},
    };
    return all;
}

options::AppOptions exporting() {
    options::AppOptions options = headless_options();
    options.export_buffers = true;
    return options;
}

/// Waits of 400 ms, a quarter of the work of a renderer that answers only
/// after `kWork`, in frames of `kSlowFrame`: fewer than `kAnswerFrames`.
platform::ClientWaits short_waits() {
    platform::ClientWaits waits = quick_waits();
    waits.channel = 400ms;
    waits.launch = 400ms;
    return waits;
}

constexpr std::chrono::milliseconds kWork{1600};
constexpr std::chrono::milliseconds kSlowFrame{100};

TEST(ProgressWaits, ARendererWhoseFramesGoOnIsWaitedForPastTheBound) {
    for (const auto& [name, wait] : waits()) {
        auto app = client::RenderApp::start_with(exporting(), working_service(kSlowFrame, kWork), short_waits());
        EXPECT_EQ(error_of([&] { wait(app); }), "no error") << name;
    }
}

// Frames twice the bound long, as the first frames that build every
// pipeline are on a loaded machine: waited for while the work within them
// beats, and a wait's end without.
TEST(ProgressWaits, AFrameLongerThanTheBoundIsWaitedForWhileItsWorkBeats) {
    constexpr std::chrono::milliseconds kLongFrame{800};
    for (const auto& [name, wait] : waits()) {
        auto app = client::RenderApp::start_with(exporting(), working_service(kLongFrame, 0ms, true, 50ms), short_waits());
        EXPECT_EQ(error_of([&] { wait(app); }), "no error") << name;
    }
    auto app = client::RenderApp::start_with(exporting(), working_service(kLongFrame, 0ms), short_waits());
    EXPECT_EQ(error_of([&] { waits().front().second(app); }), "Unknown error:timed out waiting on channel");
}

TEST(ProgressWaits, AnAnswerThatNeverComesWhileTheFramesGoOnStillEndsTheWait) {
    const std::vector<std::pair<std::size_t, std::string>> texts{
        {1, "Unknown error:Failed to load model, error: timed out waiting on channel"},
        {2, "Unknown error:Could not get export buffer."},
        {3, "Capture error:timed out waiting on channel"}};
    for (const auto& [wait, text] : texts) {
        auto app = client::RenderApp::start_with(exporting(), working_service(20ms, 0ms, false), short_waits());
        EXPECT_EQ(error_of([&] { waits()[wait].second(app); }), text) << waits()[wait].first;
    }
}

TEST(ProgressWaits, ARendererThatFailsEndsEveryWaitAtOnceWithItsError) {
    platform::ClientWaits patient = quick_waits();
    patient.channel = 60s;
    patient.launch = 60s;
    for (const auto& [name, wait] : waits()) {
        auto app = client::RenderApp::start_with(
            exporting(),
            [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>& outcome) {
                // A few frames that read no request, then a frame that runs out of memory.
                for (int frame = 0; frame < 10; ++frame) {
                    outcome->mark_frame();
                    std::this_thread::sleep_for(20ms);
                }
                throw std::bad_alloc();
            },
            patient);
        const std::string said = error_of([&] { wait(app); });
        const std::string expected = std::string(name) == "export"
                                         ? "Unknown error:Could not get export buffer: the render thread ended by a fatal error: std::bad_alloc"
                                         : "Unknown error:the render thread ended by a fatal error: std::bad_alloc";
        EXPECT_EQ(said, expected) << name;
        // Reported once: the close that follows is quiet.
        EXPECT_NO_THROW(app.close()) << name;
    }
}

TEST(ProgressWaits, AFailureNoRequestReportedIsThrownByTheClose) {
    auto app = client::RenderApp::start_with(
        headless_options(),
        [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) { throw std::bad_alloc(); },
        quick_waits());
    while (!app.is_finished()) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(error_of([&] { app.close(); }), "Unknown error:the render thread ended by a fatal error: std::bad_alloc");
    EXPECT_EQ(error_of([&] { app.close(); }), "no error");
}

}  // namespace
}  // namespace vorrik_render::testing
