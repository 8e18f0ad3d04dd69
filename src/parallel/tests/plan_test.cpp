/*
 * Tests the planning rules with made-up CPU lists, so the results do not depend on the machine,
 * and then the error texts. Small helpers build lists, feed them to `init_plan` as the query, and
 * expand a plan into one CPU per worker for comparison. Only the last test reads the real mask,
 * and it checks general properties instead of exact values.
 */
#include <vorrik_utils/thread_pool/error.hpp>
#include <vorrik_utils/thread_pool/plan.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using vorrik_utils::thread_pool::ThreadPoolInitError;
using vorrik_utils::thread_pool::ThreadPoolOptions;
using namespace vorrik_utils::thread_pool::native;

// Consecutive ids from `first`: (4, 3) gives 4, 5, 6, and a count of 0 gives an empty list.
CpuList range_cpus(std::uint64_t first, std::uint64_t count) {
    CpuList cpus;
    for (std::uint64_t i = 0; i < count; ++i) cpus.push_back(first + i);
    return cpus;
}

// Lists the CPU of each worker in slot order, which makes the wrap-round visible. The plan must
// have a pin list, as it is dereferenced unchecked.
CpuList pins_of(const PoolPlan& plan) {
    CpuList pins;
    for (std::size_t i = 0; i < plan.num_threads; ++i) pins.push_back(pinned_cpu(*plan.pin_list, i));
    return pins;
}

// The query gives the same answer on each call, so both lookups in `init_plan` agree. The default
// of 16 matches no CPU count used with it here, so a result of 16 shows that the fallback was
// taken.
PoolPlan plan_on(const ThreadPoolOptions& options, std::optional<CpuList> available, std::size_t parallelism = 16) {
    return init_plan(options, [&] { return available; }, parallelism);
}

TEST(Plan, DefaultPinsOneWorkerPerAllowedCpu) {
    // A usable list wins over the parallelism of 16: four CPUs, four workers.
    const PoolPlan plan = default_plan(CpuList{4, 5, 6, 7}, 16);
    EXPECT_EQ(plan.num_threads, 4u);
    EXPECT_EQ(pins_of(plan), (CpuList{4, 5, 6, 7}));
}

// A failed query and an empty list lead to the same fallback, and a parallelism of 0 is raised to
// 1 so that a plan has at least one worker.
TEST(Plan, DefaultWithoutCpuListUsesParallelismUnpinned) {
    EXPECT_EQ(default_plan(std::nullopt, 6), (PoolPlan{6, std::nullopt}));
    EXPECT_EQ(default_plan(CpuList{}, 6), (PoolPlan{6, std::nullopt}));
    EXPECT_EQ(default_plan(std::nullopt, 0), (PoolPlan{1, std::nullopt}));
}

TEST(Plan, InitTable) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> num_threads;
        std::optional<CpuList> core_ids;
        std::optional<CpuList> available;
        std::size_t threads;
        std::optional<CpuList> pins;  // one entry per worker
    };
    // In "core list, default count" eight allowed CPUs give eight workers, who alternate between 2
    // and 3. In "duplicates kept" two allowed CPUs give two workers, who take the first two
    // entries of {1, 1, 0}, so both land on CPU 1 and CPU 0 goes unused. The last row gets its 16
    // from the default of `plan_on`.
    const std::vector<Case> cases = {
        {"no options", std::nullopt, std::nullopt, CpuList{4, 5, 6, 7}, 4, CpuList{4, 5, 6, 7}},
        {"zero threads", 0, std::nullopt, CpuList{4, 5, 6, 7}, 4, CpuList{4, 5, 6, 7}},
        {"count only", 4, std::nullopt, CpuList{4, 5, 6, 7}, 4, std::nullopt},
        {"core list, default count", std::nullopt, CpuList{2, 3}, range_cpus(0, 8), 8,
         CpuList{2, 3, 2, 3, 2, 3, 2, 3}},
        {"count and one core", 3, CpuList{5}, range_cpus(0, 8), 3, CpuList{5, 5, 5}},
        {"count and two cores", 4, CpuList{0, 1}, range_cpus(0, 8), 4, CpuList{0, 1, 0, 1}},
        {"duplicates kept", std::nullopt, CpuList{1, 1, 0}, range_cpus(0, 2), 2, CpuList{1, 1}},
        {"query failed, no options", std::nullopt, std::nullopt, std::nullopt, 16, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PoolPlan plan = plan_on({c.num_threads, c.core_ids}, c.available);
        EXPECT_EQ(plan.num_threads, c.threads);
        // Must stop the test on a mismatch, because `pins_of` below needs a list to be there.
        ASSERT_EQ(plan.pin_list.has_value(), c.pins.has_value());
        if (c.pins) {
            EXPECT_EQ(pins_of(plan), *c.pins);
        }
    }
}

// Order and repeats carry meaning, since worker i takes entry i modulo the size. Sorting {3, 1, 3}
// would move worker 0 from CPU 3 to CPU 1.
TEST(Plan, CoreListIsKeptUnchanged) {
    const PoolPlan plan = plan_on({std::nullopt, CpuList{3, 1, 3}}, range_cpus(0, 4));
    EXPECT_EQ(plan.pin_list, (CpuList{3, 1, 3}));
}

ThreadPoolInitError init_error(const ThreadPoolOptions& options, std::optional<CpuList> available) {
    try {
        plan_on(options, available);
    } catch (const ThreadPoolInitError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    // `init_plan` does not throw this kind, so the caller's check on the kind fails as well.
    return ThreadPoolInitError::already_initialized();
}

TEST(Plan, InitErrors) {
    // An explicit count does not excuse an empty core list.
    const ThreadPoolInitError empty = init_error({4, CpuList{}}, range_cpus(0, 8));
    EXPECT_EQ(empty.kind(), ThreadPoolInitError::Kind::EmptyCoreIds);

    // Ids are checked in list order and the first one missing is reported: 1 passes, 9999 throws,
    // and 8888 is not reached.
    const ThreadPoolInitError unknown = init_error({std::nullopt, CpuList{1, 9999, 8888}}, range_cpus(0, 8));
    EXPECT_EQ(unknown.kind(), ThreadPoolInitError::Kind::UnknownCoreId);
    EXPECT_EQ(unknown.core_id(), 9999u);
    EXPECT_STREQ(unknown.what(), "CPU core id 9999 is not available");

    // A failed query is an error once cores are named; without a core list it only leads to the
    // unpinned fallback.
    const ThreadPoolInitError none = init_error({std::nullopt, CpuList{0}}, std::nullopt);
    EXPECT_EQ(none.kind(), ThreadPoolInitError::Kind::NoAvailableCoreIds);
}

TEST(Plan, CoreIdsAreCheckedAgainstASecondQuery) {
    int calls = 0;
    // Succeeds once and then fails. If `init_plan` reused its first answer, id 1 would be accepted
    // and `FAIL()` would be reached.
    const auto query = [&]() -> std::optional<CpuList> {
        ++calls;
        if (calls == 1) return range_cpus(0, 8);
        return std::nullopt;
    };
    try {
        init_plan({std::nullopt, CpuList{1}}, query, 8);
        FAIL() << "no error";
    } catch (const ThreadPoolInitError& error) {
        EXPECT_EQ(error.kind(), ThreadPoolInitError::Kind::NoAvailableCoreIds);
    }
    EXPECT_EQ(calls, 2);
}

// Pins down both texts of each kind; only the unknown id and the build failure carry a value in
// their debug form.
TEST(ThreadPoolInitErrorText, MessagesAndDebugForms) {
    const vorrik_utils::thread_pool::native::BuildPoolError build("no threads");
    struct Case {
        ThreadPoolInitError error;
        const char* message;
        const char* debug;
    };
    const std::vector<Case> cases = {
        {ThreadPoolInitError::unsupported_platform(), "CPU affinity is not supported on this target",
         "UnsupportedPlatform"},
        {ThreadPoolInitError::empty_core_ids(), "CPU affinity core list is empty", "EmptyCoreIds"},
        {ThreadPoolInitError::no_available_core_ids(), "no CPU cores are available for affinity binding",
         "NoAvailableCoreIds"},
        {ThreadPoolInitError::unknown_core_id(12), "CPU core id 12 is not available", "UnknownCoreId(12)"},
        {ThreadPoolInitError::already_initialized(), "the shared worker pool is already initialized",
         "AlreadyInitialized"},
        {ThreadPoolInitError::build_pool(build), "failed to initialize the shared worker pool: no threads",
         "BuildPool(\"no threads\")"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.error.what(), c.message);
        EXPECT_EQ(c.error.debug(), c.debug);
    }
    // Binding the temporary to a const reference keeps it alive to the end of the test, and
    // reading through the base type shows that the message is stored there.
    const vorrik_utils::Error& base = ThreadPoolInitError::empty_core_ids();
    EXPECT_STREQ(base.what(), "CPU affinity core list is empty");
}

TEST(AvailableCpus, ReportsTheCallingThreadsMaskAscending) {
    const std::optional<CpuList> cpus = available_cpus();
    ASSERT_TRUE(cpus);
    ASSERT_FALSE(cpus->empty());
    // Follows from the upward scan over the mask's bits.
    EXPECT_TRUE(std::is_sorted(cpus->begin(), cpus->end()));
    EXPECT_GE(available_parallelism(), 1u);
}

}  // namespace
