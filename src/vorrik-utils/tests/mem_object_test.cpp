/*
 * Tests pools that keep idle objects by type. `take` returns a guard that owns an object, and
 * destroying the guard puts the object back for the next take, last in, first out. A reused object
 * is reset or cleared where its type allows it but keeps its storage, which is why warmed takes
 * need no allocation. mem_pool gives each thread its own pools, which are destroyed with the
 * thread.
 */
#include "vorrik_utils/mem/object.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cstdlib>
#include <new>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

// Counts this thread's global allocations, to check that warmed takes allocate
// nothing. GCC cannot see that the replaced new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// One count per thread, so allocations elsewhere do not disturb a test and the increment needs no
// atomic.
thread_local std::size_t allocation_count = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocation_count;
    // malloc(0) may return null, which would be taken for lack of memory, so a size of 0 asks for
    // 1 byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using vorrik_utils::Panic;
using vorrik_utils::mem::Guard;
using vorrik_utils::mem::mem_pool;
using vorrik_utils::mem::ObjectPools;

// `reset` counts its calls and leaves `value` alone, so a test can tell a reused object from a
// fresh one.
struct Workspace {
    int resets = 0;
    int value = 0;
    void reset() { ++resets; }
};

// Stands for types whose users rebuild them: no reset, contents survive.
struct Rebuilt {
    std::vector<int> contents;
};

struct Zeroed {
    float a = 0.0f;
    std::size_t b = 0;
};

TEST(ObjectPools, FirstTakeIsDefaultAndNotReset) {
    ObjectPools pools;
    auto w = pools.take<Workspace>();
    EXPECT_EQ(w->resets, 0);
    EXPECT_EQ(pools.idle_count<Workspace>(), 0u);
}

TEST(ObjectPools, TakeAfterGiveBackReturnsThatObjectReset) {
    ObjectPools pools;
    // These addresses outlive the guards and are only compared, not dereferenced.
    const Workspace* first;
    std::vector<float>* list;
    const float* data;
    {
        auto w = pools.take<Workspace>();
        w->value = 7;
        first = &*w;
        auto l = pools.take<std::vector<float>>();
        l->assign(100, 1.0f);
        list = &*l;
        data = l->data();
    }
    auto w = pools.take<Workspace>();
    EXPECT_EQ(&*w, first);
    EXPECT_EQ(w->resets, 1);
    // The value survives because Workspace::reset does not touch it.
    EXPECT_EQ(w->value, 7);
    auto l = pools.take<std::vector<float>>();
    EXPECT_EQ(&*l, list);
    // The list is emptied but not replaced: it still has the same buffer, with room for the 100
    // floats.
    EXPECT_TRUE(l->empty());
    EXPECT_GE(l->capacity(), 100u);
    EXPECT_EQ(l->data(), data);
}

TEST(ObjectPools, HashSetsAreClearedAndTypesWithoutResetKeepContents) {
    ObjectPools pools;
    {
        auto s = pools.take<std::unordered_set<std::size_t>>();
        s->insert({1, 2, 3});
        auto r = pools.take<Rebuilt>();
        r->contents = {4, 5};
    }
    // The temporary guard lives until the end of the statement, so the object is still held while
    // it is checked.
    EXPECT_TRUE(pools.take<std::unordered_set<std::size_t>>()->empty());
    EXPECT_THAT(pools.take<Rebuilt>()->contents, testing::ElementsAre(4, 5));
}

TEST(ObjectPools, GuardsOutTogetherHoldDistinctObjectsReturnedLifo) {
    ObjectPools pools;
    const Workspace* a_addr;
    const Workspace* b_addr;
    {
        auto a = pools.take<Workspace>();
        auto b = pools.take<Workspace>();
        a_addr = &*a;
        b_addr = &*b;
        EXPECT_NE(a_addr, b_addr);
        // b is destroyed first, then a: a is on top.
    }
    // a went back last, so the first take returns it and the second gets b.
    auto first = pools.take<Workspace>();
    auto second = pools.take<Workspace>();
    EXPECT_EQ(&*first, a_addr);
    EXPECT_EQ(&*second, b_addr);
}

TEST(ObjectPools, ThousandOutAtOnceLeaveThousandIdle) {
    ObjectPools pools;
    {
        std::vector<Guard<Workspace>> out;
        // Growing the vector moves the guards already in it. The exact count of 1000 also shows
        // that a moved-from guard gives nothing back.
        for (int i = 0; i < 1000; ++i) out.push_back(pools.take<Workspace>());
    }
    EXPECT_EQ(pools.idle_count<Workspace>(), 1000u);
    EXPECT_EQ(pools.idle_count<Rebuilt>(), 0u);
}

TEST(ObjectPools, MovedGuardGivesBackOnceAndEmptyGuardPanics) {
    ObjectPools pools;
    {
        auto a = pools.take<Workspace>();
        Guard<Workspace> b = std::move(a);
        EXPECT_THROW(*a, Panic);
        try {
            (void)a->value;
            FAIL();
        } catch (const Panic& e) {
            EXPECT_STREQ(e.what(), "obj is None");
        }
        auto c = pools.take<Workspace>();
        c = std::move(b);  // c's own object goes back now
        EXPECT_EQ(pools.idle_count<Workspace>(), 1u);
    }
    // b was emptied by the move, so only c gives back here: one object from the assignment and one
    // now make 2.
    EXPECT_EQ(pools.idle_count<Workspace>(), 2u);
}

TEST(ObjectPools, SizedTakeGivesExactlyLenZeros) {
    ObjectPools pools;
    {
        auto l = pools.take_sized<float>(0);
        EXPECT_TRUE(l->empty());
        // Leaves 64 threes in the buffer, so the next take shows that a reused list has exactly 10
        // elements, all zero, and still the larger capacity.
        l->assign(64, 3.0f);
    }
    {
        auto l = pools.take_sized<float>(10);
        EXPECT_EQ(l->size(), 10u);
        EXPECT_GE(l->capacity(), 64u);
        EXPECT_THAT(*l, testing::Each(0.0f));
    }
    {
        // Eigen leaves the coefficients of a default-constructed Vector3f uninitialised, so zeros
        // here have to be written explicitly. The fives make leftovers visible.
        auto v = pools.take_sized<Eigen::Vector3f>(3);
        for (auto& x : *v) x.setConstant(5.0f);
    }
    auto v = pools.take_sized<Eigen::Vector3f>(3);
    for (const auto& x : *v) EXPECT_TRUE(x.isZero(0.0f));
    {
        // The same check for a struct of mixed members: element 1 is dirtied and must come back as
        // zeros.
        auto z = pools.take_sized<Zeroed>(2);
        (*z)[1] = {1.0f, 9};
    }
    auto z = pools.take_sized<Zeroed>(2);
    EXPECT_EQ((*z)[1].a, 0.0f);
    EXPECT_EQ((*z)[1].b, 0u);
}

TEST(ObjectPools, WarmedTakesAllocateNothing) {
    ObjectPools pools;
    // The order matters for the two float lists. b is destroyed before a, so the list with room
    // for 500 ends on top and is the one that the next cycle takes for 500 again.
    auto cycle = [&] {
        auto a = pools.take_sized<float>(500);
        auto b = pools.take_sized<float>(20);
        auto w = pools.take<Workspace>();
        auto s = pools.take<std::unordered_set<std::size_t>>();
    };
    // The first cycle creates the objects and their storage; only the second is measured.
    cycle();
    const std::size_t before = allocation_count;
    cycle();
    EXPECT_EQ(allocation_count, before);
}

TEST(MemPool, PerThreadAndSameOnOneThread) {
    EXPECT_EQ(&mem_pool(), &mem_pool());
    const std::vector<float>* mine;
    {
        auto l = mem_pool().take_sized<float>(4);
        mine = &*l;
    }
    const ObjectPools* other_pools = nullptr;
    const std::vector<float>* other_obj = nullptr;
    // Starts at a value other than the expected 0, so the check fails if the thread never sets it.
    std::size_t other_idle = 99;
    std::thread([&] {
        other_pools = &mem_pool();
        other_idle = mem_pool().idle_count<std::vector<float>>();
        auto l = mem_pool().take_sized<float>(4);
        other_obj = &*l;
    }).join();
    EXPECT_NE(other_pools, &mem_pool());
    EXPECT_EQ(other_idle, 0u);
    // The list at `mine` is still idle in this thread's pools, so its address cannot have been
    // reused by the other thread.
    EXPECT_NE(other_obj, mine);
    EXPECT_EQ(mem_pool().idle_count<std::vector<float>>(), 1u);
}

struct Counted {
    // A plain int is enough, as join orders the thread's destructor calls before the read that
    // follows it.
    static inline int destroyed = 0;
    ~Counted() { ++destroyed; }
};

// A pooled object that owns a guard of the same pools.
struct Holder {
    std::optional<Guard<Counted>> inner;
};

TEST(MemPool, ThreadExitFreesIdleObjects) {
    Counted::destroyed = 0;
    std::thread([] {
        {
            auto a = mem_pool().take<Counted>();
            auto b = mem_pool().take<Counted>();
            auto h = mem_pool().take<Holder>();
            h->inner.emplace(mem_pool().take<Counted>());
        }
        // Nothing is destroyed at the end of the scope: a and b are idle, and the third object is
        // still held by the guard inside the idle Holder.
        EXPECT_EQ(Counted::destroyed, 0);
    }).join();
    // Thread-local pools are destroyed before join returns. The count of 3 includes the object
    // inside Holder, whose guard is destroyed while the pools themselves are being torn down.
    EXPECT_EQ(Counted::destroyed, 3);
}

}  // namespace
