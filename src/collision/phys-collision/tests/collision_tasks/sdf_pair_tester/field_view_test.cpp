/*
 * Checks the steps that lead from a pair of shapes to a contact candidate. sdf_pair_field_view
 * turns a shape into a distance field with a domain, or gives nothing if its sizes are unusable.
 * SdfPairFrame places the second field in the first one's axes and finds the box where the
 * surfaces may touch, and optimize_sdf_query_point moves a seed from that box towards the deepest
 * mutual penetration. The expected numbers follow from spheres and boxes worked out by hand.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/descent.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/task.hpp"
#include "phys_collision/shapes/container.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// Holds no SDF, so the analytic shapes must do without it and any SDF handle fails to resolve.
const shapes::ShapeContainer empty_container;
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(SdfPairFieldView, AnalyticShapesNeedUsableSizesAndGrowTheirDomainByTheMargin) {
    struct Case {
        const char* name;
        SdfPairShape shape;
        float margin;
        // An empty value means that no view is expected.
        std::optional<Eigen::Vector3f> domain_max;
        Eigen::Vector3f bound_max;
    };
    // The margin widens the domain but not the shape's own bound: the capsule reaches 1 + 0.5 =
    // 1.5 along y, and its domain 1.75. Without height a capsule is still a sphere and is
    // accepted, while a cylinder becomes a flat disc and is refused. 3e38 + 3e38 exceeds the
    // largest float, about 3.4e38, so that sphere has no finite domain.
    const Case cases[] = {
        {"sphere", shape::Sphere{0.5f}, 0.1f, Eigen::Vector3f::Constant(0.6f), Eigen::Vector3f::Constant(0.5f)},
        {"sphere, NaN margin as 0", shape::Sphere{0.5f}, nan, Eigen::Vector3f::Constant(0.5f),
         Eigen::Vector3f::Constant(0.5f)},
        {"sphere of radius 0", shape::Sphere{0.0f}, 0.1f, std::nullopt, {}},
        {"sphere whose grown domain overflows", shape::Sphere{3e38f}, 3e38f, std::nullopt, {}},
        {"cuboid", shape::Cuboid{Eigen::Vector3f(1, 2, 3)}, 0.5f, Eigen::Vector3f(1.5f, 2.5f, 3.5f),
         Eigen::Vector3f(1, 2, 3)},
        {"flat cuboid", shape::Cuboid{Eigen::Vector3f(1, 0, 3)}, 0.5f, std::nullopt, {}},
        {"capsule", shape::Capsule{1, 0.5f}, 0.25f, Eigen::Vector3f(0.75f, 1.75f, 0.75f),
         Eigen::Vector3f(0.5f, 1.5f, 0.5f)},
        {"capsule of no height", shape::Capsule{0, 0.5f}, 0.0f, Eigen::Vector3f::Constant(0.5f),
         Eigen::Vector3f::Constant(0.5f)},
        {"capsule of infinite height", shape::Capsule{inf, 0.5f}, 0.0f, std::nullopt, {}},
        {"cylinder", shape::Cylinder{1, 0.5f}, 0.25f, Eigen::Vector3f(0.75f, 1.25f, 0.75f),
         Eigen::Vector3f(0.5f, 1, 0.5f)},
        {"cylinder of no height", shape::Cylinder{0, 0.5f}, 0.0f, std::nullopt, {}},
        {"SDF not in the container", shape::Sdf{1ull << 32}, 0.0f, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = sdf_pair_field_view(c.shape, empty_container, c.margin);
        ASSERT_EQ(view.has_value(), c.domain_max.has_value());
        if (!view) continue;
        EXPECT_EQ(view->domain().max, *c.domain_max);
        // The domain is symmetric about the shape's centre.
        EXPECT_EQ(view->domain().min, -*c.domain_max);
        EXPECT_EQ(view->shape_bound().max, c.bound_max);
    }
}

TEST(SdfPairFrame, PlacesTheSecondShapeAndBoundsWhereTheSurfacesMayTouch) {
    const SdfPairFieldView a = *sdf_pair_field_view(shape::Sphere{1.0f}, empty_container, 0.2f);
    const SdfPairFieldView b = *sdf_pair_field_view(shape::Cuboid{Eigen::Vector3f(0.5f, 2, 2)}, empty_container, 0.2f);
    SdfPair record;
    // A quarter turn about z takes A's +x to world +y, so the world offset (0, 1.4, 0) becomes
    // (1.4, 0, 0) in A's axes.
    record.orientation_a = Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitZ()));
    record.orientation_b = record.orientation_a;
    record.offset = Eigen::Vector3f(0, 1.4f, 0);  // A's and B's +x point along world +y
    record.margin = 0.2f;
    const SdfPairFrame frame(a, b, record);
    ASSERT_TRUE(frame.found);
    EXPECT_TRUE(frame.c.isApprox(Eigen::Vector3f(1.4f, 0, 0), 1e-6f));
    // Where the sphere, the box and both grown by half the margin overlap.
    EXPECT_TRUE(frame.query_box.min.isApprox(Eigen::Vector3f(0.8f, -1.1f, -1.1f), 1e-5f));
    EXPECT_TRUE(frame.query_box.max.isApprox(Eigen::Vector3f(1.1f, 1.1f, 1.1f), 1e-5f));
    // The point lies 0.05 inside the sphere's surface at x = 1 and 0.05 inside the box's face at x
    // = 0.9. The gradient points out of that face, towards the sphere's centre.
    const auto sample = std::get<SdfPairSample>(frame.sample(a, b, Eigen::Vector3f(0.95f, 0, 0)));
    EXPECT_NEAR(sample.distance_a, -0.05f, 1e-6f);
    EXPECT_NEAR(sample.distance_b, -0.05f, 1e-6f);
    EXPECT_TRUE(sample.gradient_b.isApprox(-Eigen::Vector3f::UnitX(), 1e-6f));

    record.offset = Eigen::Vector3f(0, 1.75f, 0);  // 0.25 apart, margin 0.2
    // Grown by 0.1 each, the sphere ends at 1.1 and the box begins at 1.15, so there is no box to
    // search.
    EXPECT_FALSE(SdfPairFrame(a, b, record).found);
}

TEST(SdfPairDescent, WithoutIterationsTheSeedIsTheResult) {
    const SdfPairFieldView a = *sdf_pair_field_view(shape::Sphere{1.0f}, empty_container, 0.0f);
    const SdfPairFieldView b = *sdf_pair_field_view(shape::Sphere{1.0f}, empty_container, 0.0f);
    SdfPair record;
    record.offset = Eigen::Vector3f(1.5f, 0, 0);
    const SdfPairFrame frame(a, b, record);
    SdfPairConfig config;
    config.iterations = 0;
    // Inside both spheres, but well off the centre line, so any step taken would show in the exact
    // comparison.
    const Eigen::Vector3f seed(0.7f, 0.3f, 0.1f);
    EXPECT_EQ(optimize_sdf_query_point(a, b, frame, seed, config)->point, seed);
    config.iterations = 10;
    const auto optimized = optimize_sdf_query_point(a, b, frame, halton_point(3, frame.query_box), config);
    ASSERT_TRUE(optimized.has_value());
    // The deepest mutual penetration, 0.5, lies at either end of the lens on the centre line.
    EXPECT_NEAR(std::min(optimized->distance_a, optimized->distance_b), -0.5f, 0.005f);
    EXPECT_LT((optimized->point - Eigen::Vector3f(0.5f, 0, 0)).norm(), 0.05f);
}

}  // namespace
}  // namespace phys_collision::collision_tasks::sdf_pair_tester
