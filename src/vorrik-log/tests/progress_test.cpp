/*
 * Checks when ProgressLog writes a line and what the line says, on a clock that the tests move by
 * hand. LogCapture collects the lines for one target. Short jobs stay silent; longer ones get
 * lines at least a second apart plus one for the last item, and a ProgressScope can date the quiet
 * period from an earlier start.
 */
#include <vorrik_log/progress.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorrik_log {
namespace {

using namespace std::chrono_literals;

// Moves only when told to.
ProgressLog::Clock::time_point fake_instant;
// The instant is shared by the tests and never set back, which does no harm because only
// differences between instants matter.
ProgressLog::Clock::time_point fake_now() { return fake_instant; }

// Ten items; `cost[i]` is how long item i takes.
std::vector<std::string> run(const std::vector<std::chrono::milliseconds>& cost) {
    const testing::LogCapture log("rararerud::bake");
    EXPECT_TRUE(log.installed());
    ProgressLog progress("rararerud::bake", "decomposing mesh files", cost.size(), &fake_now);
    for (std::size_t i = 0; i < cost.size(); ++i) {
        // Time moves before the item is reported, so the cost of item i is already part of the
        // elapsed time in its line.
        fake_instant += cost[i];
        progress.advance(i == 0 ? "arm.obj" : "");
    }
    return log.messages();
}

TEST(ProgressLog, ShortWorkIsSilentAndLongWorkSaysWhatHowFarAndHowLong) {
    // Even the last item writes nothing here, since the whole job never leaves the quiet period.
    EXPECT_TRUE(run(std::vector<std::chrono::milliseconds>(10, 150ms)).empty()) << "1.5 s in all";

    // Elapsed times are 2.5, 2.6, 2.7, 3.6 and 3.9 s. The second and third come too soon after the
    // first line, the fourth is 1.1 s after it, and the fifth is written because it is the last.
    const auto lines = run({2500ms, 100ms, 100ms, 900ms, 300ms});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "decomposing mesh files: 1 of 5 (arm.obj), 2.5 s");
    EXPECT_EQ(lines[1], "decomposing mesh files: 4 of 5, 3.6 s") << "at most one line a second";
    EXPECT_EQ(lines[2], "decomposing mesh files: 5 of 5, 3.9 s") << "the last item always";
}

TEST(ProgressLog, InsideAScopeTheQuietTimeCountsFromTheWholeJobsStart) {
    const testing::LogCapture log("rararerud::bake");
    ProgressLog::Clock::time_point job_start = fake_instant;
    fake_instant += 1500ms;  // an earlier stage
    {
        const ProgressScope scope(job_start);
        // The quiet period counts from job_start, but the printed time counts from this stage: the
        // first item falls 2.1 s into the job and reads 0.6 s.
        ProgressLog stage("rararerud::bake", "cooking collision meshes", 2, &fake_now);
        fake_instant += 600ms;
        stage.advance("a");
        fake_instant += 100ms;
        stage.advance("b");
    }
    ProgressLog alone("rararerud::bake", "decoding mesh files", 1, &fake_now);
    fake_instant += 600ms;
    // The scope has ended, so 0.6 s counts from this stage alone and stays silent, although more
    // than 2 s have passed since job_start.
    alone.advance("c");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"cooking collision meshes: 1 of 2 (a), 0.6 s",
                                                        "cooking collision meshes: 2 of 2 (b), 0.7 s"}))
        << "2.1 s into the job; out of the scope a stage counts alone";
}

TEST(ProgressLog, ALogFilterAboveInfoSilencesIt) {
    ASSERT_EQ(setenv("RARARERUD_LOG", "error", 1), 0);
    // Under the default filter two steps of 3 s would be long enough to be reported.
    EXPECT_TRUE(run({3s, 3s}).empty());
}

}  // namespace
}  // namespace vorrik_log
