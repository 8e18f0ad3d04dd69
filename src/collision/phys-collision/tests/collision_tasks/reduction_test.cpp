/*
 * Checks how contacts gathered from several sub-pairs become one manifold. The ReductionContext
 * tests create a key, optionally turn it into a concave pair with an expected number of
 * completions, and feed manifolds to on_pair_complete, while a Recorder collects what is reported.
 * The ConcaveReduction tests skip the keys and call reduce_concave_contacts directly on contacts
 * built by at(), to pin down which contacts survive and which comes first.
 */
#include "support.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

using collision_tasks::BatchesReductionContext;
using collision_tasks::reduce_concave_contacts;

// Fills the contacts from slot 0 and counts them as it goes, so the list must fit m.contacts; the
// tests pass one or two.
ConvexContactManifold manifold_with(std::vector<ContactPoint> contacts,
                                    Eigen::Vector3f normal = Eigen::Vector3f::UnitY()) {
    ConvexContactManifold m;
    for (const auto& c : contacts) m.contacts[m.count++] = c;
    m.normal = normal;
    return m;
}

TEST(ReductionContext, DirectPairsReachTheCallbackOnlyWithContacts) {
    BatchesReductionContext context;
    Recorder recorder;
    const auto key = context.create_reduction_pair(42);
    context.on_pair_complete(key, ConvexContactManifold{}, recorder);
    EXPECT_TRUE(recorder.convex.empty());
    // The same key is completed a second time: a direct pair needs no expected count, and the
    // empty manifold before it neither reported anything nor used the key up.
    context.on_pair_complete(key, manifold_with({{Eigen::Vector3f::Zero(), 0.1f, 3}}), recorder);
    ASSERT_EQ(recorder.convex.size(), 1u);
    EXPECT_EQ(recorder.convex[0].user_value, 42u);
}

TEST(ReductionContext, AConcavePairReportsOnceWhenItsLastSubPairCompletes) {
    BatchesReductionContext context;
    Recorder recorder;
    const auto key = context.create_reduction_pair(9);
    // Must come before set_reduction_pair_count, which panics on a key that is still direct.
    context.set_to_concave_reduction(key);
    context.set_reduction_pair_count(key, 3);
    context.on_pair_complete(key, manifold_with({{Eigen::Vector3f(0, 0, 0), 0.1f, 0}}), recorder);
    // An empty manifold still counts as one of the three completions. Without that, a sub-pair
    // that misses would keep the whole pair from being reported.
    context.on_pair_complete(key, ConvexContactManifold{}, recorder);
    EXPECT_TRUE(recorder.concave.empty());
    context.on_pair_complete(key,
                             manifold_with({{Eigen::Vector3f(1, 0, 0), 0.2f, 1}, {Eigen::Vector3f(0, 0, 1), 0.05f, 2}},
                                           Eigen::Vector3f(0.6f, 0.8f, 0)),
                             recorder);
    ASSERT_EQ(recorder.concave.size(), 1u);
    EXPECT_EQ(recorder.concave[0].first, 9u);
    // The deepest first, then the deeper of the others; the second contact of
    // the tilted sub-pair shares the first's normal but lies apart from it, so
    // it stays too.
    const ConcaveManifold& reduced = recorder.concave[0].second;
    ASSERT_EQ(reduced.count, 3u);
    // Depths 0.2, 0.1 and 0.05 carry ids 1, 0 and 2, so the result is ordered by depth here and
    // not by arrival.
    EXPECT_EQ(reduced.contacts[0].feature_id, 1u);
    EXPECT_EQ(reduced.contacts[1].feature_id, 0u);
    EXPECT_EQ(reduced.contacts[1].normal, Eigen::Vector3f::UnitY());
    EXPECT_EQ(reduced.contacts[2].feature_id, 2u);

    // The reduction starts empty again for the next round.
    context.set_reduction_pair_count(key, 1);
    context.on_pair_complete(key, manifold_with({{Eigen::Vector3f(5, 0, 0), 0.3f, 7}}), recorder);
    ASSERT_EQ(recorder.concave.size(), 2u);
    EXPECT_EQ(recorder.concave[1].second.count, 1u);
}

TEST(ReductionContext, AStaleOrUnknownKeyIsABrokenInvariant) {
    BatchesReductionContext context;
    Recorder recorder;
    const auto key = context.create_reduction_pair(1);
    // One pair exists, so the next key has never been handed out.
    EXPECT_THROW(context.on_pair_complete(key + 1, ConvexContactManifold{}, recorder), vorrik_utils::Panic);
    EXPECT_THROW(context.set_reduction_pair_count(key, 2), vorrik_utils::Panic);  // not concave
    context.reset();
    EXPECT_THROW(context.on_pair_complete(key, ConvexContactManifold{}, recorder), vorrik_utils::Panic);
    const auto reused = context.create_reduction_pair(1);
    // The low 32 bits of a key name the slot and the high 32 bits its generation. After reset()
    // the slot is handed out again with a generation one higher, which is how the old key is told
    // apart from the new one although both name the same slot.
    EXPECT_EQ(reused & 0xffffffffu, key & 0xffffffffu);
    EXPECT_EQ(reused >> 32, (key >> 32) + 1);
}

ConcaveContact at(Eigen::Vector3f point, float depth, Eigen::Vector3f normal = Eigen::Vector3f::UnitY()) {
    return {Eigen::Vector3f::Zero(), normal, point, depth, 0};
}

TEST(ConcaveReduction, CoincidentContactsGiveOne) {
    const Eigen::Vector3f p(1, 2, 3);
    EXPECT_EQ(reduce_concave_contacts(std::vector{at(p, 0.1f), at(p, 0.3f), at(p, 0.2f)}).count, 1u);
    EXPECT_EQ(reduce_concave_contacts(std::vector{at(p, 0.1f), at(p + Eigen::Vector3f(0, 0, 1e-8f), 0.1f)}).count, 1u);
    // Two points a unit apart with different normals both stay; opposite normals at one point do not.
    const Eigen::Vector3f tilted(0.6f, 0.8f, 0);
    EXPECT_EQ(reduce_concave_contacts(std::vector{at(p, 0.1f), at(p + Eigen::Vector3f::UnitX(), 0.1f, tilted)}).count,
              2u);
    // Position outweighs the normal: at a single point even opposite normals leave one contact.
    EXPECT_EQ(reduce_concave_contacts(std::vector{at(p, 0.1f), at(p, 0.1f, -Eigen::Vector3f::UnitY())}).count, 1u);
}

TEST(ConcaveReduction, ManyContactsReduceToTheFourCornersStartingWithTheDeepest) {
    std::vector<ConcaveContact> contacts;
    for (int x = 0; x < 3; ++x) {
        for (int z = 0; z < 3; ++z) {
            // The normal leans away from the centre by a different amount at each grid point, so
            // no two of the nine contacts share one.
            const Eigen::Vector3f normal = Eigen::Vector3f(float(x - 1), 4, float(z - 1)).normalized();
            contacts.push_back(at(Eigen::Vector3f(float(x), 0, float(z)), 0.1f, normal));
        }
    }
    // x is the outer loop, so index 4 = 1 · 3 + 1 is the point (1, 0, 1).
    contacts[4].depth = 0.5f;  // the centre is deepest
    const ConcaveManifold reduced = reduce_concave_contacts(contacts);
    ASSERT_EQ(reduced.count, 4u);
    EXPECT_EQ(reduced.contacts[0].point, Eigen::Vector3f(1, 0, 1));
    // The centre must not be picked twice; which points fill the other three slots is not
    // compared.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NE(reduced.contacts[i].point, Eigen::Vector3f(1, 0, 1));
}

TEST(ConcaveReduction, EqualDepthsStartFromTheFarthestAlongTheBiasDirection) {
    // Equal depths: the position bias picks the contact farther along
    // (0.8991, 0.4103, 0.1526), though it comes last.
    const ConcaveManifold reduced = reduce_concave_contacts(
        std::vector{at(Eigen::Vector3f(0, 0, 0), 0.1f), at(Eigen::Vector3f(0, 0, 2), 0.1f),
                    at(Eigen::Vector3f(1, 0, 0), 0.1f)});
    ASSERT_GE(reduced.count, 1u);
    EXPECT_EQ(reduced.contacts[0].point, Eigen::Vector3f(1, 0, 0));
}

TEST(ConcaveReduction, FlatGroundKeepsTheCornersOfOneNormal) {
    std::vector<ConcaveContact> contacts;
    // Spelling out std::pair once fixes the element type for the whole list. The four contacts
    // share normal and depth, so it is their positions alone that keep them apart.
    for (const auto& [x, z] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
        contacts.push_back(at(Eigen::Vector3f(x, 0, z), 0.1f));
    }
    EXPECT_EQ(reduce_concave_contacts(contacts).count, 4u);
}

TEST(ConcaveReduction, NoContactsOrOnlyNanDepthsGiveNothing) {
    EXPECT_EQ(reduce_concave_contacts({}).count, 0u);
    // NaN compares false with every number, so a contact with such a depth can't be ranked and
    // must not come out as the deepest.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(reduce_concave_contacts(std::vector{at(Eigen::Vector3f::Zero(), nan)}).count, 0u);
}

}  // namespace
}  // namespace phys_collision::testing
