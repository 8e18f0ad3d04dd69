/*
 * Tests the bounded record queue and the sink that feeds it. A full queue makes room by dropping
 * its oldest record, and popping yields the survivors oldest first. The queue is checked on one
 * thread and then with sixteen producers; the sink is checked for exact copies, also into a full
 * queue, and for not growing the heap once its buffers are warm. The queue tests send running
 * numbers as text, so the popped messages tell what was kept and in which order.
 */
#include <tarquen_editor/log/log_record_queue.hpp>
#include <tarquen_editor/log/queue_sink.hpp>

#include <test_support/heap_counter.hpp>
#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tarquen_editor::log {
namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

LogRecord numbered(int number) { return LogRecord::synthetic(Level::info, "t", std::to_string(number)); }

// Pops until the queue reports empty, so it consumes what it lists.
std::vector<std::string> drain(LogRecordQueueStorage& queue) {
    std::vector<std::string> messages;
    while (auto record = queue.pop()) messages.push_back(record->message);
    return messages;
}

TEST(LogRecordQueueTest, ZeroCapacityIsRefused) {
    try {
        // The refusal comes from the factory itself, so a caller never gets hold of a queue that
        // can store nothing.
        make_log_record_queue(0);
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "capacity must be non-zero");
    }
}

TEST(LogRecordQueueTest, FullQueueDropsTheOldest) {
    struct Case {
        std::size_t capacity;
        int pushed;
        std::vector<std::string> kept;
    };
    // With capacity 3 and 7 pushes, numbers 0 to 3 are displaced and 4, 5 and 6 remain; with 2
    // pushes nothing is lost.
    const Case cases[] = {
        {1, 1, {"0"}},
        {1, 3, {"2"}},
        {3, 2, {"0", "1"}},
        {3, 3, {"0", "1", "2"}},
        {3, 7, {"4", "5", "6"}},
    };
    for (const Case& test : cases) {
        const LogRecordQueue queue = make_log_record_queue(test.capacity);
        for (int i = 0; i < test.pushed; ++i) queue->push(numbered(i));
        EXPECT_EQ(drain(*queue), test.kept) << test.capacity << " " << test.pushed;
        EXPECT_FALSE(queue->pop().has_value());
        // The queue is usable again after being emptied.
        queue->push(numbered(99));
        EXPECT_EQ(drain(*queue), std::vector<std::string>{"99"});
    }
}

// Many producers at once against a small queue: what survives is at most the
// capacity, nothing is duplicated or torn, each producer's order is kept,
// and every producer's newest record survives a quiet end.
TEST(LogRecordQueueTest, ConcurrentProducersKeepEachThreadsOrder) {
    constexpr int threads = 16;
    constexpr int per_thread = 5000;
    // The capacities range from 1, where nearly every push displaces a record, to 200000, which
    // exceeds the 80000 records pushed and so must lose none.
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{200000}}) {
        const LogRecordQueue queue = make_log_record_queue(capacity);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // `t` is captured by value because the loop changes it while the workers run; the
            // queue can be captured by reference because the joins come before it goes out of
            // scope.
            workers.emplace_back([&queue, t] {
                for (int i = 0; i < per_thread; ++i)
                    queue->push(LogRecord::synthetic(Level::info, std::to_string(t), std::to_string(i)));
            });
        }
        for (std::thread& worker : workers) worker.join();
        // Starting at -1 lets index 0 pass the strict comparison below.
        std::vector<int> last(threads, -1);
        std::size_t count = 0;
        while (auto record = queue->pop()) {
            ++count;
            const int thread = std::stoi(record->target);
            const int index = std::stoi(record->message);
            // Strictly greater catches both a reordered and a duplicated record of one producer.
            // Gaps are allowed, since displaced records leave them.
            ASSERT_GT(index, last[thread]) << "capacity " << capacity;
            last[thread] = index;
        }
        EXPECT_EQ(count, std::min<std::size_t>(capacity, threads * per_thread)) << "capacity " << capacity;
        // In a smaller queue, later records of other threads may have displaced a producer's last
        // one, so this is checked only where nothing was dropped.
        if (capacity >= threads * per_thread) {
            for (int t = 0; t < threads; ++t) EXPECT_EQ(last[t], per_thread - 1);
        }
    }
}

void expect_same(const LogRecord& copied, const LogRecord& record) {
    EXPECT_EQ(copied.level, record.level);
    EXPECT_EQ(copied.target, record.target);
    EXPECT_EQ(copied.name, record.name);
    EXPECT_EQ(copied.message, record.message);
    EXPECT_EQ(copied.fields, record.fields);
    EXPECT_EQ(copied.module_path, record.module_path);
    EXPECT_EQ(copied.file, record.file);
    EXPECT_EQ(copied.line, record.line);
    EXPECT_EQ(copied.timestamp, record.timestamp);
}

// Puts `text` into every string field, so its length drives the length of them all, while `line`
// varies the line number and the timestamp.
LogRecord full_record(const std::string& text, int line) {
    return LogRecord{
        .level = Level::warn,
        .target = "rararerud::step::" + text,
        .name = "event of " + text,
        .message = "loaded the model of " + text,
        .fields = "count = 3 name = " + text,
        .module_path = "rararerud::step::" + text,
        .file = "src/rararerud/step/" + text + ".cpp",
        .line = static_cast<std::uint32_t>(line),
        .timestamp = std::chrono::system_clock::time_point(std::chrono::milliseconds(12042 + line)),
    };
}

TEST(QueueSinkTest, CopiesEveryFieldOfTheRecord) {
    const LogRecordQueue queue = make_log_record_queue(4);
    QueueSink sink(queue);
    const LogRecord record{
        .level = Level::warn,
        .target = "a::b",
        .name = "event",
        .message = "loaded",
        .fields = "count = 3",
        .module_path = "a::b::c",
        .file = "c.cpp",
        .line = 17,
        .timestamp = std::chrono::system_clock::time_point(std::chrono::milliseconds(12042)),
    };
    sink.on_record(record);
    const auto copied = queue->pop();
    ASSERT_TRUE(copied.has_value());
    expect_same(*copied, record);
}

// The copies are made in the buffers of displaced records: a short record
// after a long one, or one without the optional fields after one with
// them, must carry nothing over.
TEST(QueueSinkTest, CopiesIntoAFullQueueStayExact) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        const LogRecordQueue queue = make_log_record_queue(capacity);
        QueueSink sink(queue);
        std::vector<LogRecord> sent;
        for (int i = 0; i < 12; ++i) {
            // The text lengths go up and down: i * 7 % 30 gives 0, 14, 21 and 5 for i = 0, 2, 3
            // and 5, so a reused buffer has to take shorter text as well as longer.
            LogRecord record = full_record(std::string(static_cast<std::size_t>(i * 7 % 30), 'x'), i);
            if (i % 3 == 1) record = LogRecord::synthetic(Level::error, "", "");
            if (i % 3 == 2) record.file.reset();
            sent.push_back(record);
            sink.on_record(record);
        }
        // Only the last `capacity` records survive; with capacity 3 these are numbers 9, 10 and 11
        // of the 12 sent.
        for (std::size_t i = sent.size() - capacity; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            const auto copied = queue->pop();
            ASSERT_TRUE(copied.has_value());
            expect_same(*copied, sent[i]);
        }
        EXPECT_FALSE(queue->pop().has_value());
    }
}

TEST(QueueSinkTest, CopyingIntoAFullQueueAllocatesNothingOnceWarm) {
    const LogRecordQueue queue = make_log_record_queue(8);
    QueueSink sink(queue);
    std::vector<LogRecord> records;
    // The texts are 20, 25, 30 and 35 characters long, so the last record is the longest and is
    // the one to warm the buffers with.
    for (int i = 0; i < 4; ++i) records.push_back(full_record(std::string(static_cast<std::size_t>(20 + 5 * i), 'a' + i), i));
    // Every buffer in the ring and the scratch grows to the longest text.
    for (int round = 0; round < 20; ++round) sink.on_record(records.back());
    // The peak restarts from what is held now. A further allocation, even one freed soon after,
    // would lift it above `held`.
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    for (int i = 0; i < 1000; ++i) sink.on_record(records[static_cast<std::size_t>(i) % records.size()]);
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
    // After 1000 records the oldest of the eight left is number 992, and 992 % 4 is 0, so the
    // shortest text must come back exactly from a buffer grown for the longest.
    expect_same(*queue->pop(), records[(1000 - 8) % records.size()]);
}

}  // namespace
}  // namespace tarquen_editor::log
