/*
 * Checks how candidate contacts between two SDF shapes are merged, thinned out and turned into a
 * manifold. Candidates go through SdfContactSetBuilder::push, which merges near duplicates on
 * arrival; into_manifold then drops those far behind the deepest contact's plane and keeps a
 * well-spread few. The helper reduce() runs both steps with a default SdfPair, so the resulting
 * points can be compared with the candidates' own coordinates. The last test covers the change to
 * world axes and the flipped order.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_set.hpp"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// Puts the second surface's point at depth below the first along the normal, so changing the depth
// also moves point_b.
SdfContactCandidate at(Eigen::Vector3f point, float depth = 0.1f, Eigen::Vector3f normal = Eigen::Vector3f::UnitZ()) {
    return {point, point - depth * normal, normal, depth};
}

ConcaveManifold reduce(const std::vector<SdfContactCandidate>& candidates, const SdfPairConfig& config = {}) {
    SdfContactSetBuilder builder;
    for (const auto& candidate : candidates) builder.push(candidate, config);
    return builder.into_manifold(SdfPair{}, config);
}

std::vector<Eigen::Vector3f> points_of(const ConcaveManifold& manifold) {
    std::vector<Eigen::Vector3f> points;
    for (std::size_t i = 0; i < manifold.count; ++i) points.push_back(manifold.contacts[i].point);
    return points;
}

TEST(SdfPairConfig, DefaultsAreTheDocumentedSettings) {
    // Several tests below use these defaults and choose their distances just to either side of
    // them, so a changed default can turn up there too.
    const SdfPairConfig config;
    EXPECT_EQ(config.initial_points, 40u);
    EXPECT_EQ(config.iterations, 10u);
    EXPECT_EQ(config.max_contacts, 4u);
    EXPECT_EQ(config.objective_tolerance, 1e-5f);
    EXPECT_EQ(config.gradient_tolerance, 1e-5f);
    EXPECT_EQ(config.initial_step, 1.0f);
    EXPECT_EQ(config.step_shrink, 0.5f);
    EXPECT_EQ(config.armijo_coefficient, 0.1f);
    EXPECT_EQ(config.min_step, 1e-5f);
    EXPECT_EQ(config.merge_distance, 0.001f);
    EXPECT_EQ(config.plane_tolerance, 0.005f);
    EXPECT_EQ(config.normal_merge_cosine, 0.995f);
    EXPECT_EQ(config.separation_cosine, 0.70710677f);
}

TEST(SdfContactSetBuilder, NearbyCandidatesMergeIntoTheDeeperOnlyWithAlignedNormals) {
    const auto tilted = [](float degrees) {
        return Eigen::Vector3f(std::sin(degrees * 3.14159265f / 180), 0, std::cos(degrees * 3.14159265f / 180));
    };
    const Eigen::Vector3f nudge(0.0005f, 0, 0);
    // The merge limit for normals is a cosine of 0.995. At 3 degrees the cosine is 0.9986 and the
    // two merge; at 10 degrees it is 0.9848 and both stay.
    for (const auto& [degrees, kept] : {std::pair{3.0f, 1u}, std::pair{10.0f, 2u}}) {
        SdfContactSetBuilder builder;
        builder.push(at(Eigen::Vector3f::Zero(), 0.1f), {});
        // Built by hand because at() with a depth of 0.2 would put point_b 0.1 lower, beyond the
        // merge distance. Here both surface points are 0.0005 from the first candidate's, and the
        // normals alone decide.
        builder.push({nudge, nudge - 0.1f * Eigen::Vector3f::UnitZ(), tilted(degrees), 0.2f}, {});
        ASSERT_EQ(builder.candidates().size(), kept) << degrees;
        EXPECT_EQ(builder.candidates()[0].depth, kept == 1 ? 0.2f : 0.1f);
    }
    SdfContactSetBuilder builder;  // apart on the second surface only: both stay
    builder.push(at(Eigen::Vector3f::Zero(), 0.1f), {});
    // The points on the first surface coincide, but those on the second are 0.002 apart, twice the
    // merge distance.
    builder.push(at(Eigen::Vector3f::Zero(), 0.102f), {});
    EXPECT_EQ(builder.candidates().size(), 2u);
}

TEST(SdfContactSetBuilder, CandidatesFarBehindTheDeepestContactsPlaneAreDropped) {
    const ConcaveManifold manifold =
        reduce({at({1, 0, -0.006f}, 0.05f), at({0, 0, 0}, 0.2f), at({0, 1, -0.004f}, 0.05f)});
    EXPECT_EQ(points_of(manifold), (std::vector<Eigen::Vector3f>{{0, 0, 0}, {0, 1, -0.004f}}));
}

TEST(SdfContactSetBuilder, PruningKeepsTheDeepestThenTheFarthestSpread) {
    // The corners and edge midpoints of a square, all equally deep.
    const std::vector<SdfContactCandidate> square = {at({-1, -1, 0}), at({0, -1, 0}), at({1, -1, 0}), at({1, 0, 0}),
                                                     at({1, 1, 0}),   at({0, 1, 0}),  at({-1, 1, 0}), at({-1, 0, 0})};
    // With equal depths the first candidate pushed starts, followed by the opposite corner. The
    // two corners left are equally far from both, and (1, −1) was pushed earlier.
    EXPECT_EQ(points_of(reduce(square)),
              (std::vector<Eigen::Vector3f>{{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}}));
    std::vector<SdfContactCandidate> deeper_last = square;
    deeper_last.back().depth = 0.3f;
    SdfPairConfig two;
    two.max_contacts = 2;
    // From (−1, 0), the corners (1, −1) and (1, 1) are both √5 away and the midpoint (1, 0) only
    // 2; the corner pushed first wins the tie.
    EXPECT_EQ(points_of(reduce(deeper_last, two)), (std::vector<Eigen::Vector3f>{{-1, 0, 0}, {1, -1, 0}}));
    SdfPairConfig none;
    none.max_contacts = 0;
    EXPECT_EQ(reduce(square, none).count, 0u);
    SdfPairConfig many;
    // A limit above four still gives four contacts.
    many.max_contacts = 9;
    EXPECT_EQ(reduce(square, many).count, 4u);
}

TEST(ConcaveManifold, FromContactsTakesTheFirstFourInWorldAxesAndTurnsFlippedPairsRound) {
    SdfPair record;
    record.orientation_a = Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 2).normalized()));
    record.offset = Eigen::Vector3f(0.3f, -0.2f, 0.9f);
    std::vector<SdfContactCandidate> six;
    for (int i = 0; i < 6; ++i) six.push_back(at(Eigen::Vector3f(0.1f * i, 0.2f, 0.3f), 0.01f * (i + 1)));
    const ConcaveManifold manifold = ConcaveManifold::from_contacts(six, record);
    ASSERT_EQ(manifold.count, 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const ConcaveContact& contact = manifold.contacts[i];
        EXPECT_EQ(contact.feature_id, i);
        EXPECT_EQ(contact.offset, record.offset);
        // The candidate's normal is in A's axes and points the opposite way to the manifold's, so
        // it is rotated and negated.
        EXPECT_TRUE(contact.normal.isApprox(-(record.orientation_a * Eigen::Vector3f::UnitZ())));
        EXPECT_TRUE(contact.point.isApprox(record.orientation_a * six[i].point_a));
        EXPECT_EQ(contact.depth, six[i].depth);
    }
    record.flip = 1;
    const ConcaveManifold flipped = ConcaveManifold::from_contacts(six, record);
    for (std::size_t i = 0; i < 4; ++i) {
        // The point on the other surface, taken from the other shape's origin.
        const Eigen::Vector3f on_b = record.orientation_a * six[i].point_b - record.offset;
        EXPECT_TRUE(flipped.contacts[i].point.isApprox(on_b, 1e-5f)) << i;
        EXPECT_EQ(flipped.contacts[i].normal, -manifold.contacts[i].normal);
        EXPECT_EQ(flipped.contacts[i].offset, -record.offset);
        EXPECT_EQ(flipped.contacts[i].depth, manifold.contacts[i].depth);
    }
}

}  // namespace
}  // namespace phys_collision::collision_tasks::sdf_pair_tester
