// Whole batch steps of the humanoid with limits, springs and friction loss do
// not depend on how many workers the shared pool has, on how the batch is cut
// into tasks, nor on how many steps each call makes. The pool is sized once per process, so this file is built
// once per worker count (`kWorkers`); the single-worker build writes the
// digest of its final states to `kDigestFile` and the others compare theirs.

#include "example_scenes/articulated.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/thread_pool.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace rc = rararerud_core;
using rc::data::kinematics::DofKinematics;

constexpr std::size_t kWorkers = WORKER_THREADS;
constexpr const char* kDigestFile = DIGEST_FILE;
constexpr std::size_t kWorlds = 48;
constexpr std::uint32_t kSteps = 120;

void use_workers() {
    static std::once_flag once;
    std::call_once(once, [] { vorrik_utils::thread_pool::init({kWorkers, std::nullopt}); });
    ASSERT_EQ(vorrik_utils::thread_pool::native::thread_pool().num_threads(), kWorkers);
}

const rc::model::Model& humanoid() {
    static const rc::model::Model model = example_scenes::make_model(
        example_scenes::humanoid_tree({.limits = true, .springs = true, .frictionloss = 0.5f}));
    return model;
}

std::vector<rc::sim::World> start_worlds() {
    std::vector<rc::sim::World> worlds;
    for (std::size_t w = 0; w < kWorlds; ++w) {
        auto& dofs = worlds.emplace_back(humanoid()).state.components.get_mut<DofKinematics>();
        example_scenes::perturb_pose(humanoid(), dofs, static_cast<std::uint32_t>(w + 1));
    }
    return worlds;
}

/// The bit patterns of every world's DOF positions, velocities and
/// accelerations.
std::vector<std::uint32_t> bits_of(const std::vector<rc::sim::World>& worlds) {
    std::vector<std::uint32_t> bits;
    for (const rc::sim::World& world : worlds) {
        const auto& dofs = world.state.components.get<DofKinematics>();
        for (const auto* list : {&dofs.pos, &dofs.vel, &dofs.acc}) {
            for (const float x : *list) bits.push_back(std::bit_cast<std::uint32_t>(x));
        }
    }
    return bits;
}

/// Each world stepped alone on this thread.
std::vector<std::uint32_t> stepped_one_by_one() {
    std::vector<rc::sim::World> worlds = start_worlds();
    for (rc::sim::World& world : worlds) {
        for (std::uint32_t n = 0; n < kSteps; ++n) world.step();
    }
    return bits_of(worlds);
}

std::vector<std::uint32_t> stepped_in_batches(std::size_t grain) {
    std::vector<rc::sim::World> worlds = start_worlds();
    for (std::uint32_t n = 0; n < kSteps; ++n) rc::sim::step_batch(worlds, grain);
    return bits_of(worlds);
}

/// `kSteps` steps in calls of `steps_per_call` steps each, all steps of a
/// world before the next world.
std::vector<std::uint32_t> stepped_in_runs(std::size_t grain, std::uint32_t steps_per_call) {
    std::vector<rc::sim::World> worlds = start_worlds();
    for (std::uint32_t n = 0; n < kSteps; n += steps_per_call) rc::sim::step_batch_n(worlds, grain, steps_per_call);
    return bits_of(worlds);
}

std::string digest(const std::vector<std::uint32_t>& bits) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint32_t word : bits) {
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (word >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return std::to_string(hash);
}

TEST(BatchDeterminism, EveryChunkingGivesTheStatesOfWorldsSteppedOneByOne) {
    use_workers();
    const std::vector<std::uint32_t> alone = stepped_one_by_one();
    for (const std::size_t grain : {std::size_t{1}, std::size_t{5}, kWorlds}) {
        EXPECT_TRUE(stepped_in_batches(grain) == alone) << "grain " << grain;
    }
}

TEST(BatchDeterminism, SeveralStepsPerCallGiveTheStatesOfWorldsSteppedOneByOne) {
    use_workers();
    const std::vector<std::uint32_t> alone = stepped_one_by_one();
    const struct {
        std::size_t grain;
        std::uint32_t steps_per_call;
    } cases[] = {{1, 8}, {5, 40}, {kWorlds, 120}, {2, 120}};
    for (const auto& c : cases) {
        ASSERT_EQ(kSteps % c.steps_per_call, 0u);
        EXPECT_TRUE(stepped_in_runs(c.grain, c.steps_per_call) == alone)
            << "grain " << c.grain << ", " << c.steps_per_call << " steps per call";
    }
}

TEST(BatchDeterminism, EveryWorkerCountGivesTheStatesOfOneWorker) {
    use_workers();
    const std::string mine = digest(stepped_in_batches(3));
    if (kWorkers == 1) {
        std::ofstream(kDigestFile) << mine;
        return;
    }
    std::ifstream file(kDigestFile);
    ASSERT_TRUE(file) << kDigestFile << " is written by the single-worker build of this test";
    std::string single;
    file >> single;
    EXPECT_EQ(mine, single);
}

}  // namespace
