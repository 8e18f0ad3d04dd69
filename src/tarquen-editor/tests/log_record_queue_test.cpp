#include <tarquen_editor/log/log_record_queue.hpp>
#include <tarquen_editor/log/queue_sink.hpp>

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tarquen_editor::log {
namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

LogRecord numbered(int number) { return LogRecord::synthetic(Level::info, "t", std::to_string(number)); }

std::vector<std::string> drain(LogRecordQueueStorage& queue) {
    std::vector<std::string> messages;
    while (auto record = queue.pop()) messages.push_back(record->message);
    return messages;
}

TEST(LogRecordQueueTest, ZeroCapacityIsRefused) {
    try {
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
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{200000}}) {
        const LogRecordQueue queue = make_log_record_queue(capacity);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&queue, t] {
                for (int i = 0; i < per_thread; ++i)
                    queue->push(LogRecord::synthetic(Level::info, std::to_string(t), std::to_string(i)));
            });
        }
        for (std::thread& worker : workers) worker.join();
        std::vector<int> last(threads, -1);
        std::size_t count = 0;
        while (auto record = queue->pop()) {
            ++count;
            const int thread = std::stoi(record->target);
            const int index = std::stoi(record->message);
            ASSERT_GT(index, last[thread]) << "capacity " << capacity;
            last[thread] = index;
        }
        EXPECT_EQ(count, std::min<std::size_t>(capacity, threads * per_thread)) << "capacity " << capacity;
        if (capacity >= threads * per_thread) {
            for (int t = 0; t < threads; ++t) EXPECT_EQ(last[t], per_thread - 1);
        }
    }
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
    EXPECT_EQ(copied->level, record.level);
    EXPECT_EQ(copied->target, record.target);
    EXPECT_EQ(copied->name, record.name);
    EXPECT_EQ(copied->message, record.message);
    EXPECT_EQ(copied->fields, record.fields);
    EXPECT_EQ(copied->module_path, record.module_path);
    EXPECT_EQ(copied->file, record.file);
    EXPECT_EQ(copied->line, record.line);
    EXPECT_EQ(copied->timestamp, record.timestamp);
}

}  // namespace
}  // namespace tarquen_editor::log
