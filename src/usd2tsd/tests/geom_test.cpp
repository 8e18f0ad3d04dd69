// Shapes and meshes of in-memory scenes converted into geometries, checked
// field by field.

#include "test_support/usd/memory_usd_scene.hpp"
#include "usd2tsd/convert.hpp"
#include "usd2tsd/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using usd2tsd::testing::MemoryUsdScene;
namespace tus = tarquen_usd_scene;
namespace tsd = tarquen_scene_descriptor;
namespace gk = tarquen_usd_scene::geometry_kind;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;
using Approximation = tus::UsdCollisionApproximation;

using usd2tsd::testing::run;

using usd2tsd::testing::error_of;

// The result refers into `world`, so the caller must hold the world in a named variable. `link`
// has to name an existing link, because the lookup result is dereferenced without a check.
const std::vector<Geometry>& geoms_of(const tsd::World& world, std::string_view link) {
    return world.hierarchy.find_link(link)->geoms;
}
// The geometries of a world that dies at the end of the statement would dangle.
const std::vector<Geometry>& geoms_of(tsd::World&& world, std::string_view link) = delete;

/// `PhysicsCollisionAPI` with collision enabled.
tus::UsdPhysicsCollision colliding(std::optional<Approximation> approximation = std::nullopt) {
    tus::UsdPhysicsCollision out;
    out.collision_enabled = true;
    // Left empty, this stands for a prim without `PhysicsMeshCollisionAPI`; primitives are tested
    // that way, while meshes name an approximation.
    out.approximation = approximation;
    return out;
}

/// A mesh of `counts` faces over `indices`, on the points of a unit square and its lift.
gk::Mesh mesh(std::vector<std::int64_t> counts, std::vector<std::int64_t> indices,
              std::vector<std::array<float, 3>> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}}) {
    // Nothing is validated here, so the error tests can pass counts and indices that contradict
    // each other. With the default points, indices 0 to 3 are the square and 4 is the lifted
    // point.
    gk::Mesh out;
    out.points = std::move(points);
    out.face_vertex_counts = std::move(counts);
    out.face_vertex_indices = std::move(indices);
    return out;
}

/// Four triangle faces.
gk::Mesh four_faces() { return mesh({3, 3, 3, 3}, {0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 2, 4}); }

tus::UsdGeomSubset subset(const std::string& path, std::vector<std::uint64_t> faces,
                          std::optional<std::string> material = std::nullopt) {
    tus::UsdGeomSubset out;
    out.path = path;
    out.indices = std::move(faces);
    // The first path is the visual binding and the second the physics one. Without `material` the
    // subset keeps no binding at all, which differs from a binding with empty paths.
    if (material) out.material_binding = tus::UsdMaterialBinding::from_paths(material, std::nullopt);
    return out;
}

void expect_quaternion(const Eigen::Quaternionf& actual, const Eigen::Quaternionf& expected) {
    // q and -q are the same rotation, hence the absolute value. For unit quaternions the dot
    // product is the cosine of half the angle between them, so a tolerance of 1e-6 admits about
    // 0.003 radians.
    EXPECT_NEAR(std::abs(actual.dot(expected)), 1.0f, 1e-6f) << actual.coeffs().transpose();
}

TEST(UsdGeoms, PrimitivesTakeTheirSizeFromTheWorldScaleAndTheirPoseFromTheBody) {
    MemoryUsdScene scene;
    // The body stands off the origin so that a pose left in world coordinates would show. The cube
    // at (1, 0, 2) must come out at (0, 0, 2) relative to the body at (1, 0, 0).
    scene.body("/b", {1, 0, 0});
    scene.geometry("/b/cube", gk::Cube{2.0}).collision = colliding();
    scene.place("/b/cube", {1, 0, 2}, {1, 2, 3});
    scene.geometry("/b/sphere", gk::Sphere{1.0});
    scene.place("/b/sphere", {1, 0, 0}, {1, 2, 3});
    scene.geometry("/b/capsule", gk::Capsule{0.5, 1.0, tus::UsdGeomAxis::X});
    scene.geometry("/b/plane", gk::Plane{4.0, 6.0, tus::UsdGeomAxis::Y});
    scene.geometry("/b/tube", gk::Cylinder{1.0, 2.0, tus::UsdGeomAxis::Z});
    // The x and y scales differ on purpose: radius 1 becomes 3, the mean of 2 and 4, and half of
    // height 2 times the z scale 3 is also 3.
    scene.place("/b/tube", {1, 0, 0}, {2, 4, 3});
    const auto world = run(scene).world;
    const auto& geoms = geoms_of(world, "/b");
    ASSERT_EQ(geoms.size(), 5u);
    // Sorted by path: capsule, cube, plane, sphere, tube.
    EXPECT_EQ(geoms[0].shape, ShapeType::Capsule);
    // Radius 0.5, then half of the height 1.0; the third entry is unused by a capsule and stays
    // zero.
    EXPECT_EQ(geoms[0].size, (std::array<float, 3>{0.5f, 0.5f, 0.0f}));
    // A quarter turn about Y, which takes the shape's own +Z axis onto the authored X axis.
    expect_quaternion(geoms[0].orientation, Eigen::Quaternionf(0.7071068f, 0, 0.7071068f, 0));
    EXPECT_EQ(*geoms[1].name, "/b/cube");
    EXPECT_EQ(geoms[1].shape, ShapeType::Box);
    // Box sizes are half extents: half the edge of 2 is 1, times the scales 1, 2 and 3.
    EXPECT_EQ(geoms[1].size, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(geoms[1].position.isApprox(Eigen::Vector3f(0, 0, 2)));
    // The cube is the one prim here with collision enabled, so it gets the full mask, and with no
    // material bound it keeps the default physics material.
    EXPECT_EQ(geoms[1].collision_mask.collide_group, 0xFFFFFFFFu);
    EXPECT_EQ(geoms[1].physics_material, tsd::multibody::geom::PhysicsMaterial{});
    EXPECT_EQ(geoms[2].shape, ShapeType::Plane);
    EXPECT_EQ(geoms[2].size, (std::array<float, 3>{2.0f, 3.0f, 0.0f}));
    EXPECT_TRUE((geoms[2].orientation * Eigen::Vector3f::UnitZ()).isApprox(Eigen::Vector3f::UnitY(), 1e-6f));
    EXPECT_EQ(geoms[3].shape, ShapeType::Sphere);
    // A sphere has a single radius, so the uneven scale (1, 2, 3) has to collapse into one factor;
    // the expected 2 equals the mean of the three.
    EXPECT_FLOAT_EQ(geoms[3].size[0], 2.0f);
    // Radius across x and y, half height along z.
    EXPECT_EQ(geoms[4].size, (std::array<float, 3>{3.0f, 3.0f, 0.0f}));
}

TEST(UsdGeoms, ARotatedCapsuleTurnsItsAxisAfterThePrimRotation) {
    MemoryUsdScene scene;
    scene.geometry("/capsule", gk::Capsule{0.5, 1.0, tus::UsdGeomAxis::Y});
    // The turn is about Z so that the order of the two rotations shows. Applied first, it would
    // leave +Z unchanged and the result would be plain +Y; applied last, it moves +Y to about
    // (-0.479, 0.878, 0).
    const Eigen::Quaterniond turn(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()));
    scene.place("/capsule", {0, 0, 0}, {1, 1, 1}, turn);
    const auto compiled = run(scene);
    // With no body in the scene the capsule belongs to the world itself, so it is read from the
    // hierarchy's own list and not through a link.
    const auto& geom = compiled.world.hierarchy.geoms.at(0);
    // Q takes +Z onto +Y, then the prim turns +Y about Z.
    EXPECT_TRUE((geom.orientation * Eigen::Vector3f::UnitZ())
                    .isApprox(turn.cast<float>() * Eigen::Vector3f::UnitY(), 1e-6f));
}

TEST(UsdGeoms, GeometryOutsideEveryBodyGoesToTheWorldAndRenderOnlyPrimitivesDoNotCollide) {
    MemoryUsdScene scene;
    auto& ground = scene.geometry("/ground", gk::Plane{});
    ground.collision = colliding();
    // The contact offset of a collider comes out as the geometry's margin, checked below as 0.02.
    ground.collision->contact_offset = 0.02;
    scene.translate("/ground", {0, 0, -1});
    // An invisible prim without collision is still converted. It lands in visual group 3, the
    // group that the generated colliders further down use as well.
    scene.geometry("/marker", gk::Sphere{}).visible = false;
    const auto world = run(scene).world;
    ASSERT_EQ(world.hierarchy.geoms.size(), 2u);
    const Geometry& ground_geom = world.hierarchy.geoms[0];
    EXPECT_EQ(*ground_geom.name, "/ground");
    EXPECT_TRUE(ground_geom.position.isApprox(Eigen::Vector3f(0, 0, -1)));
    EXPECT_FLOAT_EQ(ground_geom.margin, 0.02f);
    const Geometry& marker = world.hierarchy.geoms[1];
    EXPECT_EQ(marker.collision_mask.collide_group, 0u);
    EXPECT_EQ(marker.collision_mask.collide_with, 0u);
    // Not colliding means more than zero masks: density and margin are zero too, where a collider
    // without a bound material has a density of 1000.
    EXPECT_EQ(marker.physics_material.density, 0.0f);
    EXPECT_EQ(marker.margin, 0.0f);
    EXPECT_EQ(marker.visual.group, 3u);
}

TEST(UsdGeoms, AMeshWithoutSubsetsIsOneGeometryThatRendersAndCollides) {
    // Both approximations keep the mesh as a single geometry with the same triangles; they differ
    // just in the cooking policy stored on the asset.
    for (const auto approximation : {Approximation::ConvexHull, Approximation::ConvexDecomposition}) {
        MemoryUsdScene scene;
        scene.body("/b");
        // The quad is split as a fan from its first vertex, giving (0, 1, 2) and (0, 2, 3). The
        // second face has two vertices and yields no triangle.
        gk::Mesh quad = mesh({4, 2}, {0, 1, 2, 3, 0, 1});
        // One coordinate per point, all five of them. The count survives conversion, including the
        // entry for point 4, which no face uses.
        quad.st = std::vector<std::array<float, 2>>(5, {0.5f, 0.5f});
        scene.geometry("/b/m", quad).collision = colliding(approximation);
        const auto world = run(scene).world;
        const auto& geoms = geoms_of(world, "/b");
        ASSERT_EQ(geoms.size(), 1u);
        EXPECT_EQ(geoms[0].shape, ShapeType::Mesh);
        // The asset key carries the prefix `.#` before the prim path, while the geometry's own
        // name is the bare path.
        EXPECT_EQ(*geoms[0].mesh, ".#/b/m");
        EXPECT_EQ(*geoms[0].mesh_scale, Eigen::Vector3f::Ones());
        EXPECT_EQ(geoms[0].collision_mask.collide_with, 0xFFFFFFFFu);
        const auto& asset = world.assets.meshes.at(".#/b/m");
        EXPECT_EQ(asset.collision_cooking, approximation == Approximation::ConvexDecomposition
                                               ? tsd::assets::MeshCollisionCookPolicy::ConvexDecomposition
                                               : tsd::assets::MeshCollisionCookPolicy::Default);
        const auto& data = std::get<tsd::assets::MeshSource::Buffer>(asset.source.value).data;
        EXPECT_EQ(data.name, ".#/b/m");
        EXPECT_EQ(*data.triangles, (std::vector<tsd::assets::Triangle>{{0, 1, 2}, {0, 2, 3}}));
        EXPECT_EQ(data.texcoord->size(), 5u);
    }
}

TEST(UsdGeoms, AMeshInheritsItsBodysCollisionButAPrimitiveDoesNot) {
    MemoryUsdScene scene;
    auto& body = scene.body("/b");
    body.collision = colliding(Approximation::ConvexHull);
    // The offset is inherited along with the collision: the mesh gets a margin of 0.01 although
    // nothing is authored on the mesh prim.
    body.collision->contact_offset = 0.01;
    scene.geometry("/b/m", four_faces());
    scene.geometry("/b/s", gk::Sphere{});
    const auto world = run(scene).world;
    const auto& geoms = geoms_of(world, "/b");
    ASSERT_EQ(geoms.size(), 2u);
    EXPECT_EQ(geoms[0].collision_mask.collide_group, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(geoms[0].margin, 0.01f);
    // A primitive has to carry its own collision; the body's setting does not reach it.
    EXPECT_EQ(geoms[1].collision_mask.collide_group, 0u);
}

TEST(UsdGeoms, AMeshInheritsOnlyFromABodyWithBothCollisionApisAndCollisionOn) {
    // One combination of APIs on the body. An absent `collision_enabled` and a false one are
    // separate rows, because an API that is not applied and one that is switched off reach the
    // converter as different values.
    struct Case {
        std::string name;
        std::optional<bool> collision_enabled;  // present: PhysicsCollisionAPI applied
        std::optional<Approximation> approximation;  // present: PhysicsMeshCollisionAPI applied
        bool collides;
    };
    const Case cases[] = {
        {"both APIs", true, Approximation::ConvexHull, true},
        {"PhysicsCollisionAPI only", true, std::nullopt, false},
        {"collision disabled", false, Approximation::ConvexHull, false},
        {"PhysicsMeshCollisionAPI only", std::nullopt, Approximation::ConvexHull, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUsdScene scene;
        auto& body = scene.body("/b");
        body.collision = tus::UsdPhysicsCollision{};
        body.collision->collision_enabled = c.collision_enabled;
        body.collision->approximation = c.approximation;
        scene.geometry("/b/m", four_faces());
        const auto compiled = run(scene);
        const auto& geoms = geoms_of(compiled.world, "/b");
        ASSERT_EQ(geoms.size(), 1u);
        EXPECT_EQ(geoms[0].collision_mask.collide_group, c.collides ? 0xFFFFFFFFu : 0u);
        // The density follows the inherited collision: 1000 for a mesh that collides with no
        // material bound, and 0 for one that just renders.
        EXPECT_EQ(geoms[0].physics_material.density, c.collides ? 1000.0f : 0.0f);
    }
}

TEST(UsdGeoms, SubsetsSplitTheMeshAndTheRestKeepsTheMeshName) {
    // The visual split must be the same with and without collision; a collider merely adds one
    // geometry in front of it.
    for (const bool collides : {false, true}) {
        MemoryUsdScene scene;
        scene.body("/b");
        scene.material("/red").surface_shader = tus::UsdShader{.path = "/red/s", .id = "UsdPreviewSurface"};
        gk::Mesh split = four_faces();
        // Faces 0 to 2 are claimed and face 3 is left over, so it stays under the mesh's own name.
        // The subset without faces produces no geometry.
        split.subsets = {subset("/b/m/first", {1, 0}, "/red"), subset("/b/m/second", {2}), subset("/b/m/none", {})};
        auto& geometry = scene.geometry("/b/m", split);
        if (collides) geometry.collision = colliding(Approximation::ConvexHull);
        const auto world = run(scene).world;
        const auto& geoms = geoms_of(world, "/b");
        std::vector<std::string> names;
        for (const auto& g : geoms) names.push_back(*g.name);
        std::vector<std::string> expected{"/b/m/first", "/b/m/second", "/b/m"};
        if (collides) expected.insert(expected.begin(), "/b/m#collider");
        EXPECT_EQ(names, expected);
        // Index of the first rendered part, shifted by one when the collider takes index 0.
        const std::size_t first = collides ? 1 : 0;
        // The visual material is keyed by the path of the surface shader, not by the path of the
        // material bound to the subset.
        EXPECT_EQ(*geoms[first].visual.material, ".#/red/s");
        EXPECT_FALSE(geoms[first + 1].visual.material);
        for (std::size_t i = first; i < geoms.size(); ++i) EXPECT_EQ(geoms[i].collision_mask.collide_group, 0u);
        const auto data_of = [&](const std::string& name) {
            return std::get<tsd::assets::MeshSource::Buffer>(world.assets.meshes.at(name).source.value).data;
        };
        // Faces 1 then 0: vertices renumbered in order of first use.
        const auto first_data = data_of(".#/b/m/first");
        // Face 1 is (0, 2, 3), so points 0, 2 and 3 become 0, 1 and 2. Face 0 is (0, 1, 2): point
        // 1 is new and becomes 3, giving (0, 3, 1). Point 4 is unused and dropped.
        EXPECT_EQ(*first_data.triangles, (std::vector<tsd::assets::Triangle>{{0, 1, 2}, {0, 3, 1}}));
        EXPECT_EQ(first_data.vertices.size(), 4u);
        EXPECT_EQ(first_data.vertices[2], Eigen::Vector3f(0, 1, 0));
        // The leftover face (1, 2, 4) is renumbered in the same way and becomes (0, 1, 2).
        EXPECT_EQ(*data_of(".#/b/m").triangles, (std::vector<tsd::assets::Triangle>{{0, 1, 2}}));
        if (collides) {
            EXPECT_EQ(geoms[0].visual.group, 3u);
            EXPECT_EQ(geoms[0].collision_mask.collide_group, 0xFFFFFFFFu);
            // The collider is built from the whole mesh, all four faces, regardless of subsets.
            // Its asset key has no `.#` prefix.
            EXPECT_EQ(data_of("/b/m#collider").triangles->size(), 4u);
        }
    }
}

TEST(UsdGeoms, ABoundingCubeColliderSpansThePoints) {
    // Visibility decides whether the mesh is rendered, not whether it collides: hidden, the prim
    // yields the collider alone.
    for (const bool visible : {true, false}) {
        MemoryUsdScene scene;
        scene.body("/b");
        auto& geometry = scene.geometry("/b/m", mesh({3}, {0, 1, 2}, {{-1, -2, -3}, {1, 2, 3}, {0, 0, 0}}));
        geometry.collision = colliding(Approximation::BoundingCube);
        geometry.visible = visible;
        const auto world = run(scene).world;
        const auto& geoms = geoms_of(world, "/b");
        ASSERT_EQ(geoms.size(), visible ? 2u : 1u);
        // Here the rendered mesh comes before the box, unlike the mesh collider of a split mesh,
        // which comes first.
        const Geometry& collider = visible ? geoms[1] : geoms[0];
        EXPECT_EQ(*collider.name, "/b/m#collider");
        EXPECT_EQ(collider.shape, ShapeType::Box);
        // The points run from (-1, -2, -3) to (1, 2, 3), so the half extents are (1, 2, 3) and the
        // centre is the origin.
        EXPECT_EQ(collider.size, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(collider.position, Eigen::Vector3f::Zero());
        EXPECT_EQ(collider.visual.group, 3u);
        EXPECT_EQ(collider.collision_mask.collide_group, 0xFFFFFFFFu);
        if (visible) {
            EXPECT_EQ(geoms[0].collision_mask.collide_group, 0u);
        }
    }
}

TEST(UsdGeoms, ABoundingSphereIsCentredOnThePointsAndScaled) {
    MemoryUsdScene scene;
    // The points vary along x alone, so the bounds are flat in y and z and those half extents rest
    // on the lower limit of 1e-6.
    auto& geometry = scene.geometry("/m", mesh({3}, {0, 1, 2}, {{1, 1, 1}, {3, 1, 1}, {1, 1, 1}}));
    geometry.collision = colliding(Approximation::BoundingSphere);
    scene.place("/m", {0, 0, 5}, {2, 1, 1});
    const auto world = run(scene).world;
    // Index 0 is the rendered mesh, and the sphere follows it.
    const Geometry& sphere = world.hierarchy.geoms.at(1);
    EXPECT_EQ(sphere.shape, ShapeType::Sphere);
    // Half extents (2, 1e-6, 1e-6) after the scale of 2 on x.
    EXPECT_FLOAT_EQ(sphere.size[0], std::sqrt(4.0f + 2e-12f));
    // The centre of the bounds is (2, 1, 1); the scale takes it to (4, 1, 1) and the translation
    // to (4, 1, 6).
    EXPECT_TRUE(sphere.position.isApprox(Eigen::Vector3f(4, 1, 6)));
}

TEST(UsdGeoms, PhysicsMaterialBindings) {
    // An authored material and what it must become. Fields not set in `expected` keep their
    // defaults and are compared too, so each case also checks that nothing else changes.
    struct Case {
        tus::UsdPhysicsMaterial material;
        tsd::multibody::geom::PhysicsMaterial expected;
    };
    using Model = tsd::force::ConstraintForceModel;
    std::vector<Case> cases(5);
    cases[0].material.physics.static_friction = 0.8;
    cases[0].material.physics.dynamic_friction = 0.3;
    // Static friction wins over dynamic when both are authored. The other two coefficients are
    // derived from it: 0.8 * 0.005 = 0.004 and 0.8 * 0.0001 = 0.00008.
    cases[0].expected.friction = {0.8f, 0.004f, 0.00008f};
    // Without static friction the dynamic value takes its place, and the derived coefficients
    // scale with 0.3.
    cases[1].material.physics.dynamic_friction = 0.3;
    cases[1].material.physics.density = 500.0;
    cases[1].expected.friction = {0.3f, 0.0015f, 0.00003f};
    cases[1].expected.density = 500.0f;
    cases[2].material.physics.restitution = 0.5;
    cases[2].expected.contact_model = Model{Model::Hard{0.5f, 0.0f}};
    // Restitution is authored together with a compliant stiffness: the spring model is expected
    // and the restitution does not appear in it.
    cases[3].material.physics.restitution = 0.5;
    cases[3].material.physx.compliant_contact_stiffness = 1e4;
    cases[3].material.physx.compliant_contact_damping = 50.0;
    cases[3].expected.contact_model = Model{Model::ForceSpring{{1e4f, 50.0f}}};
    cases[4].material.physx.compliant_contact_stiffness = 1e4;
    // This flag selects the acceleration spring in place of the force spring. The damping is left
    // unauthored and becomes 0.
    cases[4].material.physx.compliant_contact_acceleration_spring = true;
    cases[4].expected.contact_model = Model{Model::AccelerationSpring{{1e4f, 0.0f}}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MemoryUsdScene scene;
        scene.material("/mat").physics_material = cases[i].material;
        auto& geometry = scene.geometry("/s", gk::Sphere{});
        geometry.collision = colliding();
        geometry.material_binding = tus::UsdMaterialBinding::from_paths(std::nullopt, "/mat");
        const auto compiled = run(scene);
        const auto& got = compiled.world.hierarchy.geoms.at(0).physics_material;
        EXPECT_EQ(got.friction[0], cases[i].expected.friction[0]) << "case " << i;
        // The derived coefficients are products of floats, so they are compared with a tolerance,
        // unlike the first one, which is the authored value.
        EXPECT_FLOAT_EQ(got.friction[1], cases[i].expected.friction[1]) << "case " << i;
        EXPECT_FLOAT_EQ(got.friction[2], cases[i].expected.friction[2]) << "case " << i;
        EXPECT_EQ(got.density, cases[i].expected.density) << "case " << i;
        EXPECT_EQ(got.contact_model, cases[i].expected.contact_model) << "case " << i;
    }
}

TEST(UsdGeoms, CollisionDiagnostics) {
    MemoryUsdScene scene;
    scene.body("/b");
    auto& geometry = scene.geometry("/b/s", gk::Sphere{});
    geometry.collision = colliding();
    // Mass and filtered pairs sit on the collider and not on the body, and both are reported as
    // unsupported. The full text is compared, so any further diagnostic would fail the test.
    geometry.collision->mass = tus::UsdPhysicsMass{.mass = 2.0};
    geometry.collision->filtered_pairs = tus::UsdPhysicsFilteredPairs{{"/b"}};
    EXPECT_EQ(*run(scene).diagnostics.unsupported().detail_message(),
              "unsupported USD feature details:\n"
              "  - unsupported PhysicsFilteredPairsAPI.filteredPairs in scene.usda#/b/s, collision-level filtered pairs "
              "cannot be represented by TSD link pairs\n"
              "  - unsupported PhysicsMassAPI on collider in scene.usda#/b/s, collider mass-property aggregation is "
              "unsupported");
}

TEST(UsdGeoms, AnSdfApproximationFailsOnlyWhileTheMeshCollides) {
    MemoryUsdScene scene;
    auto& geometry = scene.geometry("/m", four_faces());
    geometry.collision = colliding(Approximation::Sdf);
    EXPECT_EQ(error_of(scene), "unsupported mesh collision approximation sdf on /m");
    // `geometry` refers into the scene, so the second run sees the change. The approximation is
    // still Sdf, but with collision off it is not rejected and the mesh is converted for
    // rendering.
    geometry.collision->collision_enabled = false;
    const auto world = run(scene).world;
    ASSERT_EQ(world.hierarchy.geoms.size(), 1u);
    EXPECT_EQ(world.hierarchy.geoms[0].collision_mask.collide_group, 0u);
}

TEST(UsdGeoms, MeshErrorTexts) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    // A broken mesh and the exact error it must raise. Rows without an approximation get no
    // collision, so their error has to come from converting the mesh for rendering.
    struct Case {
        std::string text;
        gk::Mesh mesh;
        std::optional<Approximation> approximation;
    };
    gk::Mesh out_of_range = four_faces();
    // The mesh has faces 0 to 3, so 5 lies past the end.
    out_of_range.subsets = {subset("/m/a", {5})};
    gk::Mesh overlapping = four_faces();
    overlapping.subsets = {subset("/m/a", {0, 1}), subset("/m/b", {1})};
    // The points are passed explicitly as empty, since leaving them out would bring in the default
    // five.
    gk::Mesh empty = mesh({}, {}, {});
    const std::vector<Case> cases{
        {"negative faceVertexCounts value on mesh /m", mesh({3, -1}, {0, 1, 2}), std::nullopt},
        {"faceVertexCounts exceeds faceVertexIndices on mesh /m", mesh({3, 3}, {0, 1, 2, 0}), std::nullopt},
        {"negative faceVertexIndices value on mesh /m", mesh({3}, {0, -1, 2}), std::nullopt},
        {"mesh vertex index 7 is out of range for mesh /m", mesh({4}, {0, 1, 2, 7}), std::nullopt},
        {"GeomSubset face index 5 is out of range for mesh /m", out_of_range, std::nullopt},
        {"overlapping GeomSubset face index 1 on mesh /m", overlapping, std::nullopt},
        {"mesh collision approximation boundingSphere requires non-empty points on /m", empty,
         Approximation::BoundingSphere},
        {"mesh /m has a non-finite point at index 1", mesh({3}, {0, 1, 2}, {{0, 0, 0}, {kNan, 0, 0}, {0, 1, 0}}),
         std::nullopt},
        {"mesh /m has a non-finite point at index 2",
         mesh({3}, {0, 1, 2}, {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}}),
         Approximation::BoundingCube},
        {"unsupported mesh collision approximation meshSimplification on /m", four_faces(),
         Approximation::MeshSimplification},
    };
    for (const auto& c : cases) {
        MemoryUsdScene scene;
        auto& geometry = scene.geometry("/m", c.mesh);
        // The check matters because `colliding` enables collision even when given no
        // approximation.
        if (c.approximation) geometry.collision = colliding(c.approximation);
        EXPECT_EQ(error_of(scene), c.text);
    }
}

TEST(UsdGeoms, AMeshWithoutFaceDataYieldsNothing) {
    MemoryUsdScene scene;
    gk::Mesh bare;
    // Points alone would be enough to compute a bounding cube, yet without face counts and indices
    // no collider appears either, and no error is raised.
    bare.points = std::vector<std::array<float, 3>>{{0, 0, 0}};
    scene.geometry("/m", bare).collision = colliding(Approximation::BoundingCube);
    EXPECT_TRUE(run(scene).world.hierarchy.geoms.empty());
}

}  // namespace
