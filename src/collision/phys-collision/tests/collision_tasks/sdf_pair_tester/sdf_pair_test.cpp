// SDF pairs against the exact answers of spheres touching spheres, box faces
// and the sides of capsules and cylinders: depth, normal and contact point,
// in both shape orders and under a rotation of the whole scene.

#include "../support.hpp"
#include "../../shapes/sdf/sampled_field.hpp"

#include "phys_collision/collision_tasks/sdf_pair_tester/task.hpp"
#include "phys_collision/shapes/sdf/shape.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace phys_collision::testing {
namespace {

using collision_tasks::Batches;
using collision_tasks::SdfPairConfig;
using shapes::sdf::shape::SdfShape;

constexpr float kRadius = 0.5f;
// The sampled sphere's distances are within about 0.002 of the exact ones
// near its surface (cells of 1/16), and the descent stops on a flat objective.
constexpr float kDepthTolerance = 0.01f;
// Against a flat face the depth falls off only as d²/(2r) with the distance d
// from the deepest point, so the point is known to within sqrt(2r × depth tolerance).
const float kPointTolerance = std::sqrt(2.0f * kRadius * kDepthTolerance);
const float kNormalCosine = std::cos(0.1f);

// A container holding sampled spheres of radius 0.5 (and 0.3) around their origin.
struct SphereShapes {
    shapes::ShapeContainer container;
    shape::Sdf large;
    shape::Sdf small;

    SphereShapes() {
        large = shape::Sdf{insert(kRadius)};
        small = shape::Sdf{insert(0.3f)};
    }

    std::uint64_t insert(float radius) {
        const sdf_test::Aabb3 root{Eigen::Vector3f::Constant(-2 * radius), Eigen::Vector3f::Constant(2 * radius)};
        return container.insert(
            shapes::SDF_KIND,
            SdfShape(sdf_test::uniform_field(root, 5, [&](const Eigen::Vector3f& p) { return p.norm() - radius; }),
                     {Eigen::Vector3f::Constant(-radius), Eigen::Vector3f::Constant(radius)}));
    }
};

const SphereShapes& spheres() {
    static const SphereShapes shapes;
    return shapes;
}

std::vector<std::pair<std::uint64_t, ConcaveManifold>> run(const std::vector<PairInput>& inputs, float margin,
                                                           const SdfPairConfig& config = {}) {
    Batches batches;
    batches.sdf_pair_config() = config;
    Recorder recorder;
    for (std::size_t i = 0; i < inputs.size(); ++i) batches.push(100 + i, inputs[i], spheres().container, margin);
    batches.execute(spheres().container, recorder);
    EXPECT_TRUE(recorder.convex.empty());
    return recorder.concave;
}

// One pair and the exact contact of its first shape: normal from B toward A,
// depth, and the deepest point of A as an offset from A's origin.
struct Expected {
    std::string name;
    PairInput input;
    float margin;
    Eigen::Vector3f normal;
    float depth;
    Eigen::Vector3f point;
};

// The sampled sphere A at the origin touching B along +x; B's surface crosses
// the x axis at `b_surface`.
Expected along_x(std::string name, Shape b, float b_centre, float b_surface, float margin = 0.0f) {
    const Eigen::Quaternionf spin = rotation(35, Eigen::Vector3f::UnitX());  // keeps B's faces and axis facing A
    return {
        std::move(name),
        {spheres().large, std::move(b), Eigen::Vector3f(b_centre, 0, 0), rotation(70, Eigen::Vector3f(1, 2, 3)), spin},
        margin,
        -Eigen::Vector3f::UnitX(),
        kRadius - b_surface,
        Eigen::Vector3f(kRadius, 0, 0)};
}

// The whole scene turned by `turn`.
Expected turned(Expected e, const Eigen::Quaternionf& turn) {
    e.input.offset = turn * e.input.offset;
    e.input.orientation_a = turn * e.input.orientation_a;
    e.input.orientation_b = turn * e.input.orientation_b;
    e.normal = turn * e.normal;
    e.point = turn * e.point;
    return e;
}

// The same contact seen from B: the point moves to B's surface and B's origin.
Expected from_b(Expected e) {
    e.point = e.point + e.depth * e.normal - e.input.offset;
    e.normal = -e.normal;
    e.input = swapped(e.input);
    return e;
}

std::vector<Expected> cases() {
    const std::vector<Expected> base = {
        along_x("sampled sphere", spheres().small, 0.7f, 0.4f),
        along_x("exact sphere", shape::Sphere{0.3f}, 0.75f, 0.45f),
        along_x("cuboid face", shape::Cuboid{Eigen::Vector3f(0.3f, 0.6f, 0.6f)}, 0.75f, 0.45f),
        along_x("capsule side", shape::Capsule{0.4f, 0.2f}, 0.62f, 0.42f),
        along_x("cylinder side", shape::Cylinder{0.4f, 0.2f}, 0.65f, 0.45f),
        along_x("sphere within the margin", shape::Sphere{0.3f}, 0.85f, 0.55f, 0.1f),
    };
    std::vector<Expected> all;
    for (const Expected& e : base) {
        const Expected t = turned(e, rotation(50, Eigen::Vector3f(-1, 3, 2)));
        all.push_back(e);
        all.push_back(t);
        all.push_back(from_b(t));
        all.back().name += " (from B)";
    }
    return all;
}

TEST(SdfPairTest, ContactsMatchTheExactAnswerInEitherShapeOrder) {
    for (const Expected& e : cases()) {
        SCOPED_TRACE(e.name);
        const auto reports = run({e.input}, e.margin);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, 100u);
        const ConcaveManifold& manifold = reports[0].second;
        ASSERT_GE(manifold.count, 1u);
        ASSERT_LE(manifold.count, 4u);
        const ConcaveContact& deepest = manifold.contacts[0];
        EXPECT_NEAR(deepest.depth, e.depth, kDepthTolerance);
        EXPECT_LT((deepest.point - e.point).norm(), kPointTolerance) << deepest.point.transpose();
        for (std::size_t i = 0; i < manifold.count; ++i) {
            const ConcaveContact& contact = manifold.contacts[i];
            EXPECT_GT(contact.normal.dot(e.normal), kNormalCosine) << contact.normal.transpose();
            EXPECT_LE(contact.depth, e.depth + kDepthTolerance);
            EXPECT_EQ(contact.offset, e.input.offset);
            EXPECT_EQ(contact.feature_id, i);
        }
        SdfPairConfig single;
        single.max_contacts = 1;
        const auto one = run({e.input}, e.margin, single);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].second.count, 1u);
        EXPECT_EQ(one[0].second.contacts[0].point, deepest.point);
    }
}

TEST(SdfPairTest, PairsOutOfReachOrWithoutSeedsReportNothing) {
    const shape::Sphere ball{0.3f};
    const PairInput apart{spheres().large, ball, Eigen::Vector3f(0, 0.95f, 0)};
    EXPECT_TRUE(run({apart}, 0.1f).empty());  // 0.15 apart, margin 0.1
    // Overlapping bounds, but the surfaces are 0.26 apart: even halfway between them
    // both distances exceed the margin.
    EXPECT_TRUE(run({{spheres().large, ball, Eigen::Vector3f(0.75f, 0.75f, 0)}}, 0.1f).empty());
    EXPECT_TRUE(run({{spheres().large, spheres().small, Eigen::Vector3f(1.5f, 0, 0)}}, 0.5f).empty());
    SdfPairConfig seedless;
    seedless.initial_points = 0;
    const PairInput touching{spheres().large, ball, Eigen::Vector3f(0, 0.7f, 0)};
    EXPECT_TRUE(run({touching}, 0.0f, seedless).empty());
    EXPECT_EQ(run({touching}, 0.0f).size(), 1u);
}

TEST(SdfPairTest, EveryPairOfABatchReachesTheCallbackWithItsOwnUserValue) {
    const shape::Sdf unknown{0x7700000001ull};
    const auto reports = run({{spheres().large, shape::Sphere{0.3f}, Eigen::Vector3f(0.7f, 0, 0)},
                              {spheres().large, shape::Sphere{0.3f}, Eigen::Vector3f(3, 0, 0)},  // out of reach
                              {unknown, shape::Sphere{0.3f}, Eigen::Vector3f::Zero()},           // no such shape
                              {shape::Capsule{0.2f, 0.3f}, spheres().small, Eigen::Vector3f(0, 0.7f, 0)},
                              {spheres().large, shape::Sphere{0.0f}, Eigen::Vector3f::Zero()}},  // unusable size
                             0.0f);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, 100u);
    EXPECT_EQ(reports[1].first, 103u);
    EXPECT_NEAR(reports[1].second.contacts[0].depth, 0.1f, kDepthTolerance);
}

TEST(SdfPairTest, ABatchWithoutAContainerStops) {
    collision_tasks::sdf_pair_tester::SdfPairTask task;
    collision_tasks::BatchesReductionContext context;
    Recorder recorder;
    try {
        task.execute_batch({}, context, recorder, nullptr, SdfPairConfig{});
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "ShapeContainer is required for SDF pair collision");
    }
}

}  // namespace
}  // namespace phys_collision::testing
