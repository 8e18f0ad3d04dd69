/*
 * Checks the world bounding box that an island's solve report computes from a model's colliders
 * and a span of link poses. One small scene serves every check, and the same report is asked about
 * different link ranges in turn. The expected corners are worked out by hand from box sizes,
 * offsets and poses.
 */
#include "rararerud_core/algorithm/impulse_method/report.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"

#include "test_support/panic.hpp"

#include <vorrik_utils/asset.hpp>

#include <gtest/gtest.h>

#include <numbers>

namespace im = rararerud_core::algorithm::impulse_method;
namespace md = rararerud_core::model;

namespace {

md::collider::Collider cuboid(std::uint64_t link, const Eigen::Vector3f& half, const Eigen::Vector3f& offset) {
    md::collider::Collider c;
    c.parent = md::collider::ColliderParent::link(link);
    c.shape = md::collider::Shape{md::collider::Shape::Cuboid{half}};
    c.translation = offset;
    c.mask = {1, 1};
    return c;
}

// World link 0, then links 1 (a plane and a box), 2 (no collider) and 3 (a box).
md::Model scene_model() {
    md::scene::LowPhyScene scene;
    scene.links.resize(4);
    scene.colliders = {cuboid(1, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}),
                       cuboid(3, {1.0f, 0.25f, 0.25f}, {0.0f, 0.0f, 1.0f})};
    md::collider::Collider plane;
    plane.parent = md::collider::ColliderParent::link(1);
    plane.shape = md::collider::Shape{md::collider::Shape::InfinitePlane{}};
    plane.mask = {1, 1};
    scene.colliders.push_back(plane);
    // Entries are indices into scene.colliders, so link 1 meets the plane (2) before its box (0):
    // the plane must add nothing and must not end the walk over the link's colliders.
    scene.links[1].colliders = {2, 0};
    scene.links[3].colliders = {1};
    md::Model model;
    model.add_module(scene);
    model.add_module(vorrik_utils::asset::AssetSet<md::hfield::HField>{});
    return model;
}

}  // namespace

TEST(IslandSolveReport, AabbCoversTheCollidersOfTheIslandsLinksInTheWorld) {
    const md::Model model = scene_model();
    std::vector<im::LinkWorldPose> poses(4);
    poses[1].translation = {10.0f, 0.0f, 0.0f};
    // Link 3 turned a quarter about z: its box's long side runs along y.
    poses[3].rotation = Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()).toRotationMatrix();
    poses[3].translation = {0.0f, 0.0f, 2.0f};

    im::IslandSolveReport report;
    // Ranges are half-open: {1, 2} is link 1 and {2, 4} links 2 and 3. Link 1's box spans x 9.5 to
    // 10.5. Link 3's box is centred at z 2 + 1 = 3 with turned half extents (0.25, 1, 0.25), so z
    // ends at 3.25.
    report.links = {{1, 2}, {2, 4}};
    const phys_geom::aabb3::Aabb3 box = report.compute_aabb(model.components(), poses);
    EXPECT_LT((box.min - Eigen::Vector3f(-0.25f, -1.0f, -0.5f)).norm(), 1e-5f) << box.min.transpose();
    EXPECT_LT((box.max - Eigen::Vector3f(10.5f, 1.0f, 3.25f)).norm(), 1e-5f) << box.max.transpose();

    // Links without colliders need no pose; an island without boxes stays inverted.
    report.links = {{2, 3}};
    const phys_geom::aabb3::Aabb3 empty = report.compute_aabb(model.components(), {});
    EXPECT_EQ(empty.min, Eigen::Vector3f::Constant(3.4028235e38f));
    EXPECT_EQ(empty.max, Eigen::Vector3f::Constant(-3.4028235e38f));

    report.links = {{3, 4}};
    // The span holds poses 0 to 2 only, and link 3 has a box that needs one.
    EXPECT_EQ(test_support::panic_message([&] { (void)report.compute_aabb(model.components(), std::span(poses).subspan(0, 3)); }),
              "index out of bounds: the len is 3 but the index is 3");
    EXPECT_EQ(test_support::panic_message([&] { (void)report.compute_aabb(md::Model{}.components(), poses); }),
              "Data not found: \"rararerud_core::model::scene::LowPhyScene\"");
}
