/*
 * Runs the worked examples through `run_one` one at a time and compares normal, offset and
 * contacts with the expected manifold. A second pass over the sphere pairs checks a geometric rule
 * that ties position, depth and normal together.
 */
#include "support.hpp"

#include <gtest/gtest.h>

namespace phys_collision::testing {
namespace {

// Compares the length of the difference, not single components. A NaN in the result fails the
// comparison.
void expect_near(const Eigen::Vector3f& got, const Eigen::Vector3f& expected, float tolerance, const std::string& what) {
    EXPECT_LT((got - expected).norm(), tolerance)
        << what << ": got " << got.transpose() << ", expected " << expected.transpose();
}

TEST(WorkedExamples, EachTesterGivesTheDerivedManifold) {
    for (const Case& c : worked_examples()) {
        SCOPED_TRACE(c.name);
        const ConvexContactManifold got = run_one(c.input, c.margin);
        // Guards the indexing below; a mismatch ends the whole test, so later examples don't run.
        ASSERT_EQ(got.count, c.contacts.size());
        // Without contacts the normal and offset are not compared.
        if (got.count == 0) continue;
        expect_near(got.normal, c.normal, c.tolerance, "normal");
        expect_near(got.offset, c.input.offset, c.tolerance, "offset of B");
        for (std::size_t i = 0; i < got.count; ++i) {
            expect_near(got.contacts[i].offset, c.contacts[i].offset, c.tolerance, "contact " + std::to_string(i));
            EXPECT_NEAR(got.contacts[i].depth, c.contacts[i].depth, c.tolerance) << "contact " << i;
            EXPECT_EQ(got.contacts[i].feature_id, c.contacts[i].feature_id) << "contact " << i;
        }
    }
}

TEST(WorkedExamples, MatchingPointOnTheSecondShapeLiesDepthAlongTheNormal) {
    // offset + depth × normal is on S2's surface: for a sphere S2 at distance
    // radius from its centre. Checked on the sphere-sphere examples.
    for (const Case& c : worked_examples()) {
        const auto* b = std::get_if<shape::Sphere>(&c.input.shape_b);
        if (b == nullptr || !std::holds_alternative<shape::Sphere>(c.input.shape_a)) continue;
        const ConvexContactManifold got = run_one(c.input, c.margin);
        for (std::size_t i = 0; i < got.count; ++i) {
            // For unit spheres 1.5 apart along z, the contact at z = 1 moves by -0.5 to z = 0.5,
            // which is 1 from the second centre.
            const Eigen::Vector3f on_b = got.contacts[i].offset + got.normal * got.contacts[i].depth;
            EXPECT_NEAR((on_b - c.input.offset).norm(), b->radius, c.tolerance) << c.name;
        }
    }
}

}  // namespace
}  // namespace phys_collision::testing
