/*
 * Runs the simulation log against real files and checks the line format, the life of a file
 * generation and the reports of failures. An application acquires a lease with its own record
 * queue; log calls then go to simulation.log through a writer, while errors of the log itself come
 * back as rows in that queue. The tests therefore reset the lease first and read the file and the
 * queue afterwards. Test hooks replace the opening of the file or run before a record, to force
 * slowness, a full disk or an exception.
 */
#include <tarquen_editor/log/log_record_queue.hpp>
#include <tarquen_editor/log/simulation_log.hpp>

#include <test_support/scratch_directory.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarquen_editor::log {
namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

// Each test runs in a scratch working directory of its own, with a fresh
// process (the start-up error flags are process-wide).
class SimulationLog : public ::testing::Test {
protected:
    // The log file is created in the working directory, so the change of directory has to come
    // before a lease is acquired. Only the Installed outcome carries a controller; with another
    // one the assertion fails and GoogleTest skips the test body.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_.path());
        const auto outcome = vorrik_log::runtime::initialize(Level::info);
        const auto* installed = std::get_if<vorrik_log::runtime::Installed>(&outcome);
        ASSERT_NE(installed, nullptr);
        controller_ = installed->controller;
    }
    void TearDown() override {
        // Hooks outlive the test body unless cleared, and one of them refers to a local variable
        // of its test.
        set_simulation_log_test_hooks({});
        // The scratch directory is a member and is destroyed after this method, so the process has
        // to leave it here.
        std::filesystem::current_path(previous_);
    }

    // Reads the bytes as they are, without newline translation. A missing file gives an empty
    // string.
    std::string file_text() const {
        std::ifstream in(scratch_ / "simulation.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Empties the queue while reading it, so a second call returns just the rows that arrived in
    // between.
    static std::vector<std::string> rows(LogRecordQueueStorage& queue) {
        std::vector<std::string> messages;
        while (auto record = queue.pop()) messages.push_back(record->message);
        return messages;
    }

    vorrik_utils::testing::ScratchDirectory scratch_;
    std::filesystem::path previous_;
    vorrik_log::runtime::LogController* controller_ = nullptr;
};

// Standard error also carries the console's lines.
int occurrences(const std::string& text, const std::string& part) {
    // Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
    // because the search moves on by its length.
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

LogRecord stamped(Level level, std::chrono::nanoseconds since_epoch, std::string target, std::string message,
                  std::string fields) {
    // The synthetic record brings its own time and fields; both are replaced so that the expected
    // line is fixed.
    LogRecord record = LogRecord::synthetic(level, target, message);
    record.fields = std::move(fields);
    record.timestamp = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
    return record;
}

TEST(SimulationLogLine, IsWrittenByteForByte) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    struct Case {
        LogRecord record;
        std::string line;
    };
    // The time is seconds with three decimals, cut and not rounded: 1'999'999'999 ns gives 1.999.
    // Times before the epoch become 0.000. The level is padded on the left to five characters.
    // Fields follow the message after a space, so an empty message leaves two spaces before them,
    // and without fields no space is left at the end. A newline inside a message is written as it
    // is.
    const Case cases[] = {
        {stamped(Level::info, milliseconds(12042), "a::b", "loaded", ""), "12.042  INFO a::b: loaded\n"},
        {stamped(Level::warn, milliseconds(5), "t", "m", "n = 1 k = \"v\""), "0.005  WARN t: m n = 1 k = \"v\"\n"},
        {stamped(Level::error, nanoseconds(1'999'999'999), "t", "two\nlines", ""), "1.999 ERROR t: two\nlines\n"},
        {stamped(Level::debug, milliseconds(1700000000123), "t", "", "x = 2"), "1700000000.123 DEBUG t:  x = 2\n"},
        {stamped(Level::trace, milliseconds(-1500), "t", "old", ""), "0.000 TRACE t: old\n"},
        {stamped(Level::info, nanoseconds(-1), "t", "just before", ""), "0.000  INFO t: just before\n"},
    };
    for (const Case& test : cases) EXPECT_EQ(simulation_log_line(test.record), test.line);
}

TEST_F(SimulationLog, ApplicationsShareOneFileAndALaterOneAppends) {
    const LogRecordQueue first_queue = make_log_record_queue(16);
    const LogRecordQueue second_queue = make_log_record_queue(16);
    auto first = SimulationLogLease::acquire(*controller_, first_queue);
    auto second = SimulationLogLease::acquire(*controller_, second_queue);
    ASSERT_TRUE(first && second);
    const std::uint64_t generation = first->generation_id();
    // Same generation means that the second lease joined the open file instead of opening it
    // again.
    EXPECT_EQ(first->generation_id(), second->generation_id());
    vorrik_log::info("shared", "one");
    // The second lease still holds the file open, so "two" has to arrive. After the second reset
    // nobody holds it, and "while closed" must be missing from the file.
    first.reset();
    vorrik_log::info("shared", "two");
    second.reset();
    vorrik_log::info("shared", "while closed");
    const std::string closed = file_text();

    const LogRecordQueue third_queue = make_log_record_queue(16);
    auto third = SimulationLogLease::acquire(*controller_, third_queue);
    ASSERT_TRUE(third);
    // A lease taken after the last one was released starts a new generation, numbered one higher.
    EXPECT_EQ(third->generation_id(), generation + 1);
    vorrik_log::info("shared", "three");
    third.reset();

    const std::regex line(R"(\d+\.\d{3}  INFO shared: (\S.*)\n)");
    std::vector<std::string> messages;
    const std::string text = file_text();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        messages.push_back((*it)[1]);
    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two", "three"}));
    // The earlier text is still the beginning of the file, so the new generation appended and did
    // not truncate.
    EXPECT_TRUE(text.starts_with(closed));
    EXPECT_TRUE(rows(*first_queue).empty());
}

// A link planted where the file goes is an open failure: nothing is written
// through it. Every failed start gives its row; standard error gets it once.
TEST_F(SimulationLog, PlantedLinkIsAnOpenFailureAtEveryStart) {
    std::ofstream(scratch_ / "elsewhere.txt") << "kept\n";
    std::filesystem::create_symlink(scratch_ / "elsewhere.txt", scratch_ / "simulation.log");
    // Error 40 is ELOOP on Linux, which open reports for a link in the last path component when
    // told not to follow links; the link need not form a loop.
    const std::string expected = "failed to open simulation.log: Too many levels of symbolic links (os error 40)";
    ::testing::internal::CaptureStderr();
    for (int start = 0; start < 3; ++start) {
        // A new queue for each start, so the row found in it can only come from this attempt.
        const LogRecordQueue queue = make_log_record_queue(4);
        EXPECT_FALSE(SimulationLogLease::acquire(*controller_, queue).has_value());
        const auto record = queue->pop();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->level, Level::error);
        EXPECT_EQ(record->target, "tarquen_editor::log");
        EXPECT_EQ(record->name, "vorrik.synthetic");
        EXPECT_EQ(record->message, expected);
        EXPECT_FALSE(queue->pop().has_value());
        // Logged after a failed start; the check of the link's target at the end would reveal it
        // if it were written there.
        vorrik_log::info("link", "not written");
    }
    EXPECT_EQ(occurrences(::testing::internal::GetCapturedStderr(), expected + "\n"), 1);
    std::ifstream in(scratch_ / "elsewhere.txt");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "kept\n");
}

TEST_F(SimulationLog, NewFileIsCreatedWithMode0644) {
    // With the mask cleared, the file shows the mode exactly as requested. Under the common mask
    // 022 a request for 0666 would also end as 0644 and the test could not tell. The old mask is
    // restored before the assertions, which may leave the test early.
    const mode_t previous_mask = ::umask(0);
    const LogRecordQueue queue = make_log_record_queue(4);
    auto lease = SimulationLogLease::acquire(*controller_, queue);
    ::umask(previous_mask);
    ASSERT_TRUE(lease);
    const auto permissions = std::filesystem::status(scratch_ / "simulation.log").permissions();
    EXPECT_EQ(permissions, std::filesystem::perms(0644));
}

// 16 threads flood a writer slowed on purpose: the overflow is reported once,
// and every line that reached the file is whole and in its thread's order.
TEST_F(SimulationLog, FloodAgainstASlowWriterDropsNewestAndTearsNothing) {
    // An empty open_file keeps the normal way of opening; just the pause of 20 microseconds per
    // record is added, so that 16 producers outrun the writer.
    set_simulation_log_test_hooks({.open_file = {},
                                   .before_record = [] { std::this_thread::sleep_for(std::chrono::microseconds(20)); }});
    const LogRecordQueue queue = make_log_record_queue(64);
    auto lease = SimulationLogLease::acquire(*controller_, queue);
    ASSERT_TRUE(lease);
    constexpr int threads = 16;
    // 100000 / 16 = 6250 records per thread, with no remainder.
    constexpr int per_thread = 100000 / threads;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i) vorrik_log::info("flood", "thread {} record {} {}", t, i, std::string(40, 'x'));
        });
    }
    // All producers finish before the lease is released, so no record is sent to a log that is
    // already closed.
    for (std::thread& worker : workers) worker.join();
    lease.reset();

    const std::vector<std::string> reported = rows(*queue);
    EXPECT_EQ(reported, std::vector<std::string>{"simulation.log writer queue is full; dropped newest log records"});
    const std::string text = file_text();
    std::istringstream lines(text);
    const std::regex form(R"(\d+\.\d{3}  INFO flood: thread (\d+) record (\d+) x{40})");
    // Starts at -1 so that record 0 passes the comparison below.
    std::vector<int> last(threads, -1);
    std::size_t written = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // The whole line has to match, so two records mixed into one line, or a record cut short,
        // fail here.
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        const int thread = std::stoi(match[1]);
        const int index = std::stoi(match[2]);
        // Strictly rising, not consecutive: gaps are the dropped records, while a repeated or late
        // one fails.
        ASSERT_GT(index, last[thread]);
        last[thread] = index;
        ++written;
    }
    // getline also accepts a last line without its newline, so the end of the file is checked
    // separately.
    EXPECT_TRUE(text.ends_with('\n'));
    EXPECT_GE(written, 1024u);
    // Fewer lines than the 100000 sent proves that records were dropped, so the report above was
    // tested under a real overflow.
    EXPECT_LT(written, std::size_t{threads * per_thread});
}

// A full disk: the first failed write is reported once, nothing more is
// written and the final flush adds no second row.
TEST_F(SimulationLog, WriteFailureIsReportedOnceAndStopsWriting) {
    int attempts = 0;
    // /dev/full can be opened, but writing to it fails with "No space left on device". The lease
    // is thus acquired and the error appears later, at a write.
    set_simulation_log_test_hooks({.open_file = [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); },
                                   .before_record = [&attempts] { ++attempts; }});
    const LogRecordQueue queue = make_log_record_queue(16);
    ::testing::internal::CaptureStderr();
    auto lease = SimulationLogLease::acquire(*controller_, queue);
    ASSERT_TRUE(lease);
    // More than the 64 KiB buffer, in steps the writer keeps up with.
    for (int i = 0; i < 2000; ++i) {
        // With a ten-digit second count a line has 128 bytes, so 64 KiB are full after 512 records
        // and a write fails long before the final flush.
        vorrik_log::info("full", "{}", std::string(100, 'y'));
        // Pauses at records 0, 500, 1000 and 1500 let the writer catch up; otherwise a row about a
        // full queue could join the expected one.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lease.reset();
    const std::string expected = "failed to write simulation.log: No space left on device (os error 28)";
    EXPECT_EQ(rows(*queue), std::vector<std::string>{expected});
    EXPECT_EQ(occurrences(::testing::internal::GetCapturedStderr(), expected + "\n"), 1);
    // The hook ran for fewer records than were sent, so the writer stopped handling them after the
    // failure.
    EXPECT_LT(attempts, 2000);
}

// A writer thread that dies of an exception ends its generation with the
// "panicked" row; the coordinator opens the next generation normally.
TEST_F(SimulationLog, ThrowingWriterEndsTheGenerationAsPanicked) {
    // The hook throws at the first record that the writer handles; the others of the ten must not
    // add further rows.
    set_simulation_log_test_hooks({.open_file = {}, .before_record = [] { throw std::runtime_error("sink broke"); }});
    const LogRecordQueue queue = make_log_record_queue(16);
    auto lease = SimulationLogLease::acquire(*controller_, queue);
    ASSERT_TRUE(lease);
    const std::uint64_t generation = lease->generation_id();
    for (int i = 0; i < 10; ++i) vorrik_log::info("panic", "record {}", i);
    lease.reset();
    // This also drains the queue, so the check after the next generation sees new rows only.
    EXPECT_EQ(rows(*queue), std::vector<std::string>{"simulation.log writer thread panicked"});

    // Has to come before the next lease, or its writer would throw as well.
    set_simulation_log_test_hooks({});
    auto next = SimulationLogLease::acquire(*controller_, queue);
    ASSERT_TRUE(next);
    // The failed generation counts like any other: its number is not used again.
    EXPECT_EQ(next->generation_id(), generation + 1);
    vorrik_log::info("panic", "after");
    next.reset();
    EXPECT_TRUE(rows(*queue).empty());
    // The search leaves out the time stamp, which differs from run to run.
    EXPECT_NE(file_text().find("INFO panic: after\n"), std::string::npos);
}

}  // namespace
}  // namespace tarquen_editor::log
