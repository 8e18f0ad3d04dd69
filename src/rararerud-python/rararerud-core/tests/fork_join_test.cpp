/*
 * Worlds here are plain ints, so a test can tell from values alone which world ran, where and with
 * which row. Most tests send a `WorldView` selection through `run_with_budget`, which takes an
 * explicit leaf budget, or `parallel_for`, which takes none, and then inspect what the kernel
 * recorded or wrote. Broken preconditions are checked by the text of the panic, and kernel
 * failures by the `BatchFailure` that gathers them. The last test covers the borrow guards, whose
 * state must return to zero after each conflict.
 */
#include "rararerud_py/binding/object_borrow.hpp"
#include "rararerud_py/parallel/fork_join.hpp"
#include "rararerud_py/parallel/world_view.hpp"
#include "test_support/panic.hpp"

#include <oneapi/tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rararerud_py::parallel {
namespace {

using Worlds = std::vector<int>;

// World i holds the value i, so a kernel that sees only the world still knows its index.
Worlds numbered(std::size_t count) {
    Worlds worlds(count);
    std::iota(worlds.begin(), worlds.end(), 0);
    return worlds;
}

/// Records every leaf as (first position, size).
struct LeafRecorder {
    // Leaves may run on several threads at once and `leaf` is const, so the list needs a lock and
    // both members are mutable.
    mutable std::mutex mutex;
    mutable std::vector<std::pair<std::size_t, std::size_t>> leaves;

    int leaf(std::size_t first, std::size_t count) const {
        const std::lock_guard lock(mutex);
        leaves.emplace_back(first, count);
        return 0;
    }
    void operator()(int&, int&) const {}
};

// The expected sizes fit a split that halves the budget, rounding down on the left, and shares
// worlds in proportion. For 10 worlds on 3, the left gets budget 1 and 10*1/3 = 3 worlds; the
// other 7 split on budget 2 into 3 and 4. For 2 on 3 the left share is 2*1/3 = 0, an empty leaf.
// No worlds at all still give one empty leaf.
TEST(ForkJoin, LeavesFollowTheSplitRule) {
    const struct {
        std::size_t worlds, budget;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {100, 8, {12, 13, 12, 13, 12, 13, 12, 13}},
        {2, 3, {0, 1, 1}},
        {10, 16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {10, 3, {3, 3, 4}},
        {7, 1, {7}},
        {0, 8, {0}},
    };
    for (const auto& c : cases) {
        Worlds worlds = numbered(c.worlds);
        LeafRecorder recorder;
        run_with_budget(recorder, c.budget, WorldView<int>::run(worlds, 0, worlds.size()));
        // Leaves arrive in any order. Sorting pairs puts an empty leaf before the one sharing its
        // start, (0,0) before (0,1), so the running position below still matches.
        std::ranges::sort(recorder.leaves);
        std::vector<std::size_t> sizes;
        std::size_t next = 0;
        for (const auto& [first, count] : recorder.leaves) {
            EXPECT_EQ(first, next) << "leaves are contiguous runs in selection order";
            next += count;
            sizes.push_back(count);
        }
        EXPECT_EQ(sizes, c.sizes) << c.worlds << " worlds on " << c.budget;
    }
}

/// Records the pool slot each leaf starts on, and holds every leaf until all
/// of them started, so that no worker is free to take another's leaf.
struct SlotRecorder {
    // The number of leaves the test expects, which is also how many must start before any may
    // finish.
    std::size_t leaves;
    mutable std::mutex mutex;
    mutable std::vector<std::pair<std::size_t, int>> first_and_slot;
    mutable std::atomic<std::size_t> started{0};

    int leaf(std::size_t first, std::size_t) const {
        {
            // The inner block drops the lock before the wait. Held longer, it would keep the other
            // leaves from recording and counting themselves, and the wait would run to its
            // deadline.
            const std::lock_guard lock(mutex);
            first_and_slot.emplace_back(first, tbb::this_task_arena::current_thread_index());
        }
        ++started;
        // The deadline turns a missing leaf into a failed assertion instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (started.load() < leaves && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return 0;
    }
    void operator()(int&, int&) const {}
};

// The k-th leaf in selection order starts at slot k of the split budget and
// runs on the pool's worker of that slot, on every call. The pool's loop
// cuts at most 128 shares, so the budget stays within them.
TEST(ForkJoin, EachLeafRunsOnTheWorkerOfItsFirstSlot) {
    const std::size_t threads =
        std::min<std::size_t>(vorrik_utils::thread_pool::native::thread_pool().num_threads(), 128);
    // With at least three worlds for each thread, the budget yields exactly `threads` leaves and
    // none is empty: 4 threads give 13 worlds, cut into 3, 3, 3 and 4.
    Worlds worlds = numbered(3 * threads + 1);
    for (int call = 0; call < 3; ++call) {
        SlotRecorder recorder{threads};
        run_with_budget(recorder, threads, WorldView<int>::run(worlds, 0, worlds.size()));
        // Ordering by first position makes entry k the k-th leaf in selection order, whichever
        // leaf recorded first.
        std::ranges::sort(recorder.first_and_slot);
        ASSERT_EQ(recorder.first_and_slot.size(), threads);
        for (std::size_t k = 0; k < threads; ++k) EXPECT_EQ(recorder.first_and_slot[k].second, static_cast<int>(k)) << k;
    }
}

// Rows follow the position in the list, not the world's index: world 5 is listed first, so its 50
// and 51 land in row 0. The budgets cover one leaf, a split, and more budget than worlds.
TEST(ForkJoin, ListSelectionPairsRowsWithWorldsInSelectionOrder) {
    Worlds worlds = {0, 10, 20, 30, 40, 50};
    const std::vector<std::uint64_t> indices = {5, 1, 3};
    for (const std::size_t budget : {1, 2, 8}) {
        // The -1 fill would show any row that no world wrote.
        std::vector<int> out(6, -1);
        const auto rows = chunked_slice_mut(std::span<int>(out), 2);
        run_with_budget(
            [](int& world, std::span<int> row) {
                row[0] = world;
                row[1] = world + 1;
            },
            budget, WorldView<int>::list(worlds, indices), rows);
        EXPECT_EQ(out, (std::vector<int>{50, 51, 10, 11, 30, 31})) << budget;
    }
}

// A failure must not stop the other worlds, in its own leaf or elsewhere.
TEST(ForkJoin, FailingWorldsAreNamedAndTheFirstInSelectionOrderIsRaised) {
    const struct {
        std::set<int> failing;
        std::size_t budget;
    } cases[] = {
        {{3, 40, 41, 97}, 8},  // several leaves, two failures in one leaf
        {{97, 60}, 8},         // only the right half fails
        {{99, 0}, 16},
        {{5, 6}, 1},           // one leaf: the rest of it still runs
    };
    for (const auto& c : cases) {
        Worlds worlds = numbered(100);
        // Adding 1000 marks a world that ran to its end exactly once; a failing world panics
        // before the addition and keeps its old value.
        const auto kernel = [&](int& world) {
            if (c.failing.contains(world)) vorrik_utils::panic("world {} broke", world);
            world += 1000;
        };
        try {
            run_with_budget(kernel, c.budget, WorldView<int>::run(worlds, 0, worlds.size()));
            ADD_FAILURE() << "no failure raised";
        } catch (const BatchFailure& failure) {
            // The set is sorted and the selection runs upward from 0, so its first element is the
            // first failure in selection order: {97, 60} must report world 60.
            EXPECT_EQ(std::string(failure.what()), "world " + std::to_string(*c.failing.begin()) + " broke");
            EXPECT_EQ(failure.worlds(), (std::vector<std::uint64_t>(c.failing.begin(), c.failing.end())));
            EXPECT_THROW(std::rethrow_exception(failure.first()), vorrik_utils::Panic);
        }
        for (int w = 0; w < 100; ++w) EXPECT_EQ(worlds[w], c.failing.contains(w) ? w : w + 1000) << w;
    }
}

// World 7 is odd and passes. The failures are reported as 6, 2, 0, which are world indices in list
// order, neither sorted nor given as the list positions 0, 1, 3.
TEST(ForkJoin, FailedWorldsOfAListAreItsBatchIndicesInListOrder) {
    Worlds worlds = numbered(8);
    const std::vector<std::uint64_t> indices = {6, 2, 7, 0};
    try {
        run_with_budget([](int& world) { if (world % 2 == 0) vorrik_utils::panic("even {}", world); }, 4,
                        WorldView<int>::list(worlds, indices));
        ADD_FAILURE();
    } catch (const BatchFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "even 6");
        EXPECT_EQ(failure.worlds(), (std::vector<std::uint64_t>{6, 2, 0}));
    }
}

// Six values in chunks of two make three parts against four worlds. The plain counter needs no
// atomic, since a correct refusal comes before any kernel call.
TEST(ForkJoin, MismatchedLengthsAreRefusedBeforeAnyWorldRuns) {
    Worlds worlds = numbered(4);
    std::vector<float> values(3 * 2);
    int calls = 0;
    const auto kernel = [&](int&, std::span<const float>) { ++calls; };
    EXPECT_EQ(test_support::panic_message([&] {
                  parallel_for(kernel, WorldView<int>::run(worlds, 0, 4), chunked_slice(std::span<const float>(values), 2));
              }),
              "ParallelZip: inconsistent length (left: 4, right: 3)");
    EXPECT_EQ(calls, 0);
}

// `chunked_slice` checks its chunk size when built, and `chunked_slice_mut` then checks
// divisibility.
TEST(ForkJoin, ChunkedPartsRefuseBadChunkSizes) {
    const std::vector<float> seven(7);
    EXPECT_EQ(test_support::panic_message([&] { chunked_slice(std::span<const float>(seven), 3); }),
              " data length 7 is not divisible by chunk size 3");
    EXPECT_EQ(test_support::panic_message([&] { chunked_slice(std::span<const float>(seven), 0); }), "assertion failed: chunk_size > 0");
    std::vector<float> out(7);
    EXPECT_EQ(test_support::panic_message([&] { chunked_slice_mut(std::span<float>(out), 2); }),
              "assertion failed: data.len().is_multiple_of(chunk_size)");
    Worlds worlds = numbered(2);
    // An empty mutable slice with chunk size zero can be built and is refused only inside the
    // leaf. Zero worlds still make one leaf, so the failure arrives as a `BatchFailure` that names
    // no world.
    try {
        run_with_budget([](int&, std::span<float>) {}, 1, WorldView<int>::run(worlds, 0, 0),
                        chunked_slice_mut(std::span<float>(), 0));
        ADD_FAILURE() << "a zero chunk size reached no leaf";
    } catch (const BatchFailure& failure) {
        EXPECT_STREQ(failure.what(), "chunk size must be non-zero");
        EXPECT_TRUE(failure.worlds().empty()) << "the leaf had no world";
    }
}

// The -1 entries are gaps that must never reach the output. World 1 reads 10 from the column and
// 4, 5, 6 from its row, giving 10, 4, 5, 6.
TEST(ForkJoin, StridedPartsReadEveryOtherElementInPlace) {
    Worlds worlds = numbered(5);
    const std::vector<float> column = {0, -1, 10, -1, 20, -1, 30, -1, 40, -1};
    const std::vector<float> rows = {1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 1, 1, 1, -1, 2, 2, 2, -1};
    std::vector<float> out(5 * 4);
    run_with_budget(
        [](int&, std::span<float> row, float value, std::array<float, 3> triple) {
            row[0] = value;
            std::ranges::copy(triple, row.begin() + 1);
        },
        4, WorldView<int>::run(worlds, 0, 5), chunked_slice_mut(std::span<float>(out), 4),
        StridedSlice<float>(column.data(), 5, 2), StridedRows<float, 3>(rows.data(), 5, 4, 4, 1));
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 1, 1, 1, 40, 2, 2, 2}));
}

TEST(ForkJoin, OneWorldRunsOnTheCallingThreadAndSeveralOnThePool) {
    Worlds worlds = numbered(3);
    std::vector<std::thread::id> threads(3);
    // Each world writes only its own element, so the kernel needs no lock.
    const auto record = [&](int& world) { threads[static_cast<std::size_t>(world)] = std::this_thread::get_id(); };
    parallel_for(record, WorldView<int>::single(worlds, 2));
    EXPECT_EQ(threads[2], std::this_thread::get_id());
    // Clearing the ids makes a default id below mean that the world never ran.
    threads.assign(3, {});
    parallel_for(record, WorldView<int>::run(worlds, 0, 3));
    for (const auto& id : threads) EXPECT_NE(id, std::thread::id{});
}

// A single selection refuses any split, even at 0. Its index is checked when the world is fetched,
// not when the view is made, so `single(worlds, 3)` fails only at `world(0)`.
TEST(ForkJoin, SplittingASingleWorldOrBeyondTheEndIsABrokenInvariant) {
    Worlds worlds = numbered(3);
    EXPECT_EQ(test_support::panic_message([&] { WorldView<int>::single(worlds, 0).split_at(0); }), "cannot split a single world");
    EXPECT_EQ(test_support::panic_message([&] { WorldView<int>::run(worlds, 0, 3).split_at(4); }), "mid > len");
    EXPECT_EQ(test_support::panic_message([&] { WorldView<int>::single(worlds, 3).world(0); }),
              "index out of bounds: the len is 3 but the index is 3");
}

// Every case shares the same two borrow objects, so a guard leaked by one case would disturb the
// next. Object and storage borrows differ in wording and capitals, and the texts are compared
// exactly.
TEST(Borrows, ConflictsAreRefusedWithTheirTextsAndReleasedOnEveryPath) {
    using data::ObjectBorrow;
    using data::StorageBorrow;
    ObjectBorrow object;
    StorageBorrow storage;
    const struct {
        std::string name;
        std::function<void()> hold_then_take;
        std::string text;
    } cases[] = {
        {"object writer while read", [&] { auto r = object.shared(); auto w = object.exclusive(); }, "Already borrowed"},
        {"object writer while written", [&] { auto w = object.exclusive(); auto x = object.exclusive(); }, "Already borrowed"},
        {"object reader while written", [&] { auto w = object.exclusive(); auto r = object.shared(); },
         "Already mutably borrowed"},
        {"storage reader while written", [&] { auto w = storage.exclusive(); auto r = storage.shared(); },
         "already mutably borrowed"},
        {"storage writer while written", [&] { auto w = storage.exclusive(); auto x = storage.exclusive(); },
         "already mutably borrowed"},
        {"storage writer while read", [&] { auto r = storage.shared(); auto r2 = storage.shared(); auto w = storage.exclusive(); },
         "already immutably borrowed"},
    };
    // The second take throws while the first guard is alive, so unwinding must release it. Storage
    // shows this through its word, the object by granting a new exclusive borrow.
    for (const auto& c : cases) {
        EXPECT_EQ(test_support::panic_message(c.hold_then_take), c.text) << c.name;
        EXPECT_EQ(storage.word(), 0u) << c.name << ": released while unwinding";
        EXPECT_NO_THROW({ auto w = object.exclusive(); }) << c.name;
    }
    {
        auto r1 = storage.shared();
        auto r2 = storage.shared();
        // The word counts the readers: two guards make 2, and it falls back to 0 when both go.
        EXPECT_EQ(storage.word(), 2u) << "readers share";
    }
    EXPECT_EQ(storage.word(), 0u);
}

}  // namespace
}  // namespace rararerud_py::parallel
