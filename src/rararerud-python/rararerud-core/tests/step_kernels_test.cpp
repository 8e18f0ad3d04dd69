/*
 * Runs the per-world kernels over batches of worlds and checks which worlds change and how. Tests
 * build worlds from a model, pick some through a `WorldView` (a run, a list or a single one), hand
 * kernel and view to the fork-join helpers, then compare state. Joint positions and velocities are
 * compared bit for bit where results must not depend on scheduling.
 */
#include "rararerud_py/parallel/fork_join.hpp"
#include "rararerud_py/parallel/world_view.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/plugins/frame.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_per_world_kernels/step_kernels.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <numeric>
#include <vector>

namespace rararerud_py::kernels {
namespace {

using parallel::WorldView;
using rararerud_core::data::kinematics::DofKinematics;
using Worlds = std::vector<InstanceState>;

// Loaded on first use and kept until the program ends, so every world and kernel built from it can
// refer to the same model.
const Model& resting_robot() {
    static const Model model = rararerud::loader::SceneLoaderFromFile{RESTING_ROBOT_SCENE}.try_load();
    return model;
}

/// Worlds that differ: each robot's hips start at their own angles, those of
/// the worlds from `first` on in a batch.
Worlds distinct_worlds(std::size_t count, std::size_t first = 0) {
    Worlds worlds(count, rararerud_hl::data::make_data(resting_robot()));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t w = first + i;
        auto& pos = worlds[i].components.get_mut<DofKinematics>().pos;
        // The first seven positions stay as they are. Angles run from -0.15 to 0.15 in steps of
        // 0.05: world 0 gets about -0.15, 0, 0.15 and -0.05. Using `w` rather than `i` gives a
        // slice the same start it would have inside the full batch; the pattern repeats every
        // seven worlds.
        for (std::size_t hip = 0; hip < 4; ++hip) pos[7 + hip] = 0.05f * static_cast<float>((w + 3 * hip) % 7) - 0.15f;
    }
    return worlds;
}

// Bit patterns are stricter than float equality: 0 and -0 differ, while identical NaNs match.
std::vector<std::uint32_t> bits_of(const Worlds& worlds) {
    std::vector<std::uint32_t> bits;
    for (const InstanceState& world : worlds) {
        const auto& dofs = world.components.get<DofKinematics>();
        for (const auto* values : {&dofs.pos, &dofs.vel}) {
            for (const float v : *values) bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
    }
    return bits;
}

// A world that has never been stepped has no `FrameData` component yet, which reads as zero here.
std::uint32_t frame_count(const InstanceState& world) {
    const auto* frame = world.components.find<rararerud::plugins::frame::FrameData>();
    return frame ? frame->frame_count : 0;
}

// A batch of 4,096 worlds stepped 1,000 times, one slice of worlds per case
// so that the serial reference of each slice runs beside the others.
constexpr std::size_t kBatchWorlds = 4096;
constexpr std::size_t kSliceWorlds = 128;
constexpr int kBatchSteps = 1000;

class BatchSlice : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BatchSlice, StepsDoNotDependOnSplitThreadsStepGroupingOrSelectionOrder) {
    // Parameter 3, for example, covers worlds 384 to 511.
    const std::size_t first = GetParam() * kSliceWorlds;
    const Worlds start = distinct_worlds(kSliceWorlds, first);
    Worlds serial = start;
    for (int s = 0; s < kBatchSteps; ++s) {
        // The reference: one step per call with a budget of one.
        parallel::run_with_budget(StepKernel{resting_robot()}, 1, WorldView<InstanceState>::run(serial, 0, kSliceWorlds));
    }
    Worlds grouped = start;
    std::vector<std::uint64_t> reversed(kSliceWorlds);
    // Filling from the back puts 0 in the last place and 127 in the first, so worlds are selected
    // in descending order.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    // 100 calls of 10 steps each make the same 1000 steps as the serial loop.
    for (int s = 0; s < kBatchSteps / 10; ++s) {
        parallel::run_with_budget(StepNKernel{resting_robot(), 10}, 16, WorldView<InstanceState>::list(grouped, reversed));
    }
    EXPECT_TRUE(bits_of(serial) == bits_of(grouped));
    EXPECT_EQ(frame_count(grouped[17]), static_cast<std::uint32_t>(kBatchSteps));
    // Without this, two batches that both stood still would pass the comparison above.
    EXPECT_NE(bits_of(serial), bits_of(start)) << "the robots moved";
}

// The upper end is exclusive: 4096 / 128 gives 32 cases, parameters 0 to 31.
INSTANTIATE_TEST_SUITE_P(StepKernels, BatchSlice, ::testing::Range<std::size_t>(0, kBatchWorlds / kSliceWorlds));

TEST(StepKernels, ZeroStepsTouchNothing) {
    Worlds worlds = distinct_worlds(3);
    const auto before = bits_of(worlds);
    parallel::run_with_budget(StepNKernel{resting_robot(), 0}, 2, WorldView<InstanceState>::run(worlds, 0, 3));
    EXPECT_EQ(bits_of(worlds), before);
    for (const InstanceState& world : worlds) {
        // Zero steps must not even create the frame component, which a count of 0 alone could not
        // show.
        EXPECT_EQ(world.components.find<rararerud::plugins::frame::FrameData>(), nullptr);
    }
}

TEST(StepKernels, ForwardKinematicsCountsNoStep) {
    Worlds worlds = distinct_worlds(2);
    parallel::parallel_for(ForwardKinematicKernel{resting_robot()}, WorldView<InstanceState>::run(worlds, 0, 2));
    EXPECT_EQ(frame_count(worlds[0]), 0u);
    // Selects world 1 alone, so world 0 also proves that neighbours outside the view are not
    // stepped.
    parallel::parallel_for(StepNKernel{resting_robot(), 3}, WorldView<InstanceState>::single(worlds, 1));
    EXPECT_EQ(frame_count(worlds[0]), 0u);
    EXPECT_EQ(frame_count(worlds[1]), 3u);
}

TEST(StepKernels, KeyframeGoesToTheSelectedWorldsOnly) {
    Worlds worlds = distinct_worlds(3);
    const std::vector<float> untouched = worlds[1].components.get<DofKinematics>().pos;
    const tarquen_scene_descriptor::keyframe::Keyframe keyframe{.time = 0.5f, .dof_pos = {0, 0, 0.3f}};
    // Neither ascending nor adjacent, so world 1 lies between two selected worlds and must be
    // skipped.
    const std::vector<std::uint64_t> chosen = {2, 0};
    const float timestep = resting_robot().components().get<rararerud_core::model::options::Options>().timestep;
    parallel::parallel_for(KeyframeKernel{resting_robot(), keyframe}, WorldView<InstanceState>::list(worlds, chosen));
    for (const std::size_t w : {0u, 2u}) {
        EXPECT_EQ(worlds[w].components.get<DofKinematics>().pos[2], 0.3f);
        // The frame counter is set from the keyframe's time and the model's timestep, so it agrees
        // with the restored time.
        EXPECT_EQ(frame_count(worlds[w]), rararerud::simulator::frame_count_at(0.5f, timestep));
    }
    EXPECT_EQ(worlds[1].components.get<DofKinematics>().pos, untouched);
}

TEST(StepKernels, MocapPoseIsStoredWithItsQuaternionNormalised) {
    tarquen_scene_descriptor::World scene;
    auto& body = scene.hierarchy.bodies.emplace_back();
    body.link.name = "target";
    body.mocap = true;
    const Model model = rararerud::loader::SceneLoaderFromTsd{std::move(scene)}.try_load();
    Worlds worlds(2, rararerud_hl::data::make_data(model));
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    const auto link = viewer.link(0);
    // Seven floats per world: translation, then quaternion with w last. World 0 gets (0, 0, 0, 2),
    // which normalises to the identity (0, 0, 0, 1); world 1 gets a quaternion of zeros.
    const std::vector<float> poses = {1, 2, 3, 0, 0, 0, 2, -1, 0, 0, 0, 0, 0, 0};
    parallel::parallel_for(MocapPoseKernel{link}, WorldView<InstanceState>::run(worlds, 0, 2),
                           parallel::chunked_slice(std::span<const float>(poses), 7));
    const auto placed = link.get_pose(worlds[0]);
    EXPECT_EQ(placed.translation, Eigen::Vector3f(1, 2, 3));
    EXPECT_TRUE(placed.rotation.coeffs().isApprox(Eigen::Vector4f(0, 0, 0, 1)));
    // Normalising a zero quaternion divides zero by zero, so the stored rotation is not finite; a
    // usable pose needs a nonzero quaternion from the caller.
    EXPECT_FALSE(link.get_pose(worlds[1]).rotation.coeffs().allFinite()) << "a zero quaternion is not tested";
}

}  // namespace
}  // namespace rararerud_py::kernels
