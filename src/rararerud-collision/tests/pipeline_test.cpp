// The collision stage's pair skips, forces from each row's own impulse, and
// step scratch shared by worlds of different models.

#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/low/force.hpp"
#include "rararerud_collision/plugin.hpp"

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

using rcol::low::data::ContactData;
using rcol::low::data::ContactPipelineData;
using rcol::low::data::ContactRowKind;

/// Runs the collision stage on `pairs` after one full step.
const rcol::low::data::ContactSet& collide(ContactWorld& world, std::vector<rc::utils::OrderedPair> pairs) {
    // The pairs are swapped in after the step, and the stage is then run by itself, so nothing
    // between the two replaces them and the contacts come from exactly the given list. The
    // returned reference points into the world's own contacts, so read it before stepping again.
    world.step();
    world.scratch->entries.get_mut<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs = std::move(pairs);
    rcol::plugin::CollisionStage{}.run_with_mems({world.world.model(), world.world.state, *world.scratch},
                                                vorrik_utils::mem::mem_pool());
    return world.contacts();
}

// The parameter is true when the child's collider is added before the parent's.
class ParentChildSkip : public ::testing::TestWithParam<bool> {};

// Colliders are numbered in the order they are added: 0 and 1 always belong to the linked bodies,
// in either order, and 2 to the free one. Of the three pairs handed in, only {0, 1} may be
// dropped.
TEST_P(ParentChildSkip, HoldsWhicheverColliderComesFirst) {
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.5f));
    const std::uint64_t parent = scene.add_link(0, rc::model::joint::kHinge, sphere_inertia(1.0f, 0.1f));
    const std::uint64_t child = scene.add_link(parent, rc::model::joint::kHinge, sphere_inertia(1.0f, 0.1f));
    const std::uint64_t other = scene.add_free_body(sphere_inertia(1.0f, 0.1f));
    const bool child_first = GetParam();
    scene.add_collider(child_first ? child : parent, sphere(0.1f), material);
    scene.add_collider(child_first ? parent : child, sphere(0.1f), material);
    scene.add_collider(other, sphere(0.1f), material);
    auto options = step_options(all_solvers()[0]);
    // Without gravity the free sphere does not fall during the full step that `collide` takes
    // first.
    options.disable_gravity = true;
    const auto model = scene.finish(options);
    ContactWorld world(model, SolverBackend::Dense);
    // Spheres of radius 0.1 overlap while their centres are less than 0.2 apart, so a height of
    // 0.05 leaves this one deep in any sphere at the origin.
    world.place(other, {0.0f, 0.0f, 0.05f});
    const auto& contacts = collide(world, {{0, 1}, {0, 2}, {1, 2}});
    for (const auto& c : contacts.contacts) {
        // `from` orders the two colliders, so the check holds whichever of them the contact names
        // first.
        EXPECT_NE(rc::utils::OrderedPair::from({c.collider_a, c.collider_b}), (rc::utils::OrderedPair{0, 1}));
    }
    // Both pairs with the free sphere must survive; without this count, a stage that found nothing
    // would pass the loop above.
    EXPECT_EQ(contacts.pair_map.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Orders, ParentChildSkip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "child_first" : "parent_first"; });

/// A box resting on a plane, on the first solver.
scene::tsd::World resting_box() {
    // The centre sits one half extent plus `kMargin` up, which leaves the bottom face `kMargin`
    // above the origin's height.
    auto w = contact_world({free_box("box", 1.0f, Eigen::Vector3f::Constant(0.1f), {0.0f, 0.0f, 0.1f + kMargin},
                                     with_contact(box_geom(Eigen::Vector3f::Constant(0.1f)), 0.5f))},
                           all_solvers()[0]);
    w.hierarchy.geoms.push_back(with_contact(plane_geom(), 0.5f));
    return w;
}

const rcol::low::data::ContactPipelineData& contact_scratch(const CompiledWorld& world) {
    return world.scratch->entries.get<ContactPipelineData>();
}

// With every feature id set to 7, a lookup by id could not tell the contacts apart. The two
// handwritten rows differ in impulse, and over a step of 0.002 they must give forces of 1 and 2
// along their own contacts' normals.
TEST(ContactForces, ComeFromEachRowsOwnImpulseWhenFeatureIdsRepeat) {
    CompiledWorld world(scene::compile_world(resting_box(), contact_plugins()), SolverBackend::Dense);
    world.step(5);
    auto& set = world.world.state.components.get_mut<ContactData>().set;
    auto& pipeline = world.scratch->entries.get_mut<ContactPipelineData>();
    // The rows below name active contacts 0 and 1, so both must exist.
    ASSERT_GE(set.active_contacts.size(), 2u);
    for (auto& c : set.contacts) c.feature_id = 7;
    pipeline.rows.clear();
    pipeline.rows.push_back({0, 0, 0, ContactRowKind::Normal, 0.002f});
    pipeline.rows.push_back({1, 1, 0, ContactRowKind::Normal, 0.004f});
    rcol::low::force::compute_contact_forces({world.model, world.world.state, *world.scratch});
    const float dt = 0.002f;
    const Eigen::Vector3f n0 = set.contacts[set.active_contacts[0].contact].normal;
    const Eigen::Vector3f n1 = set.contacts[set.active_contacts[1].contact].normal;
    EXPECT_TRUE(pipeline.forces.forces[0].isApprox(n0 * (0.002f / dt)));
    EXPECT_TRUE(pipeline.forces.forces[1].isApprox(n1 * (0.004f / dt)));
}

TEST(WarmStart, EveryRowStartsFromTheImpulseKeptUnderItsKey) {
    CompiledWorld world(scene::compile_world(resting_box(), contact_plugins()), SolverBackend::Dense);
    world.step(20);
    // A copy, not a reference: the next step renews the world's impulses, and the rows must be
    // compared with those from before it.
    const rcol::low::data::ImpulseMap kept = contacts(world).impulses;
    world.step();
    const auto& set = contacts(world);
    const auto& buffer = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>().buffers.unilateral;
    // An empty row list would let the loop pass without checking anything.
    ASSERT_FALSE(contact_scratch(world).rows.empty());
    for (const auto& row : contact_scratch(world).rows) {
        const auto& c = set.contacts[set.active_contacts[row.active_contact].contact];
        const auto pair = rc::utils::OrderedPair::from({c.collider_a, c.collider_b});
        // The key has to be built as the stage builds it: colliders in order, then the feature id,
        // then the row's index within its contact.
        const auto key = rcol::low::data::ContactLambdaKey{pair.first, pair.second, c.feature_id,
                                                           static_cast<std::uint32_t>(row.sub_index)};
        ASSERT_TRUE(kept.find(key).has_value());
        // Compared exactly, so a start value that was scaled or rounded on its way to the buffer
        // fails.
        EXPECT_EQ(buffer.lambda_at(row.row), *kept.find(key));
    }
}

// Three pushes, out of key order, leave two entries after `finish`: the repeated key holds 2, its
// later value, and not 1 or the sum 3.
TEST(ImpulseMap, KeepsTheLaterOfRepeatedKeys) {
    rcol::low::data::ImpulseMap map;
    map.push({1, 2, 7, 0}, 1.0f);
    map.push({0, 2, 7, 0}, 5.0f);
    map.push({1, 2, 7, 0}, 2.0f);
    map.finish();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find({1, 2, 7, 0}), 2.0f);
    EXPECT_EQ(map.find({0, 2, 7, 0}), 5.0f);
    EXPECT_EQ(map.find({0, 2, 7, 1}), std::nullopt);
    // Entries hold colliders in four bytes; a wider key is no stored one's alias.
    EXPECT_EQ(map.find({(std::uint64_t{1} << 32) + 1, 2, 7, 0}), std::nullopt);
    // Cut to four bytes, 2^32 + 2 is 2, which would wrongly match the stored {1, 2, 7, 0}.
    EXPECT_EQ(map.find({1, (std::uint64_t{1} << 32) + 2, 7, 0}), std::nullopt);
}

TEST(ImpulseMap, FindsAContactsRowsFromAnyStart) {
    rcol::low::data::ImpulseMap map;
    for (std::uint64_t lower = 0; lower < 10; ++lower) {
        // Only even lower colliders are stored, three rows each, so every odd one is a gap to
        // search for.
        for (std::uint32_t sub = 0; sub < 3; ++sub) map.push({2 * lower, 40, 7, sub}, float(10 * lower + sub));
    }
    map.finish();
    // The starts run to 31 for 30 entries, so positions at and past the end are tried too.
    for (std::size_t start = 0; start <= map.size() + 1; ++start) {
        for (std::uint64_t lower = 0; lower < 10; ++lower) {
            std::size_t from = start;
            // No row has sub index 5, yet the contact's rows are found: the search goes by the
            // other three parts of the key.
            const auto rows = map.find_contact({2 * lower, 40, 7, 5}, from);
            EXPECT_EQ(rows.find(0), float(10 * lower));
            EXPECT_EQ(rows.find(2), float(10 * lower + 2));
            EXPECT_EQ(rows.find(3), std::nullopt);
            // `from` ends just past the contact's rows: for `lower` 4 these are entries 12 to 14,
            // so it becomes 15.
            EXPECT_EQ(from, 3 * (lower + 1));
            // A contact without impulses has none, and the next search starts where it would lie.
            from = start;
            EXPECT_EQ(map.find_contact({2 * lower + 1, 40, 7, 0}, from).find(0), std::nullopt);
            // Collider 9 would lie between 8 and 10, again at entry 15.
            EXPECT_EQ(from, 3 * (lower + 1));
        }
    }
}

TEST(StepScratch, RowsLeftByAnotherWorldNeverReachTheNextOne) {
    CompiledWorld touching(scene::compile_world(resting_box(), contact_plugins()), SolverBackend::Dense);
    CompiledWorld apart(scene::compile_world(resting_box(), contact_plugins()), SolverBackend::Dense);
    rc::sim::World& a = touching.world;
    rc::sim::World& b = apart.world;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), touching.model);
    a.step(*scratch, 0, SolverBackend::Dense);
    a.step(*scratch, 0, SolverBackend::Dense);
    // There must be rows to leave behind, or the empty lists at the end would prove nothing.
    ASSERT_FALSE(scratch->entries.get<ContactPipelineData>().rows.empty());
    // Lifts the second box well clear of the plane, so its step has no contact with which to
    // overwrite the first world's rows; the stage has to clear them itself.
    b.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos[2] = 5.0f;
    b.step(*scratch, 1, SolverBackend::Dense);
    EXPECT_TRUE(scratch->entries.get<ContactPipelineData>().rows.empty());
    EXPECT_TRUE(scratch->entries.get<ContactPipelineData>().forces.forces.empty());
}

TEST(DisabledContacts, EmptyTheContactsAndKeepTheImpulses) {
    CompiledWorld world(scene::compile_world(resting_box(), contact_plugins()), SolverBackend::Dense);
    world.step(3);
    const std::size_t impulses = contacts(world).impulses.size();
    // Guards the last check against comparing zero with zero.
    ASSERT_GT(impulses, 0u);
    // The option is changed on the compiled model between steps, and the very next step has to
    // heed it.
    world.model.components_mut().get_mut<rc::model::options::Options>().disable_contacts = true;
    world.step();
    EXPECT_TRUE(contacts(world).contacts.empty());
    EXPECT_TRUE(contacts(world).active_contacts.empty());
    EXPECT_EQ(contacts(world).impulses.size(), impulses);
}

}  // namespace
}  // namespace contact_test
