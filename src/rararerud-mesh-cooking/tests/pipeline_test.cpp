/*
 * Drives the cooking pipeline from mesh files and in-memory cubes to prepared artifacts and
 * runtime shapes. A builder first canonicalizes meshes, then ties source names to the resulting
 * ids with a transform and a policy, and is finally consumed by build, which cooks what the
 * world's geometries use. The tests check what is shared between requests, which texts failures
 * carry and how instances index the hull and octree lists. The helpers build the geometries,
 * bodies and builders that the tests have in common.
 */
#include "test_support/mesh_files.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/mesh/reader.hpp>
#include <phys_collision/shapes/container.hpp>
#include <rararerud_mesh_cooking/pipeline.hpp>
#include <rararerud_mesh_cooking/pipeline/runtime_shapes.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/sink.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace rararerud_mesh_cooking::pipeline {
namespace {

namespace cc = common_compiler;
namespace tsd = tarquen_scene_descriptor;
namespace assets = tsd::assets;
using tsd::multibody::geom::ShapeType;
namespace fs = std::filesystem;
using Policy = assets::MeshCollisionCookPolicy;
using V = Eigen::Vector3f;

assets::AssetPath file_asset(std::string path) { return {fs::path(std::move(path)), std::nullopt}; }

// The process id in the directory name keeps parallel test runs apart. The temporary stream closes
// at the end of its statement, so the file is complete on disk before the path is returned.
fs::path write_file(const std::string& name, const std::string& text) {
    const fs::path dir = fs::temp_directory_path() / ("cooking_pipeline_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
}

// Reads every sub-mesh of a mesh file and registers it under `source`.
void register_file(MeshCookingBuilder& builder, const std::string& source, const fs::path& file,
                   const assets::MeshTransform& transform, Policy policy) {
    std::ifstream in(file, std::ios::binary);
    const cc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const cc::InFileMeshSet set = cc::VorrikMeshLoader().read_buf(bytes, file);
    for (const auto& [name, entry] : set.meshes) {
        // The id depends on the file path and the name inside it, not on the source, so
        // registering one file under several sources gives them the same canonical mesh. Transform
        // and policy belong to the source and are added separately.
        const std::size_t id = builder.canonicalize(canonical_path(file_asset(file.string()), name), source, name,
                                                    entry.mesh);
        builder.register_source_mesh(source, id, transform, policy);
    }
}

// Leaving out the scale means that the geometry doesn't scale its source.
tsd::multibody::geom::Geometry geom(ShapeType shape, std::optional<std::string> mesh,
                                    std::optional<V> scale = std::nullopt) {
    tsd::multibody::geom::Geometry g;
    g.shape = shape;
    g.mesh = std::move(mesh);
    g.mesh_scale = scale;
    return g;
}

tsd::multibody::Body body_of(std::vector<tsd::multibody::geom::Geometry> geoms) {
    tsd::multibody::Body body;
    body.link.geoms = std::move(geoms);
    return body;
}

// Looks up the usage without a scale; at() throws if the source wasn't cooked for this kind of
// geometry. The flag matters because one source can serve both as a convex shape and as an SDF.
std::size_t instance_of(const artifact::PreparedCollisionArtifacts& artifacts, const std::string& name, bool is_sdf) {
    const auto& ids = artifacts.name_instance_ids.at(key::MeshUsageKey{{}, name, is_sdf});
    EXPECT_EQ(ids.size(), 1u);
    return ids.front();
}

// Collects the warnings of the cookers.
class Warnings : public vorrik_log::sink::LogSink {
public:
    void on_record(const vorrik_log::sink::LogRecord& record) override {
        // Matches by prefix, so the warnings of the different cookers in the toolkit land in one
        // list, in the order they are logged.
        if (record.target.starts_with("rararerud_mesh_cooking::toolkit")) messages.push_back(record.message);
    }
    std::vector<std::string> messages;
};

// Each policy from a mesh file to a runtime shape in the shape container;
// every weakened collider is named in a warning.
TEST(MeshCookingPipeline, PoliciesCookMeshFilesIntoRuntimeShapes) {
    (void)vorrik_log::runtime::initialize(vorrik_log::Level::warn);
    auto warnings = std::make_shared<Warnings>();
    std::optional<vorrik_log::sink::SinkGuard> guard;
    // The controller is fetched separately because the outcome of initialize is ignored; the guard
    // stays empty if there is none, which is asserted at the end.
    if (auto* controller = vorrik_log::runtime::controller()) guard.emplace(controller->register_sink(warnings));
    const auto cube = cc::test::unit_cube();
    const fs::path cube_file = write_file("cube.obj", cc::test::obj_text(cube, false, false));
    // A unit square of two triangles with every z at 0, so its hull would have no thickness and
    // the single-hull cooker has to use the box.
    const fs::path square_file = write_file("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");

    MeshCookingBuilder builder;
    // The cube is registered three times under different policies, so the mesh is shared while
    // each policy gets its own collider.
    register_file(builder, "hull", cube_file, {}, Policy::Default);
    register_file(builder, "flat", square_file, {}, Policy::Default);
    register_file(builder, "parts", cube_file, {}, Policy::ConvexDecomposition);
    register_file(builder, "field", cube_file, {}, Policy::Sdf);

    tsd::World world;
    world.hierarchy.geoms = {geom(ShapeType::Mesh, "hull"), geom(ShapeType::Mesh, "flat")};
    world.hierarchy.bodies = {body_of({geom(ShapeType::Mesh, "parts")})};
    // The child link uses "hull" a second time. The five geometries therefore need only four
    // instances, and the walk over the world has to reach nested links to find "field" at all.
    world.hierarchy.bodies[0].link.children.push_back(
        body_of({geom(ShapeType::Sdf, "field"), geom(ShapeType::Mesh, "hull")}).link);
    std::vector<std::pair<std::string, float>> progress;
    // build can only be called on an rvalue here: it uses up the builder, which isn't touched
    // again afterwards.
    auto [set, artifacts] = std::move(builder).build(
        tsd::physics::SimulateOption{}, world, [&](std::string_view stage, float share) { progress.emplace_back(stage, share); });

    // The cube file is cleaned once and shared by three sources.
    ASSERT_EQ(set.meshes.size(), 2u);
    EXPECT_EQ(set.sources.at("field").canonical_ids, std::vector<std::size_t>{0});
    // Only the decomposition reports progress; with a single request of that kind the share goes
    // straight from 0 to 1.
    EXPECT_EQ(progress, (std::vector<std::pair<std::string, float>>{{"coacd", 0.0f}, {"coacd", 1.0f}}));
    ASSERT_EQ(artifacts.instances.size(), 4u);
    ASSERT_EQ(artifacts.name_instance_ids.size(), 4u);

    phys_collision::shapes::ShapeContainer shapes;
    // Follows a source name to its instance, from there to an index in the hull list, and puts
    // that hull into the shape container. The variant index is returned with the shape, so a test
    // can tell which path the cooker took.
    const auto hull_at = [&](const std::string& name) {
        const std::size_t instance = instance_of(artifacts, name, false);
        const std::size_t index = std::visit(
            [](const auto& i) -> std::size_t {
                // The alternatives are told apart by their fields: a single hull or box has
                // `hull`, a decomposition has a range of which the first hull is taken, and an SDF
                // instance has neither and fails the test.
                if constexpr (requires { i.hull; }) {
                    return i.hull;
                } else if constexpr (requires { i.start; }) {
                    EXPECT_EQ(i.end - i.start, 1u);
                    return i.start;
                }
                ADD_FAILURE() << "not one hull";
                return 0;
            },
            artifacts.instances[instance]);
        const std::uint64_t id = shapes.insert(phys_collision::shapes::CONVEX_HULL_KIND,
                                               runtime_convex_hull(0, artifacts.convex_hulls.at(index)));
        return std::pair{artifacts.instances[instance].index(),
                         shapes.get<phys_collision::shapes::convex_hull::ConvexHull>(
                             phys_collision::shapes::CONVEX_HULL_KIND, id)};
    };
    const auto [hull_kind, hull] = hull_at("hull");
    EXPECT_EQ(hull_kind, 1u);  // SingleConvex
    EXPECT_NEAR(hull->volume, 1.0f, 1e-5f);
    const auto [flat_kind, flat] = hull_at("flat");
    EXPECT_EQ(flat_kind, 2u);  // AabbFallback, padded to 0.001 across the plane
    EXPECT_NEAR(flat->volume, 0.001f, 1e-6f);
    const auto [parts_kind, parts] = hull_at("parts");
    EXPECT_EQ(parts_kind, 0u);  // ConvexDecomposition: the convex cube is its own one part
    EXPECT_NEAR(parts->volume, 1.0f, 1e-5f);

    const auto& sdf = std::get<artifact::SdfInstance>(artifacts.instances[instance_of(artifacts, "field", true)]);
    const std::uint64_t sdf_id =
        shapes.insert(phys_collision::shapes::SDF_KIND, runtime_sdf_shape("field", artifacts.sdf_octrees.at(sdf.octree)));
    const auto* shape =
        shapes.get<phys_collision::shapes::sdf::shape::SdfShape>(phys_collision::shapes::SDF_KIND, sdf_id);
    // The cube's centre is 0.5 from every face, and distances inside are negative. The next point
    // lies 0.05 outside the face at x = 1, so its distance is positive.
    EXPECT_NEAR(*shape->signed_distance_to_point(V(0.5f, 0.5f, 0.5f)), -0.5f, 1e-5f);
    EXPECT_NEAR(*shape->signed_distance_to_point(V(1.05f, 0.5f, 0.5f)), 0.05f, 1.2f / 64);
    EXPECT_EQ(shape->surface_bound().max, V(1, 1, 1));

    // Without a registered sink the list would be empty, so this separates a missing sink from a
    // missing warning.
    ASSERT_TRUE(guard);
    // Exactly one warning: the flat square is named, and the cube passes through all three
    // policies silently.
    EXPECT_EQ(warnings->messages,
              (std::vector<std::string>{
                  fmt::format("mesh \"{}#model_0\" has degenerate bounds; using AABB convex hull fallback", square_file.string())}));
    fs::remove_all(cube_file.parent_path());
}

// Makes a builder whose sources all point at one cube and share one policy, so that they differ
// only in name and transform.
MeshCookingBuilder cube_builder(const std::vector<std::pair<std::string, assets::MeshTransform>>& sources,
                                Policy policy) {
    const auto cube = cc::test::unit_cube();
    const assets::MeshData mesh{cube.positions, cube.triangles, std::nullopt, std::nullopt, std::nullopt, "cube"};
    MeshCookingBuilder builder;
    for (const auto& [name, transform] : sources) {
        // The path is the same in each round, so later rounds get the id of the first instead of a
        // new mesh.
        const std::size_t id = builder.canonicalize(file_asset("cube.obj"), name, "cube", mesh);
        builder.register_source_mesh(name, id, transform, policy);
    }
    return builder;
}

TEST(MeshCookingPipeline, RequestsAreCookedOncePerScaleMeshAndPolicy) {
    const float nz = -0.0f;
    assets::MeshTransform halved;
    halved.scale = V::Constant(0.5f);
    // The registered scale of 0.5 and the geometry's scale of 2 multiply to 1, so "b" must end up
    // on the same instance as the unscaled "a".
    MeshCookingBuilder builder = cube_builder({{"a", {}}, {"b", halved}}, Policy::Default);
    tsd::World world;
    world.hierarchy.geoms = {geom(ShapeType::Mesh, "a"), geom(ShapeType::Mesh, "a", V(1, 1, 1)),
                             geom(ShapeType::Mesh, "a", V(0, 2, 2)), geom(ShapeType::Mesh, "a", V(nz, 2, 2)),
                             geom(ShapeType::Mesh, "b", V(2, 2, 2)), geom(ShapeType::Sdf, "a")};
    tsd::multibody::geom::Geometry ghost = geom(ShapeType::Mesh, "unregistered");
    // A geometry with an empty collision mask is passed over. Its source was never registered, so
    // build would throw if it were looked up.
    ghost.collision_mask = {0, 0};
    world.hierarchy.geoms.push_back(ghost);
    auto [set, artifacts] = std::move(builder).build(tsd::physics::SimulateOption{}, world, nullptr);
    // Unscaled (a, a x1, b x0.5x2), (0, 2, 2) with its negative zero, and the SDF.
    EXPECT_EQ(artifacts.instances.size(), 3u);
    // The four usage keys are "a" unscaled, "a" at (0, 2, 2), "b" at (2, 2, 2) and "a" as SDF.
    // There is no fifth, because a scale of (1, 1, 1) gives the same key as no scale.
    EXPECT_EQ(artifacts.name_instance_ids.size(), 4u);
    const auto id = [&](const char* name, std::optional<V> scale, bool sdf) {
        return artifacts.name_instance_ids.at(key::MeshUsageKey{key::mesh_scale_key(scale), name, sdf});
    };
    EXPECT_EQ(id("a", std::nullopt, false), id("b", V(2, 2, 2), false));
    // Instance numbers follow the order in which requests first appear: the unscaled hull is 0,
    // the flattened one 1 and the SDF 2.
    EXPECT_EQ(id("a", V(nz, 2, 2), false), std::vector<std::size_t>{1});
    EXPECT_EQ(id("a", std::nullopt, true), std::vector<std::size_t>{2});
}

TEST(MeshCookingPipeline, FailuresCarryTheirTexts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    assets::MeshTransform huge;
    // Finite by itself, but multiplied by a geometry's scale of 1e30 it exceeds the float range.
    // The message shows `inf`, so the check is made on the product of both scales.
    huge.scale = V(1e30f, 1, 1);
    struct Case {
        std::vector<tsd::multibody::geom::Geometry> geoms;
        Policy policy;
        const char* message;
    };
    const Case cases[] = {
        {{geom(ShapeType::Mesh, "a", V(1, nan, 1))}, Policy::Default,
         R"(mesh source "a" uses non-finite mesh scale [[1.0, NaN, 1.0]])"},
        {{geom(ShapeType::Mesh, "huge", V(1e30f, 1, 1))}, Policy::Default,
         R"(mesh source "huge" uses non-finite mesh scale [[inf, 1.0, 1.0]])"},
        {{geom(ShapeType::Mesh, "a")}, Policy::Sdf,
         R"(mesh geom Mesh references mesh source "a" whose default collision cooking policy Sdf does not provide a compatible convex path)"},
        {{geom(ShapeType::Sdf, "nobody")}, Policy::Default,
         R"(mesh source "nobody" was not registered in MeshCookingBuilder)"},
        {{geom(ShapeType::Mesh, std::nullopt)}, Policy::Default,
         "mesh path is not specified"},
    };
    for (const Case& c : cases) {
        tsd::World world;
        world.hierarchy.bodies = {body_of(c.geoms)};
        // The case's policy is given to both sources; the Sdf case thus asks for a convex shape
        // from a source that is cooked only as a field.
        MeshCookingBuilder builder = cube_builder({{"a", {}}, {"huge", huge}}, c.policy);
        try {
            std::move(builder).build(tsd::physics::SimulateOption{}, world, nullptr);
            // Reached only if build returns normally, since a missing error would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const vorrik_utils::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(MeshCookingPipeline, CanonicalPathsReplaceThePathInsideTheFile) {
    // The path already has an inner name, "old", which must be replaced and not extended; the file
    // path below has none and simply gains one.
    const assets::AssetPath buffer{assets::AssetPath::Memory{"scene"}, "old"};
    EXPECT_EQ(canonical_path(buffer, "wheel").display(), "memory:scene#wheel");
    EXPECT_EQ(canonical_path(file_asset("a/car.glb"), "body").display(), "a/car.glb#body");
}

TEST(MeshCookingPipeline, RegistrationsConflictOnlyWhenTheConfigDiffers) {
    const auto cube = cc::test::unit_cube();
    const assets::MeshData mesh{cube.positions, cube.triangles, std::nullopt, std::nullopt, std::nullopt, "cube"};
    MeshCookingBuilder builder;
    const std::size_t id = builder.canonicalize(file_asset("cube.obj"), "a", "cube", mesh);
    // An empty mesh would be refused if it were cleaned, as the end of this test shows. Getting
    // the earlier id proves that a known path is answered without reading the mesh.
    EXPECT_EQ(builder.canonicalize(file_asset("cube.obj"), "b", "cube", assets::MeshData{}), id);
    assets::MeshTransform turned;
    turned.rotation = Eigen::Quaternionf(0.6f, 0.8f, 0.0f, 0.0f);
    assets::MeshTransform turned_back = turned;
    // A quaternion and its negative describe the same rotation, so this registration must count as
    // a repeat and not as a conflict.
    turned_back.rotation->coeffs() *= -1.0f;
    builder.register_source_mesh("a", id, turned, Policy::Default);
    EXPECT_NO_THROW(builder.register_source_mesh("a", id, turned_back, Policy::Default));
    assets::MeshTransform unit_scale = turned;
    // A scale of one written out differs from a missing scale when configs are compared, although
    // both leave the mesh unchanged. Usage keys, in contrast, treat the two alike.
    unit_scale.scale = V::Ones();
    try {
        builder.register_source_mesh("a", id, unit_scale, Policy::Default);
        ADD_FAILURE() << "no conflict";
    } catch (const error::MeshCookingError& e) {
        EXPECT_STREQ(e.what(), R"(mesh source "a" was registered with conflicting cooking config)");
    }
    try {
        builder.canonicalize(canonical_path(file_asset("empty.obj"), "part"), "c", "part", assets::MeshData{});
        ADD_FAILURE() << "no canonicalisation error";
    } catch (const error::MeshCookingError& e) {
        // The outer text names source and submesh, and the inner text names the mesh by its
        // canonical path, which joins file and part with a #.
        EXPECT_STREQ(e.what(), R"(failed to canonicalize mesh source "c" submesh "part": mesh "empty.obj#part" has no vertices)");
    }
}

TEST(PreparedCollisionArtifacts, InstancesIndexAppendOnlyLists) {
    // One triangle is enough here, since the test looks only at positions in the lists and not at
    // shapes.
    const auto hull = [] { return convex::ConvexHullData::make({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}}); };
    artifact::PreparedCollisionArtifacts artifacts;
    // The return value is the instance index. The three hulls take places 0 to 2, stored as the
    // range 0 to 3 with the end excluded, so the single hull that follows lands at 3.
    EXPECT_EQ(artifacts.insert_convex_decomposition_instance(7, {hull(), hull(), hull()}), 0u);
    EXPECT_EQ(artifacts.insert_single_convex_instance(7, hull()), 1u);
    const assets::MeshData tetra{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)},
                                 std::vector<assets::Triangle>{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                                 {}, {}, {}, ""};
    EXPECT_EQ(artifacts.insert_sdf_instance(rararerud_sdf_cooking::builder::build_sdf_octree_data(tetra, std::nullopt)), 2u);
    const auto& range = std::get<artifact::ConvexDecompositionInstance>(artifacts.instances[0]);
    EXPECT_EQ(range.start, 0u);
    EXPECT_EQ(range.end, 3u);
    EXPECT_EQ(std::get<artifact::SingleConvexInstance>(artifacts.instances[1]).hull, 3u);
    // Octrees have a list of their own, so the first one gets index 0 whatever the number of
    // hulls.
    EXPECT_EQ(std::get<artifact::SdfInstance>(artifacts.instances[2]).octree, 0u);
    try {
        // A decomposition without hulls would leave an empty range, so it is refused, with the
        // mesh id in the text.
        artifacts.insert_convex_decomposition_instance(7, {});
        ADD_FAILURE() << "no error";
    } catch (const error::MeshCookingError& e) {
        EXPECT_STREQ(e.what(), "invalid cooked convex hulls for mesh id 7: prepared hull range must contain at least one convex hull");
    }
    const key::MeshUsageKey usage{{}, "a", false};
    artifacts.insert_name_instance_ids(usage, {0});
    // A second insert under the same key replaces the ids: {0} followed by {1} leaves {1}, not
    // both.
    artifacts.insert_name_instance_ids(usage, {1});
    EXPECT_EQ(artifacts.name_instance_ids.at(usage), std::vector<std::size_t>{1});
}

TEST(CanonicalMeshSet, SourceBoundsFoldTransformedMeshBoundsOntoTheInitialBox) {
    source::CanonicalMeshSet set;
    set.meshes.resize(2);
    set.meshes[0].bounds = {V(0, 0, 0), V(1, 1, 1)};
    set.meshes[1].bounds = {V(-1, 2, 0), V(0, 3, 1)};
    const phys_geom::aabb3::Aabb3 initial{V(0.5f, 0.5f, 0.5f), V(0.5f, 0.5f, 0.5f)};
    const std::size_t both[] = {0, 1};
    // Scaling comes before the translation: the first box becomes (0, 0, 10) to (2, 1, 11), the
    // second (-2, 2, 10) to (0, 3, 11). Joined with the initial point at 0.5, they give the min
    // and max below.
    const auto box = set.source_bounds(both, V(0, 0, 10), std::nullopt, V(2, 1, 1), initial);
    EXPECT_EQ(box.min, V(-2, 0, 0.5f));
    EXPECT_EQ(box.max, V(2, 3, 11));
    // With no mesh ids there is nothing to join, and the initial box comes back unchanged.
    const auto untouched = set.source_bounds({}, std::nullopt, std::nullopt, std::nullopt, initial);
    EXPECT_EQ(untouched.min, initial.min);
    EXPECT_EQ(untouched.max, initial.max);
}

}  // namespace
}  // namespace rararerud_mesh_cooking::pipeline
