/*
 * Checks sphere against triangle contacts at three levels: the point classifier alone, the wide
 * tester for plain and terrain triangles, and a whole batch holding one flipped terrain record.
 * The same right triangle with unit legs serves nearly everywhere, so expected values follow by
 * hand from the sphere's centre. `run` joins the middle level's tests: it fills every lane with
 * one pair and hands back lane 0 in the triangle's frame, where it is compared with the tables.
 * The batch test repeats one terrain case from those tables in the opposite shape order.
 */
#include "phys_collision/collision_tasks/runner.hpp"
#include "phys_collision/collision_tasks/sphere_triangle_tester.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace phys_collision::collision_tasks {
namespace {

using Eigen::Vector3f;
using lanes::F32x4;
using lanes::Vec3x4;

// a = 0, b = x, c = z: the front normal is +y.
const Vector3f A(0, 0, 0), B(1, 0, 0), C(0, 0, 1);

// Feature codes as the cases use them: 0 is the face, 1 to 3 the vertices a, b and c, 4 to 6 the
// edges ab, bc and ca.
struct Classified {
    Vector3f p;
    std::uint32_t feature;
    Vector3f closest;
    float distance_squared;
};

TEST(SphereTriangle, ClassifiesEveryRegion) {
    // For (1, 0.5, 1) the foot in the plane lies past edge bc, so the closest point is the edge's
    // middle (0.5, 0, 0.5) and the squared distance is 0.25 + 0.25 + 0.25 = 0.75.
    const std::vector<Classified> cases = {
        {{0.25f, 0.5f, 0.25f}, 0, {0.25f, 0, 0.25f}, 0.25f}, {{-1, 0.5f, -1}, 1, A, 2.25f},
        {{2, 0.5f, -0.5f}, 2, B, 1.5f},                      {{-0.5f, 0.5f, 2}, 3, C, 1.5f},
        {{0.5f, 0.5f, -1}, 4, {0.5f, 0, 0}, 1.25f},           {{1, 0.5f, 1}, 5, {0.5f, 0, 0.5f}, 0.75f},
        {{-1, 0.5f, 0.5f}, 6, {0, 0, 0.5f}, 1.25f},
    };
    for (const Classified& c : cases) {
        SCOPED_TRACE(c.feature);
        const auto r = sphere_triangle_tester::classify_point_triangle_feature_wide(
            Vec3x4::splat(c.p), Vec3x4::splat(A), Vec3x4::splat(B), Vec3x4::splat(C));
        EXPECT_EQ(r.feature.lane(0), c.feature);
        EXPECT_NEAR((r.closest_point.lane(0) - c.closest).norm(), 0.0f, 1e-6f);
        EXPECT_NEAR(r.distance_squared.lane(0), c.distance_squared, 1e-6f);
    }
    // Three coincident vertices: every point is vertex b.
    const auto r = sphere_triangle_tester::classify_point_triangle_feature_wide(
        Vec3x4::splat({3, 1, 2}), Vec3x4::splat(B), Vec3x4::splat(B), Vec3x4::splat(B));
    EXPECT_EQ(r.feature.lane(0), 2u);
}

struct Result {
    bool contact;
    Vector3f normal, position;
    float depth;
    std::uint32_t id;
};

// One lane: radius 1, the triangle at the origin, the sphere's centre at `centre`.
template <class Triangle>
Result run(const Vector3f& centre, float margin = 0.0f) {
    SphereWide sphere;
    sphere.radius = F32x4::splat(1.0f);
    Triangle triangle;
    triangle.a = Vec3x4::splat(A);
    triangle.b = Vec3x4::splat(B);
    triangle.c = Vec3x4::splat(C);
    // The offset runs from the sphere to the triangle, hence the minus sign with the triangle at
    // the origin.
    const Vec3x4 offset = Vec3x4::splat(-centre);
    const lanes::Quat3x4 identity = lanes::Quat3x4::identity();
    Convex4ContactManifoldWide out;
    ShapeWideTester<SphereWide, Triangle>::test(sphere, triangle,
                                                PairWideView{F32x4::splat(margin), 1, nullptr, offset, identity, identity},
                                                out);
    // The tester gives the contact relative to the sphere's centre; adding `centre` moves it into
    // the triangle's frame.
    return {out.flags[0].lane(0), out.normal.lane(0), out.offsets[0].lane(0) + centre, out.depths[0].lane(0),
            out.feature_ids[0].lane(0)};
}

struct SphereCase {
    std::string name;
    Vector3f centre;
    Result plain, terrain;  // positions relative to the triangle's frame
};

TEST(SphereTriangle, PlainAndTerrainVariants) {
    const Vector3f up = Vector3f::UnitY();
    const Vector3f corner_dir = Vector3f(-1, 0.5f, -1).normalized();
    // A face contact normally has depth 1 − distance, 0.5 at height 0.5. Near or behind the face
    // the terrain variant instead expects a point 2r below the centre (0.005 − 2 = −1.995), the
    // full radius as depth and id 256. The plain variant keeps the point on the face.
    const std::vector<SphereCase> cases = {
        {"0.5 in front of the face", {0.25f, 0.5f, 0.25f},
         {true, up, {0.25f, 0, 0.25f}, 0.5f, 0}, {true, up, {0.25f, 0, 0.25f}, 0.5f, 0}},
        {"0.005 in front of the face", {0.25f, 0.005f, 0.25f},
         {true, up, {0.25f, 0, 0.25f}, 0.995f, 0}, {true, up, {0.25f, -1.995f, 0.25f}, 1.0f, 256}},
        {"0.3 behind the face", {0.25f, -0.3f, 0.25f},
         {true, up, {0.25f, 0, 0.25f}, 1.0f, 0}, {true, up, {0.25f, -2.3f, 0.25f}, 1.0f, 256}},
        {"beyond vertex a", {-1, 0.5f, -1}, {true, corner_dir, A, -0.5f, 1}, {true, corner_dir, A, -0.5f, 1}},
        // Behind the plane beside the facet: the closest point is the edge's,
        // and the contact stays there rather than 2r below the centre.
        {"behind the plane beside edge ab", {0.5f, -0.5f, -0.2f},
         {true, up, {0.5f, 0, 0}, 1.0f - std::sqrt(0.29f), 4},
         {true, Vector3f(0, -0.5f, -0.2f).normalized(), {0.5f, 0, 0}, 1.0f - std::sqrt(0.29f), 4}},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The margin of 1 lets separated spheres report too: beyond vertex a the distance is 1.5,
        // so the depth is −0.5.
        const Result got[2] = {run<TriangleWide>(c.centre, 1.0f), run<HFieldTriangleWide>(c.centre, 1.0f)};
        const Result* want[2] = {&c.plain, &c.terrain};
        for (int v = 0; v < 2; ++v) {
            SCOPED_TRACE(v == 0 ? "plain" : "terrain");
            ASSERT_EQ(got[v].contact, want[v]->contact);
            EXPECT_NEAR((got[v].normal - want[v]->normal).norm(), 0.0f, 1e-5f);
            EXPECT_NEAR((got[v].position - want[v]->position).norm(), 0.0f, 1e-5f);
            EXPECT_NEAR(got[v].depth, want[v]->depth, 1e-5f);
            EXPECT_EQ(got[v].id, want[v]->id);
        }
    }
}

// At height 1.5 the unit sphere is 0.5 from the face, which a margin of 0.5 still accepts. These
// numbers are exact in binary, so rounding does not blur the comparison.
TEST(SphereTriangle, MarginBoundIsInclusive) {
    EXPECT_TRUE(run<TriangleWide>({0.25f, 1.5f, 0.25f}, 0.5f).contact);
    EXPECT_FALSE(run<TriangleWide>({0.25f, 1.5f, 0.25f}, 0.49f).contact);
    EXPECT_FALSE(run<HFieldTriangleWide>({0.25f, 1.5f, 0.25f}, 0.49f).contact);
}

// A flipped terrain record: the batch turns the facet's push-out into the
// pair's own order.
TEST(SphereTriangle, FlippedTerrainPairIsReportedInItsOwnOrder) {
    BatchesReductionContext context;
    testing::Recorder recorder;
    shape::HFieldTriangle triangle;
    triangle.a = A;
    triangle.b = B;
    triangle.c = C;
    // The record stores the sphere first, with the offset from it to the triangle; the final
    // `true` marks the pair as given triangle first.
    const auto record = SphereIncludingPair<shape::HFieldTriangle>::make(
        {1.0f}, triangle, {}, Eigen::Quaternionf::Identity(),
        PairCommon{context.create_reduction_pair(5), Vector3f(-0.25f, -0.005f, -0.25f), 0.0f}, true);
    execute_batch<BatchId::SphereHFieldTriangle>(std::span(&record, 1), context, recorder, nullptr);
    ASSERT_EQ(recorder.convex.size(), 1u);
    const ConvexContactManifold& m = recorder.convex[0].manifold;
    ASSERT_EQ(m.count, 1u);
    // Unflipped, the point is at y = −1.995 in the triangle's frame. Reporting from the triangle's
    // side moves it by the depth along the old normal: −1.995 + 1 = −0.995.
    EXPECT_NEAR((m.contacts[0].offset - Vector3f(0.25f, -0.995f, 0.25f)).norm(), 0.0f, 1e-6f);
    EXPECT_EQ(m.contacts[0].depth, 1.0f);
    EXPECT_EQ(m.contacts[0].feature_id, 256u);
    // Normal and offset both change sign with the order, so the offset now runs from the triangle
    // to the sphere.
    EXPECT_EQ(m.normal, Vector3f(0, -1, 0));
    EXPECT_EQ(m.offset, Vector3f(0.25f, 0.005f, 0.25f));
}

}  // namespace
}  // namespace phys_collision::collision_tasks
