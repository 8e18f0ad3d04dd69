// The narrow phase on demand against the step's own collision stage: the
// same pairs at the same poses give the same contacts, and each call
// forgets the last.

#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/query.hpp"

#include "rararerud_broadphase/impls/data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace contact_test {
namespace {

using rararerud_collision::query::NarrowPhaseQuery;
using rararerud_collision::query::NarrowPhaseResult;
using rc::utils::OrderedPair;

/// A floor, a box on it, a ball leaning on the box and resting on the
/// floor, and a second ball on the box's link, inside the box.
struct Scene {
    // Empty until the constructor body has assembled the scene; the accessors below dereference it
    // without a check.
    std::unique_ptr<CompiledWorld> world;
    // These four are collider indices, used to form pairs. Transforms are indexed by link instead,
    // which is why ball_link is kept separately.
    std::uint64_t floor = 0;
    std::uint64_t box = 0;
    std::uint64_t ball = 0;
    std::uint64_t inner = 0;
    /// The ball's low-level link.
    std::uint64_t ball_link = 0;

    Scene() {
        // The box's half height is 0.5 and its centre sits at 0.499, so it starts 1 mm into the
        // floor. The ball is placed the same way: its centre at x = 0.799 and z = 0.299 with
        // radius 0.3 puts it 1 mm into both the box's side and the floor.
        auto box_body = free_box("box", 1.0f, Eigen::Vector3f::Constant(0.5f), {0, 0, 0.5f - 0.001f},
                                 with_contact(scene::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}, Eigen::Vector3f::Zero(), "box"), 0.5f));
        box_body.link.geoms.push_back(with_contact(scene::geom(ShapeType::Sphere, {0.2f, 0, 0}, Eigen::Vector3f::Zero(), "inner"), 0.5f));
        auto w = contact_world({box_body, free_ball("ball", 1.0f, 0.3f, {0.8f - 0.001f, 0.1f, 0.3f - 0.001f},
                                                    with_contact(scene::geom(ShapeType::Sphere, {0.3f, 0, 0}, Eigen::Vector3f::Zero(), "ball"), 0.5f))},
                               all_solvers().front());
        w.hierarchy.geoms.push_back(with_contact(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f::Zero(), "floor"), 0.5f));
        world = std::make_unique<CompiledWorld>(scene::compile_world(std::move(w), contact_plugins()), all_solvers().front().backend);
        floor = world->collider("floor");
        box = world->collider("box");
        ball = world->collider("ball");
        inner = world->collider("inner");
        ball_link = world->low_link("ball");
        // One step fills the scratch with the pairs and contacts that the tests compare against.
        // Without it step_pairs and contacts would have nothing from this scene.
        world->step();
    }

    const rc::model::Model& model() const { return world->model; }
    // A view into the world's state, not a copy, so stepping the world again may change what it
    // shows.
    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms() const {
        return world->world.state.components.get<rc::data::kinematics::GlobalTransforms>().transforms;
    }
    const std::vector<OrderedPair>& step_pairs() const {
        return world->scratch->entries.get<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs;
    }
};

// Compares records in order and with exact floats: both sides should come from the same
// computation on the same input, so no tolerance is given.
void expect_same_records(const std::vector<rcol::low::data::ContactRecord>& got,
                         const std::vector<rcol::low::data::ContactRecord>& expected) {
    // Stops before the loop could index past the end of expected. It leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].link_a, expected[i].link_a);
        EXPECT_EQ(got[i].link_b, expected[i].link_b);
        EXPECT_EQ(got[i].collider_a, expected[i].collider_a);
        EXPECT_EQ(got[i].collider_b, expected[i].collider_b);
        EXPECT_EQ(got[i].normal, expected[i].normal);
        EXPECT_EQ(got[i].point, expected[i].point);
        EXPECT_EQ(got[i].depth, expected[i].depth);
        EXPECT_EQ(got[i].feature_id, expected[i].feature_id);
    }
}

TEST(NarrowPhaseQuery, TheStepsPairsAtTheStepsPosesGiveTheStepsContacts) {
    Scene scene;
    // Box on floor, ball on floor and ball against box must all be present, or the comparison
    // would cover too little.
    ASSERT_GE(scene.step_pairs().size(), 3u);
    NarrowPhaseQuery query;
    const NarrowPhaseResult result =
        query.compute(scene.model().components(), scene.transforms(), scene.step_pairs());
    const auto& stepped = contacts(*scene.world);
    // Box and ball on the floor, and the ball against the box; the inner ball shares the box's link.
    ASSERT_GE(stepped.contacts.size(), 6u);
    expect_same_records(query.contacts().contacts, stepped.contacts);
    EXPECT_EQ(query.contacts().pair_map.size(), stepped.pair_map.size());
    const auto& first = stepped.contacts.front();
    // first_pair names the pair of the first contact found, which need not be the first pair
    // passed in. The pair count is that of the input.
    EXPECT_EQ(result, (NarrowPhaseResult{OrderedPair::from({first.collider_a, first.collider_b}),
                                         stepped.contacts.size(), scene.step_pairs().size(), false}));
    // The query stops at contact records and leaves active_contacts unfilled.
    EXPECT_TRUE(query.contacts().active_contacts.empty());
}

TEST(NarrowPhaseQuery, EachCallReportsOnlyItsOwnPairs) {
    Scene scene;
    NarrowPhaseQuery query;
    const auto& model = scene.model().components();
    const std::vector<OrderedPair> box_and_ball = {OrderedPair::from({scene.box, scene.ball})};
    // Same link: never handed to the narrow phase, though they overlap.
    const std::vector<OrderedPair> box_and_inner_ball = {OrderedPair::from({scene.box, scene.inner})};
    // Fills the query with the contacts of all pairs, so that leftovers would show up in the
    // narrower call that follows.
    query.compute(model, scene.transforms(), scene.step_pairs());
    const NarrowPhaseResult ball = query.compute(model, scene.transforms(), box_and_ball);
    EXPECT_EQ(ball.first_pair, box_and_ball.front());
    EXPECT_EQ(ball.num_pairs, 1u);
    EXPECT_FALSE(ball.no_collision);
    for (const auto& record : query.contacts().contacts) {
        EXPECT_EQ(OrderedPair::from({record.collider_a, record.collider_b}), box_and_ball.front());
    }
    EXPECT_EQ(ball.num_contacts, query.contacts().contacts.size());

    const NarrowPhaseResult none{std::nullopt, 0, 0, true};
    EXPECT_EQ(query.compute(model, scene.transforms(), {}), none);
    // num_pairs counts what the caller passed, so the skipped pair still gives 1, whereas the
    // empty list above gives 0.
    EXPECT_EQ(query.compute(model, scene.transforms(), box_and_inner_ball),
              (NarrowPhaseResult{std::nullopt, 0, 1, true}));

    // The previous call found nothing, so the query is refilled to give clear() something to
    // remove.
    query.compute(model, scene.transforms(), box_and_ball);
    query.clear();
    EXPECT_TRUE(query.contacts().contacts.empty());
    EXPECT_TRUE(query.contacts().pair_map.empty());
}

TEST(NarrowPhaseQuery, MovedTransformsMoveTheContacts) {
    Scene scene;
    NarrowPhaseQuery query;
    // A copy is edited, so the world keeps its poses and the same query can be run with both sets.
    std::vector<tarquen_math::spatial::transform::PluckerTransform> lifted(scene.transforms().begin(),
                                                                          scene.transforms().end());
    // The ball lifted clear of the floor and the box.
    lifted.at(scene.ball_link).translation.z() += 1.0f;
    const std::vector<OrderedPair> ball_pairs = {OrderedPair::from({scene.floor, scene.ball}), OrderedPair::from({scene.box, scene.ball})};
    // The pairs are identical in both calls, so only the transforms can account for the different
    // outcome.
    EXPECT_FALSE(query.compute(scene.model().components(), scene.transforms(), ball_pairs).no_collision);
    EXPECT_TRUE(query.compute(scene.model().components(), lifted, ball_pairs).no_collision);
}

TEST(NarrowPhaseQuery, AColliderBeyondTheTableIsRefused) {
    Scene scene;
    NarrowPhaseQuery query;
    // The scene has four colliders, so index 9 lies outside the table and must raise a Panic.
    const std::vector<OrderedPair> beyond = {OrderedPair::from({scene.box, 9})};
    EXPECT_THROW(query.compute(scene.model().components(), scene.transforms(), beyond), vorrik_utils::Panic);
}

}  // namespace
}  // namespace contact_test
