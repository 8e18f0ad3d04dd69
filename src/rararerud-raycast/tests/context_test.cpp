// The closest-hit context on small scenes whose answers are known: order
// along the ray, exclusions, rays starting inside, the maximum distance,
// per-world sizes, ties, and worlds that keep no workspace.

#include "ray_scene.hpp"

#include "rararerud_raycast/error.hpp"
#include "rararerud_raycast/rayaabb/ray_aabbs.hpp"

#include "rararerud_hl/model/geom_sizes.hpp"

#include "rararerud_core/data/kinematics.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace ray_test;
using Eigen::Vector3f;

/// Along +x from the origin: a box on a mocap body around the origin, a
/// sphere on the world link entering at 2, a box on a free body entering at
/// 5; a floor plane far below, level with the ray.
struct Line {
    // make() writes these while model is being initialised. They have no initialisers of their
    // own, so the values survive, and model must stay declared before world, which is built from
    // it.
    std::uint64_t floor, inner_box, sphere, far_box;
    rc::model::Model model;
    rc::sim::World world;

    // Takes a Line still under construction and may touch nothing in it but the four indices.
    static rc::model::Model make(Line& line, Algorithm algorithm) {
        using scene::ShapeType;
        // The far box is placed at the origin here; the constructor moves it through its joint
        // coordinates.
        auto w = scene::world_of({free_solid("far", scene::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}, Vector3f::Zero(), "far_box")),
                                  mocap_body("inner", Vector3f::Zero(), scene::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}, Vector3f::Zero(), "inner_box"))});
        w.hierarchy.geoms = {scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Vector3f(0, 0, -10), "floor"),
                             scene::geom(ShapeType::Sphere, {0.5f, 0, 0}, Vector3f(2.5f, 0, 0), "sphere")};
        rc::model::Model model = compiled_scene(std::move(w));
        // Indices are looked up by name, so the tests do not depend on the order in which
        // colliders are compiled.
        line.floor = scene::geometry_collider(model, "floor");
        line.far_box = scene::geometry_collider(model, "far_box");
        line.sphere = scene::geometry_collider(model, "sphere");
        line.inner_box = scene::geometry_collider(model, "inner_box");
        use_algorithm(model, algorithm);
        return model;
    }

    explicit Line(Algorithm algorithm) : model(make(*this, algorithm)), world(model, broad_phase_graph()) {
        auto& pos = world.state.components.get_mut<rc::data::kinematics::DofKinematics>().pos;
        // Centre 5.5 less half extent 0.5 puts the near face at 5.
        pos[0] = 5.5f;
        // The step carries the new position into the transforms and leaves the workspace a context
        // needs.
        world.step();
    }

    std::optional<RaycastResult> cast(const RaycastInfo& ray, const std::vector<std::uint64_t>& excluded = {}) {
        // A fresh context per cast picks up whatever the last step produced.
        RaycastContext context(model, world.state);
        return context.cast_closest_filtered(ray, excluded);
    }
};

class ContextTest : public ::testing::TestWithParam<Algorithm> {};

TEST_P(ContextTest, NearestUnexcludedColliderAlongTheRay) {
    Line line(GetParam());
    // The origin lies within inner_box, yet none of the cases expects that box: inside hits are
    // off, so the ray looks past it.
    const RaycastInfo from_inside = info(Vector3f::Zero(), Vector3f::UnitX(), 100.0f);
    struct Case {
        std::vector<std::uint64_t> excluded;
        std::optional<std::uint64_t> collider;
        float distance;
    };
    // The sphere's near point is 2.5 - 0.5 = 2. Index 99 lies past the four colliders and must be
    // ignored. In the third case inner_box is not excluded, and the result is still a miss because
    // the ray starts in it.
    const std::vector<Case> cases = {
        {{}, line.sphere, 2.0f},
        {{line.sphere}, line.far_box, 5.0f},
        // Any order, repeats and indices of no collider.
        {{line.far_box, 99, line.sphere, line.floor}, std::nullopt, 0.0f},
        {{99, line.sphere, 3, line.sphere}, line.far_box, 5.0f},
        {{line.far_box, line.inner_box}, line.sphere, 2.0f},
    };
    for (const Case& c : cases) {
        const std::optional<RaycastResult> got = line.cast(from_inside, c.excluded);
        ASSERT_EQ(got.has_value(), c.collider.has_value()) << ::testing::PrintToString(c.excluded);
        if (!got) continue;
        EXPECT_EQ(got->collider_index, *c.collider) << ::testing::PrintToString(c.excluded);
        EXPECT_FLOAT_EQ(got->distance, c.distance);
        // The normal faces back against the ray.
        EXPECT_TRUE(got->normal.isApprox(-Vector3f::UnitX(), 1e-5f)) << got->normal.transpose();
    }
    RaycastContext context(line.model, line.world.state);
    // The unfiltered call must agree with an empty exclusion list.
    const auto unfiltered = context.cast_closest(from_inside);
    ASSERT_TRUE(unfiltered);
    EXPECT_EQ(unfiltered->collider_index, line.sphere);
}

TEST_P(ContextTest, ARayStartingInsideHitsThatColliderOnlyWhenAsked) {
    Line line(GetParam());
    // With inside hits on, the hit is at distance 0 and its normal is the reversed ray direction,
    // not that of a face.
    const auto inside = line.cast(info(Vector3f(0.1f, 0.2f, 0), Vector3f::UnitX(), 100.0f, true));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->collider_index, line.inner_box);
    EXPECT_EQ(inside->distance, 0.0f);
    EXPECT_TRUE(inside->normal.isApprox(-Vector3f::UnitX()));
    const auto behind = line.cast(info(Vector3f(0.1f, 0.2f, 0), Vector3f::UnitX(), 100.0f, false));
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->collider_index, line.sphere);
    // The centre is 2.5 - 0.1 = 2.4 ahead and the ray passes 0.2 off it, so the half chord is
    // sqrt(0.21), about 0.458, and the distance about 1.942.
    EXPECT_NEAR(behind->distance, 2.4f - std::sqrt(0.5f * 0.5f - 0.2f * 0.2f), 1e-5f);
}

TEST_P(ContextTest, AHitExactlyAtTheMaximumDistanceCounts) {
    Line line(GetParam());
    // From x = -1 to the far box's face at x = 5 is exactly 6; y = 0.3 stays within its half
    // extent of 0.5.
    const Vector3f origin(-1.0f, 0.3f, 0);
    // The ray also crosses these two on the way, so they have to be taken out.
    const std::vector<std::uint64_t> only_far_box = {line.inner_box, line.sphere};
    const auto at_max = line.cast(info(origin, Vector3f::UnitX(), 6.0f), only_far_box);
    ASSERT_TRUE(at_max);
    EXPECT_EQ(at_max->collider_index, line.far_box);
    EXPECT_EQ(at_max->distance, 6.0f);
    // Just short of the face there is no hit, and neither is there one when the box lies behind
    // the origin, however long the ray.
    EXPECT_FALSE(line.cast(info(origin, Vector3f::UnitX(), 5.999f), only_far_box));
    EXPECT_FALSE(line.cast(info(origin, -Vector3f::UnitX(), 100.0f), only_far_box));
}

TEST_P(ContextTest, APerWorldSphereRadiusIsHitAtThatRadius) {
    Line line(GetParam());
    // Per geometry: floor, sphere (radius 1.5 instead of 0.5), far box, inner box.
    std::vector<rararerud_hl::model::collider::SizeTriple> sizes = {
        {1, 1, 1}, {1.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    line.world.state.components.insert(rararerud_hl::model::collider::GeomSizes(std::move(sizes)));
    // Stepping after the insert lets the workspace record bounds for the new sizes; the context
    // ignores sizes while no override is recorded.
    line.world.step();
    const auto got = line.cast(info(Vector3f(0, 0, 0.4f), Vector3f::UnitX(), 100.0f), {line.inner_box});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->collider_index, line.sphere);
    // The half chord is sqrt(2.25 - 0.16), about 1.446, so the hit is near 1.054. The modelled
    // radius of 0.5 would give 2.5 - 0.3 = 2.2.
    EXPECT_NEAR(got->distance, 2.5f - std::sqrt(1.5f * 1.5f - 0.4f * 0.4f), 1e-5f);
}

/// A floor plane (collider 0) and a world-link box whose top is flush with
/// it, hit from above at the same distance; two coincident spheres on
/// mocap bodies beside them.
TEST_P(ContextTest, OfEqualHitsTheFirstGatheredWinsAndPlanesComeLast) {
    using scene::ShapeType;
    const auto twin_ball = scene::geom(ShapeType::Sphere, {0.5f, 0, 0});
    // Both spheres share one centre, so no distance can tell them apart.
    auto w = scene::world_of({mocap_body("twin0", Vector3f(3, 0, 1), twin_ball), mocap_body("twin1", Vector3f(3, 0, 1), twin_ball)});
    w.hierarchy.geoms = {scene::geom(ShapeType::InfinitePlane, {0, 0, 0}, Vector3f::Zero(), "floor"),
                         scene::geom(ShapeType::Box, {0.5f, 0.5f, 0.5f}, Vector3f(0, 0, -0.5f), "box")};
    rc::model::Model model = compiled_scene(std::move(w));
    const std::uint64_t floor = scene::geometry_collider(model, "floor");
    const std::uint64_t box = scene::geometry_collider(model, "box");
    use_algorithm(model, GetParam());
    rc::sim::World world(model, broad_phase_graph());
    world.step();
    RaycastContext context(model, world.state);

    // The box's top is at -0.5 + 0.5 = 0, level with the floor, so both are 3 below the origin.
    // The box wins because planes are gathered last.
    const auto flush = context.cast_closest(info(Vector3f(0.1f, 0.2f, 3), -Vector3f::UnitZ(), 10.0f));
    ASSERT_TRUE(flush);
    EXPECT_EQ(flush->distance, 3.0f);
    EXPECT_EQ(flush->collider_index, box);
    // At x = -3 the ray clears the box, which ends at -0.5, and the floor is what remains.
    const auto beside = context.cast_closest(info(Vector3f(-3, 0.2f, 3), -Vector3f::UnitZ(), 10.0f));
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->collider_index, floor);

    // The spheres' top is at 1 + 0.5 = 1.5, which is 3.5 below the origin.
    const RaycastInfo twins = info(Vector3f(3, 0, 5), -Vector3f::UnitZ(), 10.0f);
    // Which twin is gathered first depends on the algorithm, so the test gathers for itself with
    // the same ray and compares against the front of that list.
    rararerud_raycast::rayaabb::RaycastCandidates gathered;
    rararerud_raycast::rayaabb::ray_aabbs(model, world.state,
                                          world.state.components.get<bp::impls::data::BroadPhaseWorkspace>(),
                                          {twins.ray.origin, twins.ray.direction, twins.max_distance},
                                          vorrik_utils::mem::mem_pool(), gathered);
    ASSERT_GE(gathered.list.size(), 2u);
    const auto twin = context.cast_closest(twins);
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->distance, 3.5f);
    EXPECT_EQ(twin->collider_index, gathered.list.front().collider);
}

/// The half-space y < 0.2 of the collider frame within the box [-1, 1]³:
/// one octree cell, exact under interpolation.
phys_collision::shapes::sdf::shape::SdfShape slab_below(float top) {
    namespace sdf = phys_collision::shapes::sdf;
    const sdf::octree::Aabb3 root{Vector3f::Constant(-1.0f), Vector3f::Constant(1.0f)};
    std::array<float, 8> corners{};
    // Bit 1 of the corner number selects the upper y, so with top = 0.2 the values are -1.2 below
    // and 0.8 above. Interpolating between them crosses zero at y = -1 + 2 * 0.6 = 0.2.
    for (int c = 0; c < 8; ++c) corners[c] = ((c & 2) ? 1.0f : -1.0f) - top;
    return sdf::shape::SdfShape(
        sdf::octree::SdfOctreeField::from_leaves(root, 0, {{corners, morton_octree::key::MortonKey{}}}),
        sdf::octree::Aabb3{Vector3f(-1, -1, -1), Vector3f(1, top, 1)});
}

TEST_P(ContextTest, AnSdfColliderAnswersThroughTheModelsRuntimeShapes) {
    SceneMaker maker;
    // These bounds match the slab's own box, so the ray gets past the box test and reaches the
    // shape lookup.
    maker.sdf_bounds.push_back({Vector3f(-1, -1, -1), Vector3f(1, 0.2f, 1)});
    const std::uint64_t sdf = maker.add_collider(
        ColliderParent::mocap(maker.add_mocap(Vector3f(5, 0, 0), Eigen::Quaternionf::Identity())), {Shape::Sdf{0}});
    rc::model::Model model = maker.finish();
    use_algorithm(model, GetParam());
    rc::sim::World world(model, broad_phase_graph());
    world.step();
    // At x = 5.3 the ray is 0.3 off the collider's centre, and from y = 3 down to the slab's top
    // at 0.2 is 2.8.
    const RaycastInfo down = info(Vector3f(5.3f, 3, 0.1f), -Vector3f::UnitY(), 10.0f);
    // No runtime shape behind the index yet: a miss.
    EXPECT_FALSE(RaycastContext(model, world.state).cast_closest(down));

    auto& complex = model.components_mut().get_mut<rararerud_collision::low::model::ComplexLowCollisionShapes>();
    // The collider refers to SDF 0, so its runtime id goes in the first slot. The bounds do not
    // change, so no further step is needed before casting.
    complex.runtime_sdf_ids = {complex.shapes.insert(phys_collision::shapes::SDF_KIND, slab_below(0.2f))};
    const auto hit = RaycastContext(model, world.state).cast_closest(down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider_index, sdf);
    EXPECT_NEAR(hit->distance, 2.8f, 1e-4f);
    EXPECT_TRUE(hit->normal.isApprox(Vector3f::UnitY(), 1e-4f)) << hit->normal.transpose();
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ContextTest,
                         ::testing::Values(Algorithm::Bvh, Algorithm::Grid, Algorithm::BruteForce),
                         [](const auto& info) { return std::string(name(info.param)); });

TEST(RaycastContext, AWorldWithoutItsKeptWorkspaceRefusesImmediateCasts) {
    const auto expect_refused = [](const rc::model::Model& model, const rc::sim::World& world) {
        try {
            RaycastContext context(model, world.state);
            // FAIL returns from the lambda, which is allowed because it returns void.
            FAIL() << "a context was built";
        } catch (const rararerud_raycast::RaycastError& e) {
            EXPECT_STREQ(e.what(),
                         "immediate raycast requires BroadPhaseModel::report_flags.workspace = true and a completed "
                         "BroadPhase stage");
        }
    };
    auto w = scene::world_of({});
    w.hierarchy.geoms = {scene::geom(scene::ShapeType::Sphere, {1.0f, 0, 0})};
    rc::model::Model model = compiled_scene(w, false);
    rc::sim::World world(model, broad_phase_graph());
    world.step();
    // Stepping does not help here: the model was compiled without keeping its workspace.
    expect_refused(model, world);

    rc::model::Model kept = compiled_scene(w, true);
    rc::sim::World not_stepped(kept, broad_phase_graph());
    // This model does keep a workspace, but none exists until the first step has run.
    expect_refused(kept, not_stepped);
    not_stepped.step();
    EXPECT_NO_THROW(RaycastContext(kept, not_stepped.state));
}

}  // namespace
