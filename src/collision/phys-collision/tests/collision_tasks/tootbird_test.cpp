#include "phys_collision/collision_tasks/tootbird.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace phys_collision::collision_tasks::tootbird {
namespace {

using Eigen::Vector3f;
using lanes::F32x4;
using lanes::Mask4;
using lanes::Mat3x4;
using lanes::Quat3x4;
using lanes::Vec3x4;

const Mat3x4 identity_matrix{Vec3x4::splat(Vector3f::UnitX()), Vec3x4::splat(Vector3f::UnitY()),
                             Vec3x4::splat(Vector3f::UnitZ())};

MinimumDepthConfig settings(float margin = 1.0f) {
    MinimumDepthConfig config;
    config.minimum_depth_threshold = F32x4::splat(-margin);
    config.convergence_threshold = F32x4::splat(1e-6f);
    return config;
}

Vec3x4 unit_directions(const std::array<Vector3f, 4>& offsets) {
    Vec3x4 out;
    for (int i = 0; i < 4; ++i) out.set_lane(i, offsets[static_cast<std::size_t>(i)].normalized());
    return out;
}

Vec3x4 lanes_of(const std::array<Vector3f, 4>& values) {
    Vec3x4 out;
    for (int i = 0; i < 4; ++i) out.set_lane(i, values[static_cast<std::size_t>(i)]);
    return out;
}

// Two spheres: depth rA + rB − |c| along c / |c|, witness rA · c / |c|. The
// search stops once the target lies within tolerance of a chord triangle of
// the round difference, so the normal is good to about 0.01 while the depth,
// quadratic in the normal's error, is good to 1e-4.
TEST(MinimumDepthSearch, SpheresGiveTheirAnalyticDepthNormalAndWitness) {
    const SphereWide a{F32x4::from_lanes(1.0f, 0.5f, 0.3f, 1.0f)};
    const SphereWide b{F32x4::from_lanes(0.5f, 0.5f, 0.2f, 0.25f)};
    const std::array<Vector3f, 4> offsets{Vector3f(0.3f, 1.2f, 0.4f), Vector3f(-0.2f, 0.1f, 0.9f),
                                          Vector3f(0.6f, -0.1f, 0.0f), Vector3f(0.1f, 0.1f, -0.1f)};
    const RelativePose<Mat3x4> pose{lanes_of(offsets), identity_matrix};
    const Vec3x4 start = unit_directions({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)});
    const MinimumDepthResult got = find_minimum_depth(a, b, pose, start, settings());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Vector3f c = offsets[static_cast<std::size_t>(i)];
        EXPECT_NEAR(got.depth.lane(i), a.radius.lane(i) + b.radius.lane(i) - c.norm(), 1e-4f);
        EXPECT_LT((got.normal.lane(i) - c.normalized()).norm(), 1e-2f);
        EXPECT_NEAR(got.normal.lane(i).norm(), 1.0f, 1e-5f);
        EXPECT_LT((got.witness_on_a.lane(i) - a.radius.lane(i) * c.normalized()).norm(), 1e-2f);
    }
}

// Face-on and rotated-edge boxes, with B's orientation as a matrix and as a
// quaternion: the search finds the face normal and the overlap along it.
TEST(MinimumDepthSearch, BoxesThroughEitherOrientationForm) {
    const CuboidWide a{Vec3x4::splat(Vector3f(1, 1, 1))};
    const CuboidWide b{lanes_of({Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f),
                                 Vector3f(1, 1, 1)})};
    const Eigen::Quaternionf turned(Eigen::AngleAxisf(0.785398163f, Vector3f::UnitX()));
    Quat3x4 rotation = Quat3x4::identity();
    rotation.set_lane(1, turned);
    rotation.set_lane(3, turned);
    const Mat3x4 matrix = rotation.to_matrix();
    const Vec3x4 offset = lanes_of({Vector3f(0, 0, 1.4f), Vector3f(0, 0, 2.3f), Vector3f(0.2f, 1.3f, 0.1f),
                                    Vector3f(0.1f, -0.2f, 2.3f)});
    const std::array<float, 4> depth{0.1f, 0.11421356f, 0.2f, 0.11421356f};
    const std::array<Vector3f, 4> normal{Vector3f::UnitZ(), Vector3f::UnitZ(), Vector3f::UnitY(), Vector3f::UnitZ()};
    const Vec3x4 start = unit_directions({Vector3f(0, 0, 1.4f), Vector3f(0, 0, 2.3f), Vector3f(0.2f, 1.3f, 0.1f),
                                          Vector3f(0.1f, -0.2f, 2.3f)});
    const MinimumDepthResult by_matrix = find_minimum_depth(a, b, RelativePose<Mat3x4>{offset, matrix}, start, settings());
    const MinimumDepthResult by_quaternion =
        find_minimum_depth(a, b, RelativePose<Quat3x4>{offset, rotation}, start, settings());
    for (const MinimumDepthResult* got : {&by_matrix, &by_quaternion}) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got->depth.lane(i), depth[static_cast<std::size_t>(i)], 1e-4f);
            EXPECT_LT((got->normal.lane(i) - normal[static_cast<std::size_t>(i)]).norm(), 1e-3f);
            // The witness lies on A's face that B touches.
            EXPECT_NEAR(got->witness_on_a.lane(i).dot(normal[static_cast<std::size_t>(i)]), 1.0f, 1e-3f);
        }
    }
}

TEST(MinimumDepthSearch, InactiveOrShallowLanesReturnTheFirstSampleUntouched) {
    const SphereWide a{F32x4::splat(1.0f)};
    const SphereWide b{F32x4::splat(1.0f)};
    const Vec3x4 offset = Vec3x4::splat(Vector3f(0, 0, 1));
    const Vec3x4 start = Vec3x4::splat(Vector3f(1, 0, 0));
    MinimumDepthConfig config = settings();
    config.inactive_lanes = Mask4::splat(true);
    for (float threshold : {-1.0f, 3.0f}) {
        config.inactive_lanes = Mask4::splat(threshold < 0.0f);
        config.minimum_depth_threshold = F32x4::splat(threshold);
        const MinimumDepthResult got =
            find_minimum_depth(a, b, RelativePose<Mat3x4>{offset, identity_matrix}, start, config);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(got.depth.lane(i), 2.0f);  // along +x the spheres overlap fully
            EXPECT_EQ(got.normal.lane(i), Vector3f::UnitY());
            EXPECT_EQ(got.witness_on_a.lane(i), Vector3f::Zero());
        }
    }
}

TEST(MinimumDepthSearch, ZeroIterationsKeepTheNormalisedInitialDirection) {
    const SphereWide a{F32x4::splat(1.0f)};
    const SphereWide b{F32x4::splat(0.5f)};
    const Vec3x4 offset = Vec3x4::splat(Vector3f(0, 0, 1));
    const Vec3x4 start = Vec3x4::splat(Vector3f(0, 0.6f, 0.8f));
    MinimumDepthConfig config = settings();
    config.max_iterations = 0;
    const MinimumDepthResult got =
        find_minimum_depth(a, b, RelativePose<Mat3x4>{offset, identity_matrix}, start, config);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got.depth.lane(i), 1.5f - 0.8f, 1e-6f);
        EXPECT_LT((got.normal.lane(i) - Vector3f(0, 0.6f, 0.8f)).norm(), 1e-6f);
    }
}

// With stall limit 0 every lane still active after the first iteration
// finishes there: the same result as a search of one iteration.
TEST(MinimumDepthSearch, StallLimitZeroStopsAfterTheFirstIteration) {
    const CuboidWide a{Vec3x4::splat(Vector3f(1, 0.5f, 2))};
    const CylinderWide b{F32x4::splat(0.5f), F32x4::splat(0.4f)};
    const Quat3x4 rotation = Quat3x4::splat(Eigen::Quaternionf(Eigen::AngleAxisf(0.4f, Vector3f(1, 2, 3).normalized())));
    const Vec3x4 offset = lanes_of({Vector3f(0.3f, 0.8f, 0.2f), Vector3f(1.1f, 0.2f, -0.4f),
                                    Vector3f(-0.2f, -0.5f, 1.9f), Vector3f(0.9f, 0.6f, 2.1f)});
    const Vec3x4 start = Vec3x4::splat(Vector3f(0.6f, 0, 0.8f));
    MinimumDepthConfig stalled = settings();
    stalled.stall_exit = true;
    stalled.stall_limit = 0;
    stalled.stall_depth_floor = F32x4::splat(-std::numeric_limits<float>::max());
    MinimumDepthConfig one_iteration = settings();
    one_iteration.max_iterations = 1;
    const RelativePose<Quat3x4> pose{offset, rotation};
    const MinimumDepthResult got = find_minimum_depth(a, b, pose, start, stalled);
    const MinimumDepthResult expected = find_minimum_depth(a, b, pose, start, one_iteration);
    const MinimumDepthResult full = find_minimum_depth(a, b, pose, start, settings());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got.depth.lane(i), expected.depth.lane(i));
        EXPECT_EQ(got.normal.lane(i), expected.normal.lane(i));
        EXPECT_EQ(got.witness_on_a.lane(i), expected.witness_on_a.lane(i));
    }
    EXPECT_NE(got.depth.lane(0), full.depth.lane(0));
}

// Lanes that finish at different iterations must not disturb each other: each
// lane of a mixed group equals the same pair run alone in every lane.
TEST(MinimumDepthSearch, LanesFinishingAtDifferentIterationsMatchTheirSoloRuns) {
    const std::array<Vector3f, 4> offsets{Vector3f(0.3f, 0.8f, 0.2f), Vector3f(0.0f, 0.0f, 3.0f),
                                          Vector3f(1.0f, 0.9f, 0.05f), Vector3f(0.0f, 1.2f, 0.0f)};
    const std::array<float, 4> angles{0.4f, 1.1f, 2.0f, 0.0f};
    CylinderWide a{F32x4::splat(0.5f), F32x4::splat(0.6f)};
    CuboidWide b{Vec3x4::splat(Vector3f(0.4f, 0.3f, 0.5f))};
    Quat3x4 rotation = Quat3x4::identity();
    for (int i = 0; i < 4; ++i)
        rotation.set_lane(i, Eigen::Quaternionf(Eigen::AngleAxisf(angles[static_cast<std::size_t>(i)],
                                                                  Vector3f(1, 2, 3).normalized())));
    const Vec3x4 offset = lanes_of(offsets);
    const Vec3x4 start = unit_directions(offsets);
    const MinimumDepthResult mixed =
        find_minimum_depth(a, b, RelativePose<Quat3x4>{offset, rotation}, start, settings(0.5f));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Quat3x4 solo_rotation = Quat3x4::splat(rotation.lane(i));
        const MinimumDepthResult solo =
            find_minimum_depth(a, b, RelativePose<Quat3x4>{Vec3x4::splat(offset.lane(i)), solo_rotation},
                               Vec3x4::splat(start.lane(i)), settings(0.5f));
        EXPECT_EQ(mixed.depth.lane(i), solo.depth.lane(0));
        // A lane separated at the first sample has only its depth defined.
        if (i == 1) continue;
        EXPECT_EQ(mixed.normal.lane(i), solo.normal.lane(0));
        EXPECT_EQ(mixed.witness_on_a.lane(i), solo.witness_on_a.lane(0));
    }
    // Lane 1 is separated beyond the threshold at once; the others overlap.
    EXPECT_LT(mixed.depth.lane(1), -0.5f);
    EXPECT_GT(mixed.depth.lane(0), 0.0f);
}

struct BoxPair {
    Vector3f half_a, half_b;
    Eigen::Quaternionf turn_b;
    Vector3f offset;
};

// Two boxes overlap least along one of their fifteen separating axes: the
// face normals of each and the cross products of their edges.
float least_box_overlap(const BoxPair& p) {
    const Eigen::Matrix3f b = p.turn_b.toRotationMatrix();
    std::vector<Vector3f> axes{Vector3f::UnitX(), Vector3f::UnitY(), Vector3f::UnitZ(), b.col(0), b.col(1), b.col(2)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vector3f axis = Vector3f::Unit(i).cross(b.col(j));
            if (axis.norm() > 1e-6f) axes.push_back(axis.normalized());
        }
    }
    float least = std::numeric_limits<float>::max();
    for (const Vector3f& u : axes) {
        const float reach_a = p.half_a.dot(u.cwiseAbs());
        const float reach_b = p.half_b.dot((b.transpose() * u).cwiseAbs());
        least = std::min(least, reach_a + reach_b - std::abs(u.dot(p.offset)));
    }
    return least;
}

// The stall exit ends a search whose sampled depth has come to rest. Samples
// that still move without beating the best are the search exploring; on
// these pairs it passes four such iterations before finding the least
// overlap, which is five to eight times shallower than the best before them.
TEST(MinimumDepthSearch, StallExitWaitsForTheSamplesToComeToRest) {
    const std::array<BoxPair, 4> pairs{{
        {{0.390248358f, 0.269396037f, 0.424431235f}, {0.102580585f, 0.350235909f, 0.596744418f},
         {-0.619472206f, 0.12412782f, 0.181359351f, -0.753628075f}, {-0.887644351f, -0.036052525f, -0.189591765f}},
        {{0.421364933f, 0.59526211f, 0.285843968f}, {0.320435107f, 0.572718382f, 0.313495606f},
         {-0.246317536f, -0.0128012747f, -0.858698964f, -0.449221492f}, {-0.70465982f, -0.788245082f, 0.35644424f}},
        {{0.533210874f, 0.430392683f, 0.32996577f}, {0.542955279f, 0.225141257f, 0.132193625f},
         {0.156717941f, -0.632102847f, -0.515515268f, 0.556892753f}, {0.744163394f, 0.24962604f, 0.360875964f}},
        {{0.298621655f, 0.497581244f, 0.215875685f}, {0.528609037f, 0.50917846f, 0.32841295f},
         {0.73772347f, -0.497483224f, -0.380601287f, 0.251827538f}, {-0.813079357f, -0.0390168428f, 0.612884402f}},
    }};
    CuboidWide a, b;
    Quat3x4 turn = Quat3x4::identity();
    Vec3x4 offset, start;
    for (int i = 0; i < 4; ++i) {
        const BoxPair& p = pairs[static_cast<std::size_t>(i)];
        a.half_extents.set_lane(i, p.half_a);
        b.half_extents.set_lane(i, p.half_b);
        turn.set_lane(i, p.turn_b);
        offset.set_lane(i, p.offset);
        start.set_lane(i, p.offset.normalized());
    }
    // The cuboid-hull settings: a tolerance below single precision, so the
    // stall exit is what ends the search.
    MinimumDepthConfig config = settings(0.01f);
    config.convergence_threshold = F32x4::splat(3e-9f);
    config.extrapolate_normal = true;
    config.stall_exit = true;
    config.stall_limit = 4;
    config.stall_depth_floor = F32x4::splat(-0.01f);
    const Mat3x4 matrix = turn.to_matrix();
    const MinimumDepthResult got = find_minimum_depth(a, b, RelativePose<Mat3x4>{offset, matrix}, start, config);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got.depth.lane(i), least_box_overlap(pairs[static_cast<std::size_t>(i)]), 1e-4f);
    }
}

DepthSimplex simplex_of(const Vector3f& p, const Vector3f& q, const Vector3f& r) {
    const auto vertex = [](const Vector3f& v) {
        return SimplexVertex{Vec3x4::splat(v), Vec3x4::splat(v), F32x4(), Mask4::splat(true)};
    };
    return {vertex(p), vertex(q), vertex(r), F32x4::splat(1.0f)};
}

struct EdgeTie {
    const char* name;
    Vector3f p, q, r;
    std::array<float, 3> weights;
    std::array<bool, 3> present;
};

// A separated best candidate puts the target at the origin; the three points
// lie on the line z = 1, y = 0, so the edge rule decides. Depth −0.5 keeps
// the tolerance (0.5) below the distance 1, so the lane stays unfinished.
TEST(MinimumDepthSearch, EdgeTiesGoToTheLaterEdge) {
    const std::vector<EdgeTie> cases{
        {"all three edges tie: RP", {-1, 0, 1}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}, {true, false, true}},
        {"R on P: QR whenever not PQ", {-1, 0, 1}, {1, 0, 1}, {-1, 0, 1}, {0, 0.5f, 0.5f}, {false, true, true}},
        {"Q on R: PQ against RP only", {-1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}, {true, false, true}},
    };
    for (const EdgeTie& c : cases) {
        SCOPED_TRACE(c.name);
        DepthSimplex simplex = simplex_of(c.p, c.q, c.r);
        const DepthCandidate best{Vec3x4::splat(Vector3f::UnitZ()), F32x4::splat(-0.5f)};
        Mask4 finished;
        Vec3x4 next;
        next_normal_and_simplex(nullptr, F32x4::splat(1e-6f), best, finished, next, simplex, false);
        const std::array<const SimplexVertex*, 3> slots{&simplex.p, &simplex.q, &simplex.r};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(slots[k]->weight.lane(0) / simplex.weight_denominator.lane(0), c.weights[k]) << k;
            EXPECT_EQ(slots[k]->present.lane(0), c.present[k]) << k;
        }
        EXPECT_LT((next.lane(0) - Vector3f(0, 0, -1)).norm(), 1e-6f);
    }
}

}  // namespace
}  // namespace phys_collision::collision_tasks::tootbird
