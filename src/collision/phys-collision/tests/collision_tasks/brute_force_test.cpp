// Every tester among cuboids, capsules and cylinders against a brute-force
// reference on random overlapping pairs (true depth 0.005 to 0.15, sizes 0.2
// to 0.6, margin 0.01), 170 pairs from each of three seeds per kind: the true
// penetration depth is the least overlap of the two shapes' projections over
// all directions, found by a dense direction sampling refined by a shrinking
// local search (or, where that stops short, the overlap along the tester's
// own normal). Each kind asserts how many pairs may leave the per-pair bounds
// and the worst depth error of all. Known faults behind the allowed failures:
// a capsule-capsule pair and a capsule-cuboid pair place a second contact
// well outside the other shape, and one capsule-cuboid normal overlaps
// 0.087 more than the least; a cuboid-cylinder pair misses 2 % by 6 mm.

#include "support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace phys_collision::testing {
namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;

constexpr float MARGIN = 0.01f;

struct Placed {
    Shape shape;
    Quaternionf orientation;
    Vector3f centre;
};

// Half the extent of a shape along the unit world direction u, from its centre.
float support(const Placed& p, const Vector3f& u) {
    const Vector3f l = p.orientation.conjugate() * u;
    if (const auto* b = std::get_if<shape::Cuboid>(&p.shape)) return b->half_extents.dot(l.cwiseAbs());
    if (const auto* c = std::get_if<shape::Capsule>(&p.shape)) return c->half_height * std::abs(l.y()) + c->radius;
    const auto& y = std::get<shape::Cylinder>(p.shape);
    return y.half_height * std::abs(l.y()) + y.radius * std::sqrt(std::max(1.0f - l.y() * l.y(), 0.0f));
}

float signed_distance(const Placed& p, const Vector3f& world) {
    const Vector3f x = p.orientation.conjugate() * (world - p.centre);
    if (const auto* b = std::get_if<shape::Cuboid>(&p.shape)) {
        const Vector3f q = x.cwiseAbs() - b->half_extents;
        return q.cwiseMax(0.0f).norm() + std::min(q.maxCoeff(), 0.0f);
    }
    if (const auto* c = std::get_if<shape::Capsule>(&p.shape)) {
        const float y = std::clamp(x.y(), -c->half_height, c->half_height);
        return (x - Vector3f(0, y, 0)).norm() - c->radius;
    }
    const auto& y = std::get<shape::Cylinder>(p.shape);
    const float dr = std::hypot(x.x(), x.z()) - y.radius;
    const float dy = std::abs(x.y()) - y.half_height;
    return std::min(std::max(dr, dy), 0.0f) + std::hypot(std::max(dr, 0.0f), std::max(dy, 0.0f));
}

// Overlap of the projections on u (u from A toward B).
float overlap(const Placed& a, const Placed& b, const Vector3f& u) {
    return support(a, u) + support(b, -u) - u.dot(b.centre - a.centre);
}

float true_depth(const Placed& a, const Placed& b) {
    constexpr int samples = 3000;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    Vector3f best = Vector3f::UnitY();
    float least = overlap(a, b, best);
    for (int i = 0; i < samples; ++i) {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / samples;
        const float radial = std::sqrt(1.0f - y * y);
        const Vector3f u(radial * std::cos(golden * i), y, radial * std::sin(golden * i));
        const float o = overlap(a, b, u);
        if (o < least) least = o, best = u;
    }
    for (float step = 0.05f; step > 1e-6f; step *= 0.5f) {
        for (bool improved = true; improved;) {
            improved = false;
            const Vector3f t1 = best.unitOrthogonal();
            const Vector3f t2 = best.cross(t1);
            const std::array<Vector3f, 8> ways{t1, -t1, t2, -t2, t1 + t2, t1 - t2, -t1 + t2, -t1 - t2};
            for (const Vector3f& t : ways) {
                const Vector3f u = (best + step * t).normalized();
                const float o = overlap(a, b, u);
                if (o < least) least = o, best = u, improved = true;
            }
        }
    }
    return least;
}

using Maker = Shape (*)(std::mt19937&);

float size(std::mt19937& rng) { return std::uniform_real_distribution<float>(0.2f, 0.6f)(rng); }
Shape random_cuboid(std::mt19937& rng) { return cuboid(size(rng), size(rng), size(rng)); }
Shape random_capsule(std::mt19937& rng) { return capsule(size(rng), size(rng)); }
Shape random_cylinder(std::mt19937& rng) { return cylinder(size(rng), size(rng)); }


struct Kind {
    const char* name;
    Maker a, b;
    /// How far a contact may lie outside either shape beyond the margin.
    float point;
    /// Pairs allowed beyond the per-pair bounds (of 510), and the bound on the
    /// worst depth error of any pair.
    int failures;
    float worst_depth;
};

/// Per-pair bounds: the deepest contact within 2 % (or 1 mm) of the true
/// depth, and the overlap along the reported normal within 2 mm of it.
bool within_bounds(float depth_error, float reference, float normal_excess) {
    return depth_error <= std::max(0.02f * reference, 0.001f) && normal_excess <= 0.002f;
}

constexpr std::array<std::uint32_t, 3> kSeeds = {2024, 7, 90210};
constexpr std::size_t kPairsPerSeed = 170;

struct Outcome {
    int failures = 0;
    float worst_depth = 0.0f;
    float worst_normal = 0.0f;
};

Outcome run_seed(const Kind& kind, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> place(-1.2f, 1.2f);
    const auto random_rotation = [&] {
        return Quaternionf(normal(rng), normal(rng), normal(rng), normal(rng)).normalized();
    };
    std::vector<Placed> as, bs;
    std::vector<float> depths;
    std::vector<PairInput> inputs;
    while (inputs.size() < kPairsPerSeed) {
        const Placed a{kind.a(rng), random_rotation(), Vector3f::Zero()};
        const Placed b{kind.b(rng), random_rotation(), Vector3f(place(rng), place(rng), place(rng))};
        const float depth = true_depth(a, b);
        if (depth < 0.005f || depth > 0.15f) continue;
        as.push_back(a);
        bs.push_back(b);
        depths.push_back(depth);
        inputs.push_back({a.shape, b.shape, b.centre, a.orientation, b.orientation});
    }
    const auto reports = run_pairs(inputs, std::vector<float>(inputs.size(), MARGIN));
    std::vector<ConvexContactManifold> manifolds(inputs.size());
    for (const Reported& r : reports) manifolds[r.user_value] = r.manifold;
    Outcome out;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ConvexContactManifold& m = manifolds[i];
        // Detection is exact: every overlapping pair gets a contact.
        EXPECT_GT(m.count, 0u) << "seed " << seed << " pair " << i;
        if (m.count == 0) continue;
        float deepest = -1e30f;
        float outside = 0.0f;
        for (std::size_t k = 0; k < m.count; ++k) {
            const ContactPoint& c = m.contacts[k];
            deepest = std::max(deepest, c.depth);
            outside = std::max({outside, signed_distance(as[i], c.offset), signed_distance(bs[i], c.offset)});
        }
        EXPECT_NEAR(m.normal.norm(), 1.0f, 1e-5f);
        // The sampled reference can itself stop at a local least overlap; the
        // tester's own normal bounds the true depth too.
        const float along_normal = overlap(as[i], bs[i], -m.normal);
        const float reference = std::min(depths[i], along_normal);
        const float depth_error = std::abs(deepest - reference);
        const float normal_excess = along_normal - reference;
        out.worst_depth = std::max(out.worst_depth, depth_error);
        out.worst_normal = std::max(out.worst_normal, normal_excess);
        if (!within_bounds(depth_error, reference, normal_excess) || outside > MARGIN + kind.point) ++out.failures;
    }
    return out;
}

void check_against_brute_force(const Kind& kind) {
    SCOPED_TRACE(kind.name);
    Outcome all;
    for (std::uint32_t seed : kSeeds) {
        const Outcome o = run_seed(kind, seed);
        all.failures += o.failures;
        all.worst_depth = std::max(all.worst_depth, o.worst_depth);
        all.worst_normal = std::max(all.worst_normal, o.worst_normal);
    }
    ::testing::Test::RecordProperty("failures", all.failures);
    ::testing::Test::RecordProperty("worst_depth", std::to_string(all.worst_depth));
    ::testing::Test::RecordProperty("worst_normal", std::to_string(all.worst_normal));
    EXPECT_LE(all.failures, kind.failures);
    EXPECT_LE(all.worst_depth, kind.worst_depth);
}

TEST(BruteForceReference, CapsuleCapsule) {
    check_against_brute_force({"capsule-capsule", random_capsule, random_capsule, 0.002f, 1, 0.001f});
}
TEST(BruteForceReference, CapsuleCuboid) {
    check_against_brute_force({"capsule-cuboid", random_capsule, random_cuboid, 0.05f, 2, 0.004f});
}
TEST(BruteForceReference, CuboidCuboid) {
    check_against_brute_force({"cuboid-cuboid", random_cuboid, random_cuboid, 0.002f, 0, 0.001f});
}
TEST(BruteForceReference, CapsuleCylinder) {
    check_against_brute_force({"capsule-cylinder", random_capsule, random_cylinder, 0.02f, 0, 0.001f});
}
TEST(BruteForceReference, CuboidCylinder) {
    check_against_brute_force({"cuboid-cylinder", random_cuboid, random_cylinder, 0.002f, 1, 0.008f});
}
TEST(BruteForceReference, CylinderCylinder) {
    check_against_brute_force({"cylinder-cylinder", random_cylinder, random_cylinder, 0.035f, 0, 0.002f});
}

}  // namespace
}  // namespace phys_collision::testing
