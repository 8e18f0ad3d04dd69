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

struct RandomScene {
    std::mt19937 rng;
    float side;
    SceneMaker maker;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Eigen::Vector3f point(float lo, float hi) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    Eigen::Quaternionf rotation() {
        return Eigen::Quaternionf(Eigen::AngleAxisf(uniform(0, 6.3f), point(-1, 1).normalized()));
    }

    Shape shape() {
        const float s = uniform(0.05f, 0.3f);
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: return {Shape::Sphere{s}};
            case 1: return {Shape::Cuboid{Eigen::Vector3f(s, 0.5f * s, 1.5f * s)}};
            case 2: return {Shape::Capsule{s, 0.5f * s}};
            case 3: return {Shape::Cylinder{s, 0.7f * s}};
            default: return {Shape::Ellipsoid{Eigen::Vector3f(s, 0.6f * s, 0.8f * s)}};
        }
    }

    void add_on(ColliderParent parent, const Eigen::Vector3f& at) {
        maker.add_collider(parent, shape(), at, rotation());
    }

    RandomScene(unsigned seed, std::uint64_t colliders) : rng(seed), side(0.6f * std::cbrt(float(colliders))) {
        maker.add_collider(ColliderParent::link(0), {Shape::InfinitePlane{}});
        maker.add_collider(ColliderParent::link(0), {Shape::InfinitePlane{}}, Eigen::Vector3f(0, 0, side + 1.0f),
                           Eigen::Quaternionf(Eigen::AngleAxisf(2.8f, Eigen::Vector3f(1, 0.3f, 0).normalized())));
        for (int k = 0; k < 4; ++k) add_on(ColliderParent::link(0), point(0, side));
        for (int m = 0; m < 3; ++m) {
            const std::uint64_t mocap = maker.add_mocap(point(0, side), rotation());
            add_on(ColliderParent::mocap(mocap), point(-0.2f, 0.2f));
            add_on(ColliderParent::mocap(mocap), point(-0.2f, 0.2f));
        }
        while (maker.links.low_collider_owner.size() < colliders) {
            const std::uint64_t body = maker.add_free_body();
            add_on(ColliderParent::link(body), point(-0.1f, 0.1f));
            if (uniform(0, 1) < 0.3f) {
                const std::uint64_t arm = maker.add_link(body, rc::model::joint::kHinge, Eigen::Vector3f(0.3f, 0, 0));
                add_on(ColliderParent::link(arm), Eigen::Vector3f(0.15f, 0, 0));
                add_on(ColliderParent::link(arm), Eigen::Vector3f(0.3f, 0, 0));
            }
        }
    }

    void pose(rc::sim::World& world) {
        const auto& scene = world.model().components().get<rc::model::scene::LowPhyScene>();
        auto& pos = world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos;
        for (const auto& joint : scene.joints.joints) {
            float* q = pos.data() + joint.dof_pos_index;
            if (joint.kind == rc::model::joint::kTranslation) {
                for (int k = 0; k < 3; ++k) q[k] = uniform(0, side);
            } else if (joint.kind == rc::model::joint::kBall) {
                const Eigen::Quaternionf r = rotation();
                q[0] = r.x(), q[1] = r.y(), q[2] = r.z(), q[3] = r.w();
            } else {
                q[0] = uniform(-3, 3);
            }
        }
    }

    RaycastInfo ray() {
        return info(point(-1.0f, side + 1.0f), point(-1, 1), uniform(0.2f, 2.0f * side), uniform(0, 1) < 0.3f);
    }

    /// About one collider in fifteen, in random order.
    std::vector<std::uint64_t> exclusions(std::uint64_t colliders) {
        std::vector<std::uint64_t> out;
        for (std::uint64_t c = 0; c < colliders; ++c) {
            if (uniform(0, 1) < 0.07f) out.push_back(c);
        }
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }
};

/// The nearest hit over every collider not in `excluded`, lowest index first on ties.
std::optional<RaycastResult> every_collider(const rc::sim::World& world, const RaycastInfo& ray,
                                            const std::vector<std::uint64_t>& excluded) {
    const auto& scene = world.model().components().get<rc::model::scene::LowPhyScene>();
    const auto& transforms = world.state.components.get<rc::data::kinematics::GlobalTransforms>();
    std::optional<RaycastResult> best;
    for (std::uint64_t c = 0; c < scene.colliders.size(); ++c) {
        if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
        const auto pose = collider_world_pose(scene, transforms, c);
        const auto hit = phys_raycast::shape_raycast_ext::ray_cast(scene.colliders[c].shape, nullptr, pose.rotation,
                                                                   pose.translation, scene.primitive_axis, ray.ray,
                                                                   ray.max_distance, !ray.enable_inside_hit);
        if (hit && (!best || hit->distance < best->distance)) best = RaycastResult{c, hit->distance, hit->normal};
    }
    return best;
}

void expect_same(const std::optional<RaycastResult>& got, const std::optional<RaycastResult>& want, int ray) {
    ASSERT_EQ(got.has_value(), want.has_value()) << "ray " << ray;
    if (!got) return;
    EXPECT_EQ(got->distance, want->distance) << "ray " << ray;
    // Equal distances of two colliders are a tie, which either may win here.
    if (got->collider_index == want->collider_index) {
        EXPECT_EQ(got->normal, want->normal) << "ray " << ray;
    }
}

class Agreement : public ::testing::TestWithParam<std::tuple<Algorithm, std::uint64_t>> {};

TEST_P(Agreement, ClosestHitMatchesTestingEveryCollider) {
    const auto [algorithm, colliders] = GetParam();
    RandomScene random(static_cast<unsigned>(colliders) + 17u * static_cast<unsigned>(algorithm), colliders);
    rc::model::Model model = random.maker.finish();
    use_algorithm(model, algorithm);
    rc::sim::World world(model, broad_phase_graph());
    int hits = 0;
    for (int step = 0; step < 3; ++step) {
        random.pose(world);
        world.step();
        RaycastContext context(model, world.state);
        for (int r = 0; r < 300; ++r) {
            const RaycastInfo ray = random.ray();
            const std::optional<RaycastResult> got = context.cast_closest(ray);
            expect_same(got, every_collider(world, ray, {}), r);
            hits += got.has_value();
            const std::vector<std::uint64_t> excluded = random.exclusions(colliders);
            expect_same(context.cast_closest_filtered(ray, excluded), every_collider(world, ray, excluded), r);
        }
    }
    EXPECT_GT(hits, 300);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Agreement,
                         ::testing::Combine(::testing::Values(Algorithm::Bvh, Algorithm::Grid, Algorithm::BruteForce),
                                            ::testing::Values(60, 1000)),
                         [](const auto& info) {
                             return std::string(name(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
