#include "client_fixture.hpp"

#include <vorrik_render/service/render_delegate.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace vorrik_render::testing {
namespace {

using vorrik_log::testing::LogCapture;
constexpr std::string_view kDesktop = "vorrik_render::platform::desktop";

RenderError::Kind sync_error(client::RenderApp& app) {
    try {
        app.sync_inner({}, false);
    } catch (const RenderError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the sync succeeded";
    return RenderError::Kind::InvalidArgument;
}

TEST(RenderClient, ClosingTwiceStopsTheThreadOnce) {
    const LogCapture log(kDesktop);
    auto app = client::RenderApp::start_with(headless_options(), recording_service(std::make_shared<Received>()), quick_waits());
    EXPECT_FALSE(app.is_finished());
    app.close();
    EXPECT_TRUE(app.is_finished());
    app.close();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Stopping render app...", "Render app stopped."}));
    EXPECT_EQ(sync_error(app), RenderError::Kind::RenderClosed);
}

TEST(RenderClient, AThreadThatEndedByItselfIsClosedQuietlyAndRefusesSyncs) {
    const LogCapture log(kDesktop);
    auto app = client::RenderApp::start_with(headless_options(), busy_service(0ms), quick_waits());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sync_error(app), RenderError::Kind::RenderClosed);
    EXPECT_EQ(sync_error(app), RenderError::Kind::RenderClosed);
    app.close();
    EXPECT_TRUE(log.messages().empty());
}

TEST(RenderClient, AThreadIgnoringStopStaysJoinableForALaterClose) {
    const LogCapture log(kDesktop);
    auto app = client::RenderApp::start_with(headless_options(), busy_service(400ms), quick_waits());
    app.close();
    EXPECT_FALSE(app.is_finished());
    EXPECT_EQ(log.messages().back(), "Failed to stop render app");
    std::this_thread::sleep_for(400ms);
    app.close();
    EXPECT_TRUE(app.is_finished());
}

TEST(RenderClient, DestroyingAClientWhoseThreadStillRunsDetachesIt) {
    const LogCapture log(kDesktop);
    {
        auto app = client::RenderApp::start_with(headless_options(), busy_service(300ms), quick_waits());
    }
    const std::vector<std::string> messages = log.messages();
    EXPECT_EQ(messages.back(), "Render thread still running, detaching it");
    // The detached thread ends by itself; the process goes on.
    std::this_thread::sleep_for(400ms);
}

/// A renderer whose every frame takes `frame`, and that ends one frame
/// after the frame that took the stop request.
client::ServiceMain slow_service(std::chrono::milliseconds frame) {
    return [frame](msg::ServiceChannels channels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        for (;;) {
            std::this_thread::sleep_for(frame);
            auto request = channels.request_rx.try_recv();
            const auto* taken = std::get_if<msg::ClientRequest>(&request);
            if (taken != nullptr && std::holds_alternative<msg::StopRequest>(*taken)) break;
        }
        std::this_thread::sleep_for(frame);
    };
}

TEST(RenderClient, ClosingASlowRendererWaitsForItToEndAndLogsNoError) {
    const LogCapture log(kDesktop);
    // Two frames of 150 ms after the stop, each longer than a short stop
    // wait would give: the thread is waited for as long as it runs.
    platform::ClientWaits waits = quick_waits();
    waits.stop_bound = 60s;
    auto app = client::RenderApp::start_with(headless_options(), slow_service(150ms), waits);
    std::this_thread::sleep_for(400ms);
    app.close();
    EXPECT_TRUE(app.is_finished());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Stopping render app...", "Render app stopped."}));
}

TEST(RenderClient, ARendererHeldInAFrameLongerThanTheStopWaitIsDetachedWithTheError) {
    const LogCapture log(kDesktop);
    {
        auto app = client::RenderApp::start_with(
            headless_options(),
            [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
                // Held in a frame far beyond the stop wait.
                std::this_thread::sleep_for(800ms);
            },
            quick_waits());
        app.close();
        EXPECT_FALSE(app.is_finished());
    }
    const std::vector<std::string> messages = log.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "Failed to stop render app");
    EXPECT_EQ(messages.back(), "Render thread still running, detaching it");
    // The detached thread ends by itself; the process goes on.
    std::this_thread::sleep_for(900ms);
}

TEST(RenderClientDeathTest, AProcessEndingWhileALeftThreadRunsEndsWithItsStatusBeforeTheStaticsGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Made before the thread starts, as the statics a renderer uses
            // are: its destructor must never run under the running thread.
            struct Teardown {
                ~Teardown() { std::_Exit(9); }
            };
            static Teardown teardown;
            {
                auto app = client::RenderApp::start_with(
                    headless_options(),
                    [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
                        for (;;) std::this_thread::sleep_for(10ms);
                    },
                    quick_waits());
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(RenderClient, AFatalErrorOfTheThreadReachesTheCaller) {
    const LogCapture desktop(kDesktop);
    const LogCapture service(service::kLogTarget);
    auto app = client::RenderApp::start_with(
        headless_options(),
        [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
            throw std::runtime_error("renderer broke");
        },
        quick_waits());
    std::this_thread::sleep_for(50ms);
    // A failure is no close: its own error, with what ended the thread.
    try {
        app.sync_inner({}, false);
        ADD_FAILURE() << "the sync succeeded";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind(), RenderError::Kind::Unknown);
        EXPECT_STREQ(error.what(), "Unknown error:the render thread ended by a fatal error: renderer broke");
    }
    EXPECT_EQ(service.messages(), std::vector<std::string>{"Render thread panicked"});
    EXPECT_EQ(desktop.messages(), std::vector<std::string>{"Render thread ended by a fatal error: renderer broke"});
}

TEST(RenderClient, ErrorTexts) {
    EXPECT_STREQ(RenderError::render_closed().what(), "Render app is closed");
    EXPECT_STREQ(RenderError::invalid_argument().what(), "Invalid argument");
    EXPECT_STREQ(RenderError::invalid_file().what(), "Invalid file");
    EXPECT_STREQ(RenderError::unknown("timed out waiting on channel").what(), "Unknown error:timed out waiting on channel");
    EXPECT_STREQ(RenderError::capture("receiving on an empty channel").what(), "Capture error:receiving on an empty channel");
    EXPECT_STREQ(RenderError::thread_failed("std::bad_alloc").what(),
                 "Unknown error:the render thread ended by a fatal error: std::bad_alloc");
}

}  // namespace
}  // namespace vorrik_render::testing
