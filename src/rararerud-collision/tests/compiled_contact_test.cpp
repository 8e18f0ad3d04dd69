/*
 * Compiles whole scenes with the contact plugins and checks what comes out, mostly after stepping
 * them: resting force and height, a standing stack, and a mesh turned into a hull. Other tests
 * cover a failing height field, the narrow phase query with overridden sizes, the scene options'
 * way into the model, and the warning on unsupported SDF pairs. The helpers at the top build the
 * ground and boxes and read a body's height.
 */
#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/compile.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_collision/query.hpp"

#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_hl/model/geom_sizes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rararerud_hl::testing;
namespace rcol = rararerud_collision;

using contact_test::contact_plugins;
using contact_test::total_force;

/// A ground plane and `bodies`, with no contact settings of its own.
tsd::World on_ground(std::vector<tsd::multibody::Body> bodies) {
    tsd::World world = world_of(std::move(bodies));
    world.hierarchy.geoms.push_back(geom(ShapeType::InfinitePlane, {0, 0, 0}));
    return world;
}

// `z` is the height of the box's centre, so a box with `z` equal to `half` starts just touching
// the ground.
tsd::multibody::Body box_at(const std::string& name, float z, float half = 0.1f) {
    return free_body(with_geom(at(link(name), Eigen::Vector3f(0, 0, z)), geom(ShapeType::Box, {half, half, half})));
}

// Each free body takes seven positions with its height third, so body 1 is read at 9. This holds
// only while every body before it is free too.
float height_of(CompiledWorld& w, std::size_t body) { return w.dofs().pos.at(7 * body + 2); }

TEST(CompiledContacts, ABoxOnTheGroundRestsCarryingItsWeight) {
    CompiledWorld w(compile_world(on_ground({box_at("box", 0.1f)}), contact_plugins()));
    // Density times volume times gravity: a cube of side 0.2 has volume 0.008, so 8 kg weigh about
    // 78.5 N.
    const float weight = 1000.0f * 0.008f * 9.81f;
    w.step(1500);
    // Dividing by the weight makes the tolerance relative: half a percent, about 0.4 N.
    EXPECT_NEAR(total_force(w).z() / weight, 1.0f, 0.005f);
    EXPECT_NEAR(height_of(w, 0), 0.1f, 0.005f);
}

TEST(CompiledContacts, AStackOfFiveBoxesStands) {
    std::vector<tsd::multibody::Body> boxes;
    // The centres are one box height apart, 0.1, 0.3 and so on up to 0.9, so each box starts
    // touching the one below.
    for (int i = 0; i < 5; ++i) boxes.push_back(box_at("box" + std::to_string(i), 0.1f + 0.2f * i));
    CompiledWorld w(compile_world(on_ground(std::move(boxes)), contact_plugins()));
    w.step(2500);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(height_of(w, i), 0.1f + 0.2f * i, 0.01f) << i;
    const auto& vel = w.dofs().vel;
    // Heights alone could pass while the stack still rocks or slides, so every velocity component
    // must have died down too.
    for (const float v : vel) EXPECT_LT(std::abs(v), 0.02f);
}

TEST(CompiledContacts, AHeightFieldThatCannotBeBuiltFailsTheCompileNamingIt) {
    tsd::World world = world_of({});
    auto terrain = geom(ShapeType::HField, {0, 0, 0});
    terrain.hfield = "terrain";
    world.hierarchy.geoms.push_back(terrain);
    rararerud_hl::asset::AssetLoadOutput assets;
    rararerud_core::model::hfield::HField field;
    field.name = "terrain";
    // A grid of one row and one column has a single height and spans no cell, so no surface can be
    // built from it.
    field.nrow = 1;
    field.ncol = 1;
    field.heights = {0.0f};
    field.cell_size = {1.0f, 1.0f};
    std::vector<rararerud_core::model::hfield::HField> fields{field};
    assets.hfields = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>(std::move(fields));
    try {
        rararerud_hl::tsd2model::compile_loaded(world, std::move(assets), contact_plugins(), {});
        // Reached only if the compile returns without throwing.
        FAIL() << "compiled";
    } catch (const rararerud_hl::error::CompileError& failure) {
        // The message must carry the field's name, so that a user with several height fields can
        // tell which one failed.
        EXPECT_NE(std::string(failure.what()).find("Failed to create height field for Hfield \"terrain\""),
                  std::string::npos)
            << failure.what();
    }
}

// A fixed and a free sphere 0.5 apart: they touch only once a size
// override makes them large enough.
TEST(CompiledContacts, TheNarrowPhaseQueryReadsPerGeometrySizes) {
    auto fixed = with_geom(link("fixed"), geom(ShapeType::Sphere, {0.1f, 0, 0}, Eigen::Vector3f(0, 0, 1)));
    auto loose = free_body(with_geom(at(link("loose"), Eigen::Vector3f(0.5f, 0, 1)), geom(ShapeType::Sphere, {0.1f, 0, 0})));
    CompiledWorld w(compile_world(world_of({body(fixed), loose}), contact_plugins()));
    // The query takes link transforms from its caller, so they are computed first. No step is
    // taken, which leaves the spheres at their starting distance.
    w.forward();
    const auto& transforms = w.world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    const std::vector<rararerud_core::utils::OrderedPair> pairs{rararerud_core::utils::OrderedPair::from({0, 1})};
    rcol::query::NarrowPhaseQuery query;
    EXPECT_TRUE(query.compute(w.model.components(), transforms, pairs).no_collision);
    // The compiled radii add up to 0.2, short of the distance 0.5; the overriding ones add up to
    // 0.6 and overlap by 0.1. The model itself is unchanged between the two calls.
    rararerud_hl::model::collider::GeomSizes sizes({{0.3f, 0, 0}, {0.3f, 0, 0}});
    EXPECT_FALSE(query.compute(w.model.components(), transforms, pairs, &sizes).no_collision);
}

// A box mesh cooked into runtime hulls rests on the ground like a box.
TEST(CompiledContacts, AMeshBodyCollidesThroughItsCookedHulls) {
    const tsd::assets::AssetPath path{tsd::assets::AssetPath::Memory{"block"}, std::nullopt};
    rararerud_hl::asset::AssetLoadOutput assets;
    assets.mesh_sources.push_back({path, "block", {}, {}, {}});
    tsd::assets::MeshData mesh;
    // The three low bits of `k` pick the signs of x, y and z: 5 is binary 101 and gives (0.1,
    // -0.1, 0.1). The triangles below index the corners by this numbering.
    for (int k = 0; k < 8; ++k) mesh.vertices.push_back(Eigen::Vector3f(k & 1 ? 0.1f : -0.1f, k & 2 ? 0.1f : -0.1f, k & 4 ? 0.1f : -0.1f));
    // Two triangles for each side of the cube, wound so that their normals point outward.
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    assets.in_file_meshes.emplace_back(path, std::vector{rararerud_hl::asset::InFileMeshMaterial{"block", mesh, {}, {}}});
    auto block = geom(ShapeType::Mesh, {0, 0, 0});
    block.mesh = "block";
    // The block's centre starts at 0.15 with a half height of 0.1, so it falls 0.05 before it
    // lands and should settle at 0.1.
    tsd::World world = on_ground({free_body(with_geom(at(link("block"), Eigen::Vector3f(0, 0, 0.15f)), block))});
    CompiledWorld w(rararerud_hl::tsd2model::compile_loaded(world, std::move(assets), contact_plugins(), {}));
    const auto& scene = w.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    // The plane and one hull: a mesh split into several hulls would raise the count. It is an
    // assertion because the next check reads collider 1.
    ASSERT_EQ(scene.colliders.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<rararerud_core::model::collider::Shape::ConvexHull>(scene.colliders[1].shape.value));
    EXPECT_FALSE(w.model.components().get<rcol::low::model::ComplexLowCollisionShapes>().runtime_convex_hull_ids.empty());
    w.step(1000);
    EXPECT_NEAR(height_of(w, 0), 0.1f, 0.01f);
}

TEST(CompiledContacts, TheSceneOptionsReachTheContactModel) {
    tsd::World world = on_ground({box_at("box", 0.1f)});
    world.simulate_option.friction_model = 4;
    world.simulate_option.override_contact_margin = 0.01f;
    world.simulate_option.sdf_iterations = 7;
    const auto model = compile_world(world, contact_plugins());
    EXPECT_EQ(model.components().get<rcol::low::model::ContactModel>().direction_count, 4u);
    const auto& options = model.components().get<rcol::low::model::CollisionOptions>();
    // Compared as an optional, so a margin that was never set fails as well as a wrong one.
    EXPECT_EQ(options.override_contact_margin, std::optional<float>(0.01f));
    EXPECT_EQ(options.sdf_iterations, 7u);
    // The same world that compiled with 4 must be refused with 6, as an error rather than a silent
    // fallback.
    world.simulate_option.friction_model = 6;
    EXPECT_THROW(compile_world(world, contact_plugins()), rararerud_hl::error::CompileError);
}

TEST(UnsupportedSdfPairs, OnlyKindsTheSdfTestCannotPairAreCounted) {
    using rararerud_core::model::collider::Shape;
    // The scene is filled by hand, without a compile, since the warning needs only the colliders'
    // shapes.
    rararerud_core::model::scene::LowPhyScene scene;
    const auto add = [&](Shape shape) { scene.colliders.emplace_back().shape = std::move(shape); };
    add({Shape::Sdf{0}});
    add({Shape::Sphere{1.0f}});
    // One SDF and a sphere are a supported mix, so there must be no warning yet.
    EXPECT_EQ(rcol::builder::unsupported_sdf_pairs_warning(scene), std::nullopt);
    add({Shape::ConvexHull{0}});
    add({Shape::ConvexHull{1}});
    const auto warning = rcol::builder::unsupported_sdf_pairs_warning(scene);
    ASSERT_TRUE(warning);
    // The bound is SDF colliders times unsupported ones, 1 × 2 = 2. The sphere is absent from the
    // list, as its kind is supported.
    EXPECT_NE(warning->find("SDF colliders: 1; unsupported colliders by shape: ConvexHull=2; potential pair upper bound: 2;"),
              std::string::npos)
        << *warning;
}

}  // namespace
