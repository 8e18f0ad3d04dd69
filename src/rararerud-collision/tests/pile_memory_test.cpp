// What one step of a pile of boxes in one spot holds per constraint row:
// contacts grow as n², so any per-row scratch sized by the island (a dense
// matrix, a list per row over every row) shows as a jump in bytes per row.
// Every allocation of this test program is counted.

#include "contact_fixture.hpp"

#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include "heap_counter.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

// A contact row holds its Jacobian in the plug-ins' buffer, in the island's
// matrix and in the solver's response cache, with its parameters, impulse
// and remap entries: about 850 bytes measured, lists grown by doubling.
constexpr double kMaxBytesPerRow = 1300.0;

TEST(PileMemory, OneStepOfBoxesInOneSpotHoldsBoundedBytesPerRow) {
    for (const SolverBackend backend : {SolverBackend::Automatic, SolverBackend::Sparse}) {
        SceneMaker scene;
        const std::uint64_t m = scene.add_material(contact_material(0.5f));
        const Eigen::Vector3f half(0.1f, 0.1f, 0.1f);
        std::vector<std::uint64_t> boxes;
        for (int i = 0; i < 30; ++i) {
            boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
            scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
        }
        const rc::model::Model model = scene.finish(step_options({0, backend, "pgs"}));
        ContactWorld world(model, backend);
        for (const std::uint64_t box : boxes) world.place(box, {0.0f, 0.0f, 1.0f});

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

}  // namespace
}  // namespace contact_test
