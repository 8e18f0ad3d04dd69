// What one step of a pile of boxes in one spot holds per constraint row:
// contacts grow as n², so any per-row scratch sized by the island (a dense
// matrix, a list per row over every row) shows as a jump in bytes per row.
// Every allocation of this test program is counted.

#include "test_support/contact_fixture.hpp"

#include "rararerud_core/pipeline/constraints/build.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include "test_support/heap_counter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>

namespace contact_test {
namespace {

// A contact row holds its Jacobian in the plug-ins' buffer (four-byte
// columns and offsets), lent to the island's matrix rather than copied, and
// in the solver's response cache (four-byte offsets), with its parameters
// (lent as well, the friction kind in twelve bytes), impulse and kept
// impulse; one island keeps build order, so no remap list; the row lists are
// sized once from the row counts; the sweeps' normal blocks add each row's
// role, the blocks' row lists and their small matrices (16 floats for a
// pair's four corners), the mixing of the impulses over the sweeps seven
// floats of history, and each held contact's anchor with its summed slip,
// kept for the next build: about 502 bytes measured (497 without the summed
// slip, 534 without the mixing and with
// eight-byte columns, offsets, remap lists, cache offsets and normal-row
// indices and the parameters held again by the system, 585 with the contact
// lists grown by doubling and the row records, axis runs, kept impulses and
// friction parameters in eight-byte indices, 667 with the island's own copy
// of the entries as well).
constexpr double kMaxBytesPerRow = 505.0;
// Sparse Newton adds its Hessian pattern, which a pile makes dense over the
// boxes, while its rows reuse the pooled scratch of the first case: about 818
// bytes measured (814 without the summed slips, 825 with the wider contact
// records, 1,530 while every row and contact recorded its couplings again
// before they were sorted).
constexpr double kMaxNewtonBytesPerRow = 825.0;

/// `n` free boxes, all at one spot.
struct BoxPile {
    rc::model::Model model;
    std::vector<std::uint64_t> boxes;

    BoxPile(int n, SolverBackend backend, std::uint8_t solver_type = 0) {
        SceneMaker scene;
        const std::uint64_t m = scene.add_material(contact_material(0.5f));
        const Eigen::Vector3f half(0.1f, 0.1f, 0.1f);
        for (int i = 0; i < n; ++i) {
            boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
            scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
        }
        model = scene.finish(step_options({solver_type, backend, "pile"}));
    }
    void place(ContactWorld& world) const {
        for (const std::uint64_t box : boxes) world.place(box, {0.0f, 0.0f, 1.0f});
    }
};

TEST(PileMemory, OneStepOfBoxesInOneSpotHoldsBoundedBytesPerRow) {
    struct Case {
        SolverBackend backend;
        std::uint8_t solver_type;
        double max_bytes_per_row;
    };
    for (const auto& [backend, solver_type, max_bytes_per_row] :
         {Case{SolverBackend::Automatic, 0, kMaxBytesPerRow}, Case{SolverBackend::Sparse, 0, kMaxBytesPerRow},
          Case{SolverBackend::Sparse, 3, kMaxNewtonBytesPerRow}}) {
        const BoxPile pile(30, backend, solver_type);
        ContactWorld world(pile.model, backend);
        pile.place(world);

        const std::size_t before = vorrik_utils::testing::heap::reset_peak();
        world.step();
        const std::size_t working = vorrik_utils::testing::heap::peak() - before;

        const auto& data = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>();
        const auto& system = data.system;
        const std::size_t rows = system.lambda.size() + system.eq_lambda.size();
        // One island keeps build order: its rows lend their entries and
        // parameters, and fill no remap list.
        EXPECT_TRUE(data.buffers.unilateral.entries_lent());
        EXPECT_TRUE(data.buffers.unilateral.params_lent());
        EXPECT_TRUE(data.unilateral_global_to_local.empty());
        EXPECT_TRUE(data.unilateral_local_to_global.empty());
        // Four contacts per pair of boxes, three rows per contact.
        ASSERT_EQ(world.contacts().active_contacts.size(), 4u * 30u * 29u / 2u);
        ASSERT_EQ(rows, 3u * world.contacts().active_contacts.size());
        EXPECT_LT(static_cast<double>(working) / static_cast<double>(rows), max_bytes_per_row)
            << working << " bytes for " << rows << " rows, solver " << int(solver_type);
    }
}

/// A plane and `n` free boxes of half extents (0.1, 0.1, 0.05), to be placed.
struct BoxesOnPlane {
    static constexpr float kHalfHeight = 0.05f;
    rc::model::Model model;
    std::vector<std::uint64_t> boxes;

    BoxesOnPlane(int n, SolverBackend backend) {
        SceneMaker scene;
        const std::uint64_t m = scene.add_material(contact_material(0.5f));
        scene.add_collider(0, plane(), m);
        const Eigen::Vector3f half(0.1f, 0.1f, kHalfHeight);
        for (int i = 0; i < n; ++i) {
            boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
            scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
        }
        model = scene.finish(step_options({0, backend, "pgs"}));
    }
};

// A resting stack's rows all lie in one island, so the buffer lends its
// entries to the islanded system every step and takes them back at the next
// build: the system's own entry lists, once emptied, are never filled again,
// and once warm a step allocates nothing.
TEST(PileMemory, AStackHoldsItsRowsOnceStepAfterStep) {
    for (const SolverBackend backend : {SolverBackend::Automatic, SolverBackend::Sparse}) {
        const BoxesOnPlane stack(5, backend);
        const auto& boxes = stack.boxes;
        ContactWorld world(stack.model, backend);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float z = BoxesOnPlane::kHalfHeight * static_cast<float>(2 * i + 1) + kMargin * static_cast<float>(i + 1);
            world.place(boxes[i], {0.0f, 0.0f, z});
        }
        world.step(150);
        auto& data = world.scratch->entries.get_mut<rc::pipeline::constraints::ConstraintData>();
        ASSERT_TRUE(data.buffers.unilateral.entries_lent());
        ASSERT_EQ(data.system.lambda.size(), 3u * 4u * boxes.size());
        // Whatever the first steps, in several islands, left in them.
        rc::pipeline::constraints::take_back_lent_entries(data);
        std::vector<algebra_sparse::SparseIndex>().swap(data.system.unilateral.matrices.col_indices);
        std::vector<float>().swap(data.system.unilateral.matrices.values);

        const std::size_t before = vorrik_utils::testing::heap::reset_peak();
        world.step(20);
        EXPECT_EQ(vorrik_utils::testing::heap::peak(), before);
        EXPECT_EQ(data.system.lambda.size(), 3u * 4u * boxes.size());
        rc::pipeline::constraints::take_back_lent_entries(data);
        EXPECT_EQ(data.system.unilateral.matrices.col_indices.capacity(), 0u);
        EXPECT_EQ(data.system.unilateral.matrices.values.capacity(), 0u);
    }
}

// Boxes resting apart are islands of their own: their contacts' rows are
// built island after island, whatever order the contacts were found in, so
// the islanded system takes them as they lie, with no remap list.
TEST(PileMemory, BoxesRestingApartLendTheirRowsIslandAfterIsland) {
    for (const SolverBackend backend : {SolverBackend::Automatic, SolverBackend::Sparse}) {
        const BoxesOnPlane apart(6, backend);
        const auto& boxes = apart.boxes;
        ContactWorld world(apart.model, backend);
        // Later boxes first along x and in a second row, so that the contacts
        // are not found in the boxes' order.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float x = 0.5f * static_cast<float>(boxes.size() - i);
            const float y = 0.5f * static_cast<float>(i % 2);
            world.place(boxes[i], {x, y, BoxesOnPlane::kHalfHeight + kMargin});
        }
        world.step(5);
        const auto& data = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>();
        ASSERT_EQ(data.system.partitions.size(), boxes.size());
        ASSERT_EQ(data.system.lambda.size(), 3u * 4u * boxes.size());
        EXPECT_TRUE(data.buffers.unilateral.entries_lent());
        EXPECT_TRUE(data.buffers.unilateral.params_lent());
        EXPECT_TRUE(data.unilateral_global_to_local.empty());
        EXPECT_TRUE(data.unilateral_local_to_global.empty());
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
