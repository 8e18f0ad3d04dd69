// What one step of a pile of boxes in one spot holds per constraint row:
// contacts grow as n², so any per-row scratch sized by the island (a dense
// matrix, a list per row over every row) shows as a jump in bytes per row.
// Every allocation of this test program is counted.

#include "contact_fixture.hpp"

#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include "heap_counter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>

namespace contact_test {
namespace {

// A contact row holds its Jacobian in the plug-ins' buffer, in the island's
// matrix and in the solver's response cache (four-byte columns), with its
// parameters, impulse and remap entries; the row lists are sized once from
// the row counts: about 720 bytes measured (854 with eight-byte cache
// columns, a remap list per row and lists grown by doubling).
constexpr double kMaxBytesPerRow = 760.0;

/// `n` free boxes, all at one spot.
struct BoxPile {
    rc::model::Model model;
    std::vector<std::uint64_t> boxes;

    BoxPile(int n, SolverBackend backend) {
        SceneMaker scene;
        const std::uint64_t m = scene.add_material(contact_material(0.5f));
        const Eigen::Vector3f half(0.1f, 0.1f, 0.1f);
        for (int i = 0; i < n; ++i) {
            boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
            scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
        }
        model = scene.finish(step_options({0, backend, "pgs"}));
    }
    void place(ContactWorld& world) const {
        for (const std::uint64_t box : boxes) world.place(box, {0.0f, 0.0f, 1.0f});
    }
};

TEST(PileMemory, OneStepOfBoxesInOneSpotHoldsBoundedBytesPerRow) {
    for (const SolverBackend backend : {SolverBackend::Automatic, SolverBackend::Sparse}) {
        const BoxPile pile(30, backend);
        ContactWorld world(pile.model, backend);
        pile.place(world);

        const std::size_t before = vorrik_utils::testing::heap::reset_peak();
        world.step();
        const std::size_t working = vorrik_utils::testing::heap::peak() - before;

        const auto& system = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>().system;
        const std::size_t rows = system.lambda.size() + system.eq_lambda.size();
        // Four contacts per pair of boxes, three rows per contact.
        ASSERT_EQ(world.contacts().active_contacts.size(), 4u * 30u * 29u / 2u);
        ASSERT_EQ(rows, 3u * world.contacts().active_contacts.size());
        EXPECT_LT(static_cast<double>(working) / static_cast<double>(rows), kMaxBytesPerRow)
            << working << " bytes for " << rows << " rows";
    }
}

// A forced dense back end refuses the pile's one island of 5,220 rows before
// any row is copied into the islanded system.
TEST(PileMemory, ForcedDenseRefusesTheIslandBeforeCopyingItsRows) {
    const BoxPile pile(30, SolverBackend::Dense);
    ContactWorld world(pile.model, SolverBackend::Dense);
    pile.place(world);
    try {
        world.step();
        FAIL() << "the step was not refused";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("the dense back end refuses an island of 5220 constraint rows"));
    }
    const auto& system = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>().system;
    EXPECT_TRUE(system.lambda.empty());
    EXPECT_TRUE(system.unilateral.matrices.values.empty());
}

}  // namespace
}  // namespace contact_test
