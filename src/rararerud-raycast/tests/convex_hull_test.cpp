// A convex-hull collider (a box mesh the compiler cooked) answers rays as the
// box it encloses: from outside, from inside when asked, and not at all from
// inside otherwise.

#include "ray_scene.hpp"

#include "rararerud_hl/asset.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ray_test;
using Eigen::Vector3f;

// The three half extents differ, so a hull with swapped axes would give other hit distances than
// the box.
const Vector3f kHalfExtents(0.5f, 0.75f, 1.0f);
const Vector3f kPlace(4.0f, 1.0f, 0.5f);
const Eigen::Quaternionf kTurn(Eigen::AngleAxisf(0.4f, Vector3f(1, 2, 3).normalized()));

/// One collider alone on a mocap body, turned and placed off the origin: a
/// box, or a box mesh that the compiler cooks into a runtime hull.
struct Single {
    rc::model::Model model;
    rc::sim::World world;

    // Both variants share size, pose and compile path. Only the geometry differs: a primitive box,
    // or a mesh named "block" whose data is handed over in memory.
    static rc::model::Model make(bool hull) {
        const scene::tsd::assets::AssetPath path{scene::tsd::assets::AssetPath::Memory{"block"}, std::nullopt};
        rararerud_hl::asset::AssetLoadOutput assets;
        auto g = scene::geom(scene::ShapeType::Box, {kHalfExtents.x(), kHalfExtents.y(), kHalfExtents.z()});
        if (hull) {
            // The source is registered under the same path as the mesh data added below, and under
            // the name that the geometry refers to.
            assets.mesh_sources.push_back({path, "block", {}, {}, {}});
            scene::tsd::assets::MeshData mesh;
            // Bits 0, 1 and 2 of c pick the upper x, y and z face. For example c = 5 (binary 101)
            // gives the corner (0.5, -0.75, 1.0).
            for (int c = 0; c < 8; ++c) {
                mesh.vertices.push_back(kHalfExtents.cwiseProduct(
                    Vector3f((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f)));
            }
            // Two triangles per face, indexing the corners in the loop's order and wound so that
            // their normals point outward. For example {0, 2, 1} lies on the lower z face and
            // faces -z.
            mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
            assets.in_file_meshes.emplace_back(path, std::vector{rararerud_hl::asset::InFileMeshMaterial{"block", mesh, {}, {}}});
            g = scene::geom(scene::ShapeType::Mesh, {0, 0, 0});
            g.mesh = "block";
        }
        auto w = scene::world_of({scene::body(scene::with_geom(scene::at(scene::link("single"), kPlace, kTurn), g), true)});
        rararerud_hl::tsd2model::PluginRegistry plugins;
        plugins.add(bp::impls::builder::BroadphaseModelBuilder{});
        plugins.add(rararerud_collision::builder::ContactModelBuilder{});
        rc::model::Model model = rararerud_hl::tsd2model::compile_loaded(w, std::move(assets), std::move(plugins), {});
        model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>().report_flags.workspace = true;
        const Shape& shape = model.components().get<rc::model::scene::LowPhyScene>().colliders.at(0).shape;
        // Fails in both directions: when the mesh did not become a hull, and when the plain box
        // did. Without this the test could end up comparing a box with a box.
        if (std::holds_alternative<Shape::ConvexHull>(shape.value) != hull) vorrik_utils::panic("the block was not cooked as asked");
        return model;
    }

    // The model is declared before the world, so it is complete when the world is built from it.
    // The single step runs the kinematics and the broad phase, which must happen before cast().
    explicit Single(bool hull) : model(make(hull)), world(model, broad_phase_graph()) { world.step(); }

    std::optional<RaycastResult> cast(const RaycastInfo& ray) {
        return RaycastContext(model, world.state).cast_closest(ray);
    }
};

TEST(ConvexHullRaycast, AHullColliderAnswersAsItsBoxDoes) {
    Single hull(true);
    Single box(false);
    // The local point (0.1, -0.2, 0.3) is within the half extents on each axis, so it stays inside
    // the block after the same turn and shift.
    const Vector3f inside = kPlace + kTurn * Vector3f(0.1f, -0.2f, 0.3f);
    // The checks after the loop pick rays 0, 3 and 4 by position, so keep the order. The last two
    // miss: the block's centre is about 4.15 from the origin and its corners reach 1.35, which a
    // length of 1 cannot bridge, and the final ray points away.
    const std::vector<RaycastInfo> rays = {
        info(Vector3f(0, 0, 0), kPlace, 100.0f),
        info(kPlace + Vector3f(0.2f, 5, -0.1f), -Vector3f::UnitY(), 100.0f),
        info(kPlace + Vector3f(-3, 0.1f, 4), Vector3f(3, 0, -4), 100.0f),
        info(inside, Vector3f(1, 1, 0), 100.0f, true),
        info(inside, Vector3f(1, 1, 0), 100.0f, false),
        info(Vector3f(0, 0, 0), kPlace, 1.0f),
        info(Vector3f(0, 0, 0), -kPlace, 100.0f),
    };
    for (const RaycastInfo& ray : rays) {
        SCOPED_TRACE(::testing::Message() << "origin " << ray.ray.origin.transpose() << " direction "
                                          << ray.ray.direction.transpose() << " inside hit " << ray.enable_inside_hit);
        const auto expected = box.cast(ray);
        const auto got = hull.cast(ray);
        ASSERT_EQ(got.has_value(), expected.has_value());
        // Both missed, so there is no distance or normal to compare.
        if (!expected) continue;
        EXPECT_NEAR(got->distance, expected->distance, 1e-5f);
        EXPECT_TRUE(got->normal.isApprox(expected->normal, 1e-5f)) << got->normal.transpose();
    }
    // The hits themselves, so the comparison cannot pass on two misses.
    EXPECT_TRUE(hull.cast(rays[0]));
    const auto from_inside = hull.cast(rays[3]);
    ASSERT_TRUE(from_inside);
    // An inside hit is reported at the ray's origin, hence exactly 0 and no tolerance.
    EXPECT_EQ(from_inside->distance, 0.0f);
    EXPECT_FALSE(hull.cast(rays[4]));
}

TEST(ConvexHullRaycast, AHullIndexWithoutARuntimeHullIsAMiss) {
    SceneMaker maker;
    // finish() turns these bounds into the hull index, so hull 0 has a local box, but the scene
    // supplies no hull geometry for it.
    maker.hull_bounds.push_back({-kHalfExtents, kHalfExtents});
    maker.add_collider(ColliderParent::mocap(maker.add_mocap(kPlace, kTurn)), {Shape::ConvexHull{0}});
    rc::model::Model model = maker.finish();
    rc::sim::World world(model, broad_phase_graph());
    world.step();
    // This ray aims at the centre of the bounds, so the miss does not come from passing beside
    // them.
    EXPECT_FALSE(RaycastContext(model, world.state).cast_closest(info(Vector3f(0, 0, 0), kPlace, 100.0f)));
}

}  // namespace
