// Boxes piled in one spot make pairs, contacts and rows grow as the square of
// their count: a step past one of the working-set budgets fails as that
// world's step error as soon as the count passes the budget, before the next
// stage's lists are made, and leaves the world's state as it was.

#include "test_support/contact_fixture.hpp"

#include "rararerud_broadphase/step_budget.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"
#include "rararerud_core/step/step_world.hpp"

#include "test_support/heap_counter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace contact_test {
namespace {

namespace budget = rararerud_broadphase;

/// `n` free boxes at one spot above a plane, all of one material.
rc::model::Model box_pile(int n, const PhysMaterial& material, std::vector<std::uint64_t>& boxes) {
    SceneMaker scene;
    const std::uint64_t m = scene.add_material(material);
    scene.add_collider(0, plane(), m);
    const Eigen::Vector3f half(0.1f, 0.1f, 0.1f);
    for (int i = 0; i < n; ++i) {
        boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
        scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), m);
    }
    return scene.finish(step_options({0, SolverBackend::Automatic, "pile"}));
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PileBudget, APilePastABudgetFailsAsItsCountPassesItAndChangesNothing) {
    struct Case {
        const char* name;
        int boxes;
        PhysMaterial material;
        std::string message;
    };
    const std::string over = "world 0: a step of more than ";
    const std::vector<Case> cases = {
        // 2 million pairs fit the pair budget; their 8 million contacts stop
        // at the contact budget.
        {"2000 boxes", 2000, contact_material(0.5f),
         over + "4194304 contacts exceeds the working-set budget of 4194304 contacts"},
        // 50 million pairs stop at the pair budget while the walk lists them.
        {"10000 boxes", 10000, contact_material(0.5f),
         over + "2097152 (candidate|collision) pairs exceeds the working-set budget of 2097152 "
                "(candidate|collision) pairs"},
        // 1.6 million contacts fit the contact budget, but with rolling
        // friction each holds six rows.
        {"900 boxes rolling", 900, contact_material(0.5f, 6, 0.01f, 0.01f),
         over + "8388608 contact rows exceeds the working-set budget of 8388608 contact rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> boxes;
        const rc::model::Model model = box_pile(c.boxes, c.material, boxes);
        ContactWorld world(model, SolverBackend::Automatic);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            world.place(boxes[i], {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -0.1f * static_cast<float>(i % 7)});
        }
        const rc::data::kinematics::DofKinematics before = world.dofs();
        // The scratch comes from the thread's pool and may hold an earlier
        // world's rows; the refused step must leave them as they were.
        const auto rows_in = [&] {
            const auto* rows = world.scratch->entries.find<rc::pipeline::constraints::ConstraintData>();
            return rows == nullptr ? std::size_t{0} : std::size_t(rows->buffers.unilateral.num_rows());
        };
        const std::size_t rows_before = rows_in();

        try {
            world.step();
            ADD_FAILURE() << "the step was not refused";
        } catch (const rc::step::StepError& e) {
            EXPECT_TRUE(std::regex_match(e.what(), std::regex(c.message))) << e.what();
        }
        EXPECT_TRUE(same_bits(world.dofs().pos, before.pos));
        EXPECT_TRUE(same_bits(world.dofs().vel, before.vel));
        // Stopped as the counts came: no list grew past its budget, and no
        // row was made.
        EXPECT_LE(world.contacts().contacts.size(), budget::kMaxStepContacts);
        if (const auto* pipeline = world.scratch->entries.find<rcol::low::data::ContactPipelineData>()) {
            const auto& axes = pipeline->constraints;
            EXPECT_LE(world.contacts().active_contacts.size() + axes.slide_axes.size() + axes.spin_axes.size() +
                          axes.roll_axes.size(),
                      budget::kMaxStepContactRows + 6);
        }
        EXPECT_EQ(rows_in(), rows_before);
    }
}

// Boxes in one spot whose masks let them collide only with the ground: the
// broad phase skips their overlapping pairs, each box rests on the ground
// alone, and once warm a step allocates nothing.
TEST(PileBudget, BoxesInOneSpotThatCollideOnlyWithTheGroundRestOnItAndAllocateNothingOnceWarm) {
    SceneMaker scene;
    const std::uint64_t m = scene.add_material(contact_material(0.5f));
    const auto masked = [&](std::uint64_t link, const Shape& shape, std::array<std::uint32_t, 2> mask) {
        Collider c;
        c.parent = ColliderParent::link(link);
        c.shape = shape;
        c.material_index = m;
        c.mask = mask;
        c.margin = kMargin;
        return scene.LowScene::add_collider(c);
    };
    const std::uint64_t ground = masked(0, plane(), {1, 2});
    const Eigen::Vector3f half(0.1f, 0.1f, 0.1f);
    constexpr int kBoxes = 300;
    std::vector<std::uint64_t> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
        masked(boxes.back(), cuboid(half.x(), half.y(), half.z()), {2, 1});
    }
    const rc::model::Model model = scene.finish(step_options({0, SolverBackend::Automatic, "pile"}));
    ContactWorld world(model, SolverBackend::Automatic);
    for (const std::uint64_t box : boxes) world.place(box, {0.0f, 0.0f, half.z()});

    world.step(30);
    // Each worker thread warms its own scratch the first time it takes an
    // island, which a loaded machine's scheduling can leave past the warm-up
    // (4,352 bytes once, at a load of 70): a step that allocates keeps doing so.
    bool quiet = false;
    for (int round = 0; round < 5 && !quiet; ++round) {
        const std::size_t before = vorrik_utils::testing::heap::reset_peak();
        world.step(3);
        quiet = vorrik_utils::testing::heap::peak() == before;
    }
    EXPECT_TRUE(quiet) << "every round of steps allocated";
    const auto& contacts = world.contacts().active_contacts;
    EXPECT_GE(contacts.size(), static_cast<std::size_t>(kBoxes));
    for (const auto& active : contacts) {
        const auto& c = world.contacts().contacts[active.contact];
        EXPECT_TRUE(c.collider_a == ground || c.collider_b == ground) << c.collider_a << " " << c.collider_b;
    }
}

}  // namespace
}  // namespace contact_test
