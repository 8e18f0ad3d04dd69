// Closest hits over randomized scenes of many colliders, through each
// broad-phase algorithm's kept structure, against testing every collider.

#include "ray_scene.hpp"

#include "phys_raycast/shape_raycast_ext.hpp"

#include "rararerud_core/data/kinematics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

using namespace ray_test;
using rararerud_raycast::raycast_low::collider_world_pose;

// One generator feeds the shapes, poses, rays and exclusions, so a seed replays a whole run under
// the same standard library. Adding or reordering a draw changes everything drawn after it.
struct RandomScene {
    std::mt19937 rng;
    float side;
    scene::tsd::World world = scene::world_of({});
    std::uint64_t count = 0;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Braces evaluate left to right, so x, y and z are drawn in that order.
    Eigen::Vector3f point(float lo, float hi) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    Eigen::Quaternionf rotation() {
        return Eigen::Quaternionf(Eigen::AngleAxisf(uniform(0, 6.3f), point(-1, 1).normalized()));
    }

    /// A random primitive at `at`, turned at random.
    scene::tsd::multibody::geom::Geometry shape(const Eigen::Vector3f& at) {
        using scene::ShapeType;
        // One scale sets all of a shape's sizes: s = 0.2 gives a box of {0.2, 0.1, 0.3}. The
        // unequal factors make a wrong rotation or swapped axis show up in the hits.
        const float s = uniform(0.05f, 0.3f);
        scene::tsd::multibody::geom::Geometry g;
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: g = scene::geom(ShapeType::Sphere, {s, 0, 0}); break;
            case 1: g = scene::geom(ShapeType::Box, {s, 0.5f * s, 1.5f * s}); break;
            case 2: g = scene::geom(ShapeType::Capsule, {0.5f * s, s, 0}); break;
            case 3: g = scene::geom(ShapeType::Cylinder, {0.7f * s, s, 0}); break;
            default: g = scene::geom(ShapeType::Ellipsoid, {s, 0.6f * s, 0.8f * s}); break;
        }
        g.position = at;
        g.orientation = rotation();
        // Counts one collider per shape; the constructor's fill loop depends on it.
        ++count;
        return g;
    }

    scene::tsd::multibody::Link solid(const std::string& name) {
        return scene::massive(scene::link(name), 1.0f, Eigen::Vector3f::Ones());
    }

    // The side grows with the cube root of the count, which keeps the density steady: 1000
    // colliders give a side of 6, and 60 give about 2.35. Either way there is roughly 0.216 of
    // volume per collider.
    RandomScene(unsigned seed, std::uint64_t colliders) : rng(seed), side(0.6f * std::cbrt(float(colliders))) {
        using scene::ShapeType;
        auto& geoms = world.hierarchy.geoms;
        geoms.push_back(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}));
        // The second plane sits 1 above the cube of shapes and is turned by 2.8 radians, about 160
        // degrees, around a slanted axis. This gives the plane test a pose that is not aligned
        // with the axes.
        geoms.push_back(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f(0, 0, side + 1.0f)));
        geoms.back().orientation = Eigen::Quaternionf(Eigen::AngleAxisf(2.8f, Eigen::Vector3f(1, 0.3f, 0).normalized()));
        // The planes bypass shape(), so they are counted by hand.
        count = 2;
        // These four belong to the world itself, not to a body.
        for (int k = 0; k < 4; ++k) geoms.push_back(shape(point(0, side)));
        auto& bodies = world.hierarchy.bodies;
        // Three mocap bodies with two shapes each bring the count to 2 + 4 + 6 = 12 before the
        // fill loop starts.
        for (int m = 0; m < 3; ++m) {
            auto mocap = scene::at(scene::link("mocap" + std::to_string(m)), point(0, side), rotation());
            mocap.geoms.push_back(shape(point(-0.2f, 0.2f)));
            mocap.geoms.push_back(shape(point(-0.2f, 0.2f)));
            bodies.push_back(scene::body(std::move(mocap), true));
        }
        // A pass adds one collider, or three with an arm, so the total can pass the target by up
        // to two: from 59 with a target of 60 it can reach 62.
        while (count < colliders) {
            // The body count grows with each pass, which keeps names distinct; the first is body3,
            // after the mocap bodies.
            const std::string name = "body" + std::to_string(bodies.size());
            auto body = solid(name);
            body.geoms.push_back(shape(point(-0.1f, 0.1f)));
            // About three bodies in ten get a jointed child, so some colliders hang below a moving
            // parent.
            if (uniform(0, 1) < 0.3f) {
                auto arm = scene::with_joint(scene::at(solid(name + "_arm"), Eigen::Vector3f(0.3f, 0, 0)), std::nullopt);
                arm.geoms.push_back(shape(Eigen::Vector3f(0.15f, 0, 0)));
                arm.geoms.push_back(shape(Eigen::Vector3f(0.3f, 0, 0)));
                body.children.push_back(std::move(arm));
            }
            bodies.push_back(scene::free_body(std::move(body)));
        }
    }

    // Writes joint coordinates only and leaves GlobalTransforms as they were, so the world has to
    // step before a context or every_collider sees the new poses.
    void pose(rc::sim::World& world) {
        const auto& scene = world.model().components().get<rc::model::scene::LowPhyScene>();
        auto& pos = world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos;
        for (const auto& joint : scene.joints.joints) {
            // Each joint's coordinates start at its own index: three for a translation, four for a
            // ball joint, and one for the rest.
            float* q = pos.data() + joint.dof_pos_index;
            if (joint.kind == rc::model::joint::kTranslation) {
                for (int k = 0; k < 3; ++k) q[k] = uniform(0, side);
            } else if (joint.kind == rc::model::joint::kBall) {
                const Eigen::Quaternionf r = rotation();
                // The quaternion is stored with w last, so the identity would be 0, 0, 0, 1.
                q[0] = r.x(), q[1] = r.y(), q[2] = r.z(), q[3] = r.w();
            } else {
                q[0] = uniform(-3, 3);
            }
        }
    }

    RaycastInfo ray() {
        // Origins reach up to 1 outside the cube, so rays start both within and beyond the shapes.
        // With a side of 6 the maximum distance runs from 0.2 to 12, which covers short casts and
        // casts across the whole scene. About three rays in ten also accept inside hits.
        return info(point(-1.0f, side + 1.0f), point(-1, 1), uniform(0.2f, 2.0f * side), uniform(0, 1) < 0.3f);
    }

    /// About one collider in fifteen, in random order.
    std::vector<std::uint64_t> exclusions(std::uint64_t colliders) {
        std::vector<std::uint64_t> out;
        // Runs over the requested count, so colliders added beyond it are not picked for
        // exclusion.
        for (std::uint64_t c = 0; c < colliders; ++c) {
            if (uniform(0, 1) < 0.07f) out.push_back(c);
        }
        // A shuffled list usually arrives out of order, which drives cast_closest_filtered through
        // its sorting branch.
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }
};

/// The nearest hit over every collider not in `excluded`, lowest index first on ties.
std::optional<RaycastResult> every_collider(const rc::sim::World& world, const RaycastInfo& ray,
                                            const std::vector<std::uint64_t>& excluded) {
    // Reads the same transforms and runs the same exact shape test as the context, but uses no
    // bounds. A difference therefore points at gathering, pruning or exclusion, not at the shape
    // test.
    const auto& scene = world.model().components().get<rc::model::scene::LowPhyScene>();
    const auto& transforms = world.state.components.get<rc::data::kinematics::GlobalTransforms>();
    std::optional<RaycastResult> best;
    for (std::uint64_t c = 0; c < scene.colliders.size(); ++c) {
        // A linear search, because the exclusions come shuffled.
        if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
        const auto pose = collider_world_pose(scene, transforms, c);
        // The complex-shape lookup can be null because the random scenes hold only primitives and
        // planes.
        const auto hit = phys_raycast::shape_raycast_ext::ray_cast(scene.colliders[c].shape, nullptr, pose.rotation,
                                                                   pose.translation, scene.primitive_axis, ray.ray,
                                                                   ray.max_distance, !ray.enable_inside_hit);
        // The strict comparison keeps the lowest index on a tie, while the context keeps the first
        // gathered; expect_same allows for the two differing.
        if (hit && (!best || hit->distance < best->distance)) best = RaycastResult{c, hit->distance, hit->normal};
    }
    return best;
}

void expect_same(const std::optional<RaycastResult>& got, const std::optional<RaycastResult>& want, int ray) {
    // A failed ASSERT leaves just this helper, so the calling test goes on to the next ray.
    ASSERT_EQ(got.has_value(), want.has_value()) << "ray " << ray;
    if (!got) return;
    // Exact equality is intended: both sides compute the distance with the same function on the
    // same pose.
    EXPECT_EQ(got->distance, want->distance) << "ray " << ray;
    // Equal distances of two colliders are a tie, which either may win here.
    if (got->collider_index == want->collider_index) {
        EXPECT_EQ(got->normal, want->normal) << "ray " << ray;
    }
}

class Agreement : public ::testing::TestWithParam<std::tuple<Algorithm, std::uint64_t>> {};

TEST_P(Agreement, ClosestHitMatchesTestingEveryCollider) {
    const auto [algorithm, colliders] = GetParam();
    // The seed mixes size and algorithm, so the cases do not all replay one scene.
    RandomScene random(static_cast<unsigned>(colliders) + 17u * static_cast<unsigned>(algorithm), colliders);
    rc::model::Model model = compiled_scene(random.world);
    // The algorithm is set before the world is built and stepped, so the workspace is made with
    // it.
    use_algorithm(model, algorithm);
    rc::sim::World world(model, broad_phase_graph());
    int hits = 0;
    for (int step = 0; step < 3; ++step) {
        random.pose(world);
        world.step();
        // A new context is made after each step, and its 600 casts share one candidate list, which
        // also exercises the clearing between casts.
        RaycastContext context(model, world.state);
        for (int r = 0; r < 300; ++r) {
            const RaycastInfo ray = random.ray();
            const std::optional<RaycastResult> got = context.cast_closest(ray);
            expect_same(got, every_collider(world, ray, {}), r);
            hits += got.has_value();
            // The same ray is cast again with exclusions, so the two results differ only through
            // the filter.
            const std::vector<std::uint64_t> excluded = random.exclusions(colliders);
            expect_same(context.cast_closest_filtered(ray, excluded), every_collider(world, ray, excluded), r);
        }
    }
    // Two misses also agree, so more than 300 of the 900 unfiltered casts must hit for the
    // comparison to mean something.
    EXPECT_GT(hits, 300);
}

// Three algorithms by two sizes make six cases, named by algorithm and count, such as a suffix of
// _60 or _1000.
INSTANTIATE_TEST_SUITE_P(Scenes, Agreement,
                         ::testing::Combine(::testing::Values(Algorithm::Bvh, Algorithm::Grid, Algorithm::BruteForce),
                                            ::testing::Values(60, 1000)),
                         [](const auto& info) {
                             return std::string(name(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
