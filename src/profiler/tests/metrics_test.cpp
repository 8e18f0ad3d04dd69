/*
 * Tests the bounded queue on its own, then the process-wide cache, the duration conversion and
 * recording while disabled. The queue tests build their own instances, but the cache tests share
 * one queue that lasts for the whole process, so they depend on what ran before and drain it
 * before counting.
 */
#include <tarquen_profiler/custom_metrics.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarquen_profiler::custom_metrics::enable;
using namespace std::chrono_literals;

TEST(MetricsQueue, KeepsTheNewestUpToCapacity) {
    MetricsQueue queue(10'000);
    // Pushes 0 to 10,000, one more than fits, so only 0 is dropped and the rest run from 1 to
    // 10,000 without a gap.
    for (int i = 0; i < 10'001; ++i) queue.force_push(CustomMetric("m", i));
    std::vector<double> values;
    while (auto metric = queue.pop()) values.push_back(metric->value);
    ASSERT_EQ(values.size(), 10'000u);
    EXPECT_EQ(values.front(), 1.0);
    EXPECT_EQ(values.back(), 10'000.0);
    for (std::size_t i = 1; i < values.size(); ++i) ASSERT_EQ(values[i], values[i - 1] + 1.0);
}

TEST(MetricsQueue, FifoAcrossManyLaps) {
    MetricsQueue queue(3);
    for (int i = 0; i < 10; ++i) queue.force_push(CustomMetric("m", i));
    // Of 0 to 9 the queue of three holds 7, 8 and 9. Popping 7 frees a slot, so pushing 10 drops
    // nothing.
    EXPECT_EQ(queue.pop()->value, 7.0);
    queue.force_push(CustomMetric("m", 10));
    EXPECT_EQ(queue.pop()->value, 8.0);
    EXPECT_EQ(queue.pop()->value, 9.0);
    EXPECT_EQ(queue.pop()->value, 10.0);
    EXPECT_FALSE(queue.pop());
}

TEST(MetricsQueue, CapacityOneKeepsTheNewest) {
    MetricsQueue queue(1);
    EXPECT_FALSE(queue.pop());
    for (int i = 0; i < 3; ++i) queue.force_push(CustomMetric("m", i));
    EXPECT_EQ(queue.pop()->value, 2.0);
    EXPECT_FALSE(queue.pop());
    queue.force_push(CustomMetric("m", 3));
    EXPECT_EQ(queue.pop()->value, 3.0);
    EXPECT_FALSE(queue.pop());
}

TEST(MetricsQueue, ZeroCapacityIsAnError) {
    try {
        MetricsQueue queue(0);
        FAIL() << "no error";
    } catch (const MetricsQueueError& error) {
        EXPECT_STREQ(error.what(), "metrics cache capacity must be at least 1");
    }
}

TEST(MetricsQueue, ConcurrentProducersAndConsumersLoseNothingWhileRoomRemains) {
    constexpr int producers = 4;
    constexpr int per_producer = 20'000;
    // Room for all 4 × 20,000 = 80,000 metrics means no push can find the queue full, so any
    // missing value is a real loss.
    MetricsQueue queue(producers * per_producer);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i) queue.force_push(CustomMetric("m", p * per_producer + i));
            // Raised only after the producer's last push, so once a consumer sees all four,
            // nothing more will be added.
            ++done;
        });
    }
    std::vector<std::vector<double>> seen(2);
    std::vector<std::thread> consumers;
    for (auto& out : seen) {
        consumers.emplace_back([&] {
            while (done.load() < producers) {
                if (auto metric = queue.pop()) out.push_back(metric->value);
            }
            while (auto metric = queue.pop()) out.push_back(metric->value);
        });
    }
    for (auto& t : threads) t.join();
    for (auto& t : consumers) t.join();
    std::set<double> all;
    for (const auto& out : seen) {
        // Each producer's metrics reach a consumer in push order.
        std::vector<double> last(producers, -1.0);
        for (const double v : out) {
            // Values encode their producer: 45,000 / 20,000 gives producer 2. The values of one
            // producer rise, so a smaller or equal one means reordering or a repeat.
            const int p = static_cast<int>(v) / per_producer;
            EXPECT_LT(last[p], v);
            last[p] = v;
            all.insert(v);
        }
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(producers * per_producer));
    // The set removes duplicates, so equal totals prove that no metric was delivered twice.
    EXPECT_EQ(seen[0].size() + seen[1].size(), all.size());
}

TEST(MetricsCache, CapacityIsFixedByTheFirstCreation) {
    // Throws only while no cache exists, so this must run before anything in the process creates
    // one. The same argument is ignored in the last check, when the cache is there.
    EXPECT_THROW(get_or_init_metrics_cache(0), MetricsQueueError);
    MetricsQueue& cache = get_metrics_cache();
    EXPECT_EQ(cache.capacity(), 10'000u);
    EXPECT_EQ(&get_or_init_metrics_cache(1'000'000), &cache);
    EXPECT_EQ(get_or_init_metrics_cache(0).capacity(), 10'000u);
}

TEST(MetricsCache, DrainYieldsOldestFirstAndEmpties) {
    // Discards metrics left in the shared cache by earlier code, which would otherwise change the
    // count.
    drain_metrics_cache();
    get_metrics_cache().force_push(CustomMetric("a", 1.0));
    get_metrics_cache().force_push(CustomMetric("b", 2.0));
    const std::vector<CustomMetric> drained = drain_metrics_cache();
    ASSERT_EQ(drained.size(), 2u);
    EXPECT_EQ(drained[0].path, "a");
    EXPECT_EQ(drained[1].path, "b");
    EXPECT_LE(drained[0].timestamp, drained[1].timestamp);
    EXPECT_TRUE(drain_metrics_cache().empty());
}

TEST(DurationMs, MillisecondsWithMicrosecondResolution) {
    EXPECT_EQ(duration_ms(1500us), 1.5);
    // The extra 999 ns are cut off, not rounded up to 1.501.
    EXPECT_EQ(duration_ms(1'500'999ns), 1.5);
    EXPECT_EQ(duration_ms(999ns), 0.0);
    EXPECT_EQ(duration_ms(0ns), 0.0);
    EXPECT_EQ(duration_ms(2s), 2000.0);
}

TEST(Recording, NothingIsRecordedWhileDisabled) {
    // The switch is fixed at its first read, so this test cannot turn it off itself and skips
    // instead.
    if (tarquen_profiler::runtime_state::enabled()) GTEST_SKIP() << "TARQUEN_PROFILER enables the profiler";
    drain_metrics_cache();
    {
        ScopeCost cost("sim_step");
    }
    record_count("broad_phase_pairs", 12);
    EXPECT_TRUE(drain_metrics_cache().empty());
}

}  // namespace
