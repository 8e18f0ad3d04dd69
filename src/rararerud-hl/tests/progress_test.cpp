/*
 * Sends progress events through a reporter to a caller's sink and checks their order, and that a
 * sink which throws costs a logged warning rather than an exception at the sender.
 */
#include "test_support/log_capture.hpp"

#include <rararerud_hl/compile/progress.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rararerud_hl::compile::progress;

TEST(ProgressReporter, ForwardsEventsInOrder) {
    std::vector<std::pair<std::string, float>> seen;
    const ProgressReporter reporter([&](const ProgressEvent& event) { seen.emplace_back(event.stage, event.progress); });
    reporter.send_progress({"compile", 0.0f});
    reporter.send_progress({"coacd", 0.5f});
    reporter.send_progress({"compile", 1.0f});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, float>>{{"compile", 0.0f}, {"coacd", 0.5f}, {"compile", 1.0f}}));
    // A reporter built without a sink accepts events too.
    ProgressReporter{}.send_progress({"compile", 0.0f});
}

TEST(ProgressReporter, AThrowingSinkDropsTheEventWithAWarning) {
    const rararerud_hl::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    int calls = 0;
    const ProgressReporter reporter([&](const ProgressEvent& event) {
        ++calls;
        // The sink throws once a standard exception and once a plain int, so the reporter can't
        // rely on catching std::exception alone.
        if (event.stage == "coacd") throw std::runtime_error("sink broke");
        if (event.progress > 0.5f) throw 7;
    });
    reporter.send_progress({"coacd", 0.25f});
    reporter.send_progress({"compile", 1.0f});
    reporter.send_progress({"compile", 0.0f});
    // The third event still reaches the sink: earlier throws don't disable it.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(capture.messages(),
              std::vector<std::string>(2, "compile progress sink panicked while reporting progress; ignoring the event"));
}

}  // namespace
