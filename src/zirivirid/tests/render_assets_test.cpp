/*
 * Checks the meshes, materials, transforms and names made from compiled scenes. The tests compile
 * a small world, create its assets through an AssetRig and read the stored results back by handle.
 * Several share one scene of nine geometries and address them by position, so the order in which
 * that scene adds them is part of each expectation. Others alter the compiled model before
 * creating the assets, to reach the warnings and errors.
 */
#include "render_assets_fixture.hpp"

#include <zirivirid/io/render/error.hpp>

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

namespace zirivirid::io::render {
namespace {

using namespace testing;
using render_platform::render::AlphaBlend;
using render_platform::render::AlphaOpaque;
using HFieldSet = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>;

constexpr std::array<float, 4> kRed{0.8f, 0.1f, 0.1f, 1.0f};

// Colours in a scene are sRGB, while base_color holds linear values, so expected channels pass
// through this standard conversion: 0.5 becomes about 0.214. Alpha is compared without it.
float linear(float srgb) { return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f); }

// One geometry of every kind but Sdf, in this order.
tsd::World every_kind_scene() {
    // The tests count on these positions: 0 sphere, 1 ellipsoid, 2 box, 3 capsule, 4 cylinder, 5
    // plane, 6 infinite plane, 7 mesh, 8 height field. A new geometry belongs at the end, and the
    // counts of nine change with it.
    tsd::World world;
    world.assets.materials.emplace("red", material("red", kRed));
    world.assets.materials.emplace("tiled", material("tiled", {1, 1, 1, 1}, true));
    add_mesh_asset(world, "crate", box_mesh({0.1f, 0.2f, 0.3f}));
    tsd::assets::HFieldSource ground;
    // Two by two samples make the smallest field with a surface, a single cell.
    ground.nrow = 2;
    ground.ncol = 2;
    ground.size = {2.0f, 1.0f};
    ground.source_type.value = tsd::assets::HFieldSourceType::Buffer{{0.0f, 1.0f, 0.0f, 0.0f}, "ground"};
    world.assets.hfields.emplace("ground", ground);
    auto& geoms = world.hierarchy.geoms;
    geoms.push_back(geom(ShapeType::Sphere, {0.3f, 0, 0}, "tiled"));
    geoms.push_back(geom(ShapeType::Ellipsoid, {0.1f, 0.2f, 0.3f}, std::nullopt, std::array{0.2f, 0.4f, 0.6f, 1.0f}));
    geoms.push_back(geom(ShapeType::Box, {2, 3, 1}, "tiled"));
    geoms.push_back(geom(ShapeType::Capsule, {0.1f, 0.2f, 0}, "red"));
    geoms.push_back(geom(ShapeType::Cylinder, {0.1f, 0.2f, 0}, std::nullopt, std::array{0.2f, 0.4f, 0.6f, 0.999f}));
    geoms.push_back(geom(ShapeType::Plane, {0.5f, 0.5f, 0}, "tiled"));
    geoms.push_back(geom(ShapeType::InfinitePlane, {0, 0, 0}, "red"));
    // The size repeats the half extents of the crate's box_mesh, so the same numbers serve as the
    // expected bounds.
    geoms.push_back(geom(ShapeType::Mesh, {0.1f, 0.2f, 0.3f}));
    geoms.back().mesh = "crate";
    geoms.push_back(geom(ShapeType::HField, {1, 0.5f, 1}));
    geoms.back().hfield = "ground";
    return world;
}

// An Eigen box starts out empty and grows with each point. Only the scale is applied, so the
// result is in the mesh's own axes and leaves out the bundle's rotation and translation.
Eigen::AlignedBox3f scaled_box(const render_platform::render::Mesh& mesh, const Eigen::Vector3f& scale) {
    Eigen::AlignedBox3f box;
    for (const Eigen::Vector3f& p : mesh.positions) box.extend(p.cwiseProduct(scale));
    return box;
}

TEST(RenderAssets, EveryGeometryKindGetsAMeshOfItsSize) {
    const auto model = compile(every_kind_scene());
    const auto& hfield = *model.components().get<HFieldSet>().at(0);
    // A row of ncol samples spans ncol - 1 cells, and half of that is the extent to either side.
    // The numbers come from the compiled field, so the test does not repeat how the compiler
    // derives the cell size.
    const float hx = static_cast<float>(hfield.ncol - 1) * hfield.cell_size[0] / 2;
    const float hy = static_cast<float>(hfield.nrow - 1) * hfield.cell_size[1] / 2;
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    ASSERT_EQ(assets.bundles.size(), 9u);

    struct Case {
        const char* kind;
        Eigen::Vector3f low, high;
        std::size_t vertices;  // 0: not checked
        bool tangents;
    };
    // Axes of the framework's shapes: planes face +Y, capsules and cylinders run along Y.
    const Case cases[] = {
        {"sphere", -Eigen::Vector3f::Constant(0.3f), Eigen::Vector3f::Constant(0.3f), 10242, true},
        {"ellipsoid", {-0.1f, -0.2f, -0.3f}, {0.1f, 0.2f, 0.3f}, 10242, true},
        {"box", {-2, -3, -1}, {2, 3, 1}, 24, true},
        {"capsule", {-0.1f, -0.3f, -0.1f}, {0.1f, 0.3f, 0.1f}, 18 * 33, true},
        {"cylinder", {-0.1f, -0.2f, -0.1f}, {0.1f, 0.2f, 0.1f}, 0, true},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 4, true},
        {"infinite plane", {-500, 0, -500}, {500, 0, 500}, 4, true},
        {"mesh", {-0.1f, -0.2f, -0.3f}, {0.1f, 0.2f, 0.3f}, 8, false},
        {"height field", {-hx, -hy, 0}, {hx, hy, 1}, 6, false},
    };
    for (std::size_t g = 0; g < std::size(cases); ++g) {
        const Case& c = cases[g];
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(assets.bundles[g].bundles.size(), 1u);
        const auto& mesh = rig.mesh(assets.bundles[g].bundles[0].mesh);
        mesh.validate();
        // Some meshes are shared unit shapes that get their size from the transform, so bounds are
        // only comparable once the scale is applied.
        const Eigen::AlignedBox3f box = scaled_box(mesh, assets.bundles[g].transform.scale);
        EXPECT_TRUE(box.min().isApprox(c.low, 1e-5f)) << box.min().transpose();
        EXPECT_TRUE(box.max().isApprox(c.high, 1e-5f)) << box.max().transpose();
        if (c.vertices != 0) {
            EXPECT_EQ(mesh.positions.size(), c.vertices);
        }
        EXPECT_EQ(mesh.tangents.has_value(), c.tangents);
        for (const Eigen::Vector3f& n : mesh.normals) ASSERT_NEAR(n.norm(), 1.0f, 1e-5f);
    }
    // Spheres and ellipsoids draw one unit sphere; the height field is one
    // cell of two triangles.
    EXPECT_EQ(assets.bundles[0].bundles[0].mesh.id(), assets.bundles[1].bundles[0].mesh.id());
    // Each triangle has three vertices of its own here, hence as many positions as indices in a
    // field of one cell.
    EXPECT_EQ(rig.mesh(assets.bundles[8].bundles[0].mesh).indices.size(), 6u);
    // Only the geometry that draws a mesh asset gets an entry, and its name is "0", not the
    // asset's "crate".
    EXPECT_EQ(assets.mesh_names.size(), 1u);
    EXPECT_EQ(assets.mesh_names.at(assets.bundles[7].bundles[0].mesh.id()), "0");
}

TEST(RenderAssets, UniformTexturesScaleWithTheGeometryAndPlanesAreMatte) {
    const auto model = compile(every_kind_scene());
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    const auto material_of = [&](std::size_t g) -> const render_platform::render::StandardMaterial& {
        return rig.material(AssetRig::shared(assets.bundles[g].bundles[0].material));
    };
    const auto scale_of = [&](std::size_t g) {
        // The two diagonal entries of the UV matrix are the scales along u and v.
        return Eigen::Vector2f(material_of(g).uv_transform(0, 0), material_of(g).uv_transform(1, 1));
    };
    EXPECT_EQ(scale_of(0), Eigen::Vector2f(1, 1)) << "a sphere of radius 0.3 keeps scale 1";
    // Twice the first two half extents: 2 * 2 = 4 and 2 * 3 = 6. The sphere above stays at 1
    // although twice its radius is just 0.6, and the plane below takes its 0.5 as it stands.
    EXPECT_EQ(scale_of(2), Eigen::Vector2f(4, 6)) << "a box of half extents (2, 3, 1)";
    EXPECT_EQ(scale_of(5), Eigen::Vector2f(0.5f, 0.5f)) << "planes are not clamped";
    EXPECT_EQ(material_of(5).perceptual_roughness, 1.0f);
    EXPECT_EQ(material_of(6).perceptual_roughness, 1.0f);
    EXPECT_NEAR(material_of(6).base_color.x(), linear(0.8f), 1e-6f);
    EXPECT_EQ(scale_of(6), Eigen::Vector2f(1, 1)) << "red has no uniform texture";
    // Every uniform-texture geometry has its own variant.
    const auto id = [&](std::size_t g) { return AssetRig::shared(assets.bundles[g].bundles[0].material).id(); };
    EXPECT_FALSE(id(0) == id(2));
    // The variants have ids of their own but are all listed under the name of the material they
    // were made from.
    for (std::size_t g : {0u, 2u, 5u}) EXPECT_EQ(assets.material_names.at(id(g)), "tiled") << g;
    for (std::size_t g : {3u, 6u}) EXPECT_EQ(assets.material_names.at(id(g)), "red") << g;
    // The ellipsoid and the cylinder carry just a colour and the crate has no material at all, so
    // there is no name to record.
    for (std::size_t g : {1u, 4u, 7u}) EXPECT_FALSE(assets.material_names.contains(id(g))) << g;
}

TEST(RenderAssets, ColourOverridesShareOneMaterialPerByteColourAndAlphaMode) {
    tsd::World world;
    world.assets.materials.emplace("red", material("red", kRed));
    struct Case {
        std::optional<std::string> name;
        std::optional<std::array<float, 4>> color;
        int same_as;  // the earlier geometry whose material this one shares, -1 for a new one
        bool blended;
    };
    // Scaled to bytes, 0.5 and 0.501 give 127.5 and 127.755, which fall on the same value, while
    // 0.51 gives 130.05 and needs a new material. An alpha of 0.999 is enough to blend. Rows 1 and
    // 6 have the same colour yet stay apart, because one starts from no material and the other
    // from "red"; likewise a plain default, row 0, is not merged with an equal override, row 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, -1, false},
        {std::nullopt, std::array{0.5f, 0.5f, 0.5f, 1.0f}, -1, false},
        {std::nullopt, std::array{0.501f, 0.5f, 0.5f, 1.0f}, 1, false},
        {std::nullopt, std::array{0.51f, 0.5f, 0.5f, 1.0f}, -1, false},
        {std::nullopt, std::array{0.5f, 0.5f, 0.5f, 0.999f}, -1, true},
        {"red", std::nullopt, -1, false},
        {"red", std::array{0.5f, 0.5f, 0.5f, 1.0f}, -1, false},
        {"red", std::array{0.5f, 0.501f, 0.5f, 1.0f}, 6, false},
        {"red", std::array{0.5f, 0.5f, 0.5f, 0.999f}, -1, true},
        {std::nullopt, std::nullopt, 0, false},
    };
    for (const Case& c : cases) world.hierarchy.geoms.push_back(geom(ShapeType::Box, {1, 1, 1}, c.name, c.color));
    const auto model = compile(std::move(world));
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    const auto& handle = [&](std::size_t g) -> const auto& { return AssetRig::shared(assets.bundles[g].bundles[0].material); };
    for (std::size_t g = 0; g < std::size(cases); ++g) {
        const Case& c = cases[g];
        SCOPED_TRACE(g);
        for (std::size_t earlier = 0; earlier < g; ++earlier) {
            // Compares each geometry with all before it, so an unwanted match fails as well as a
            // missing one. This works while no material is used by more than two rows: a third
            // user would match two earlier rows, but same_as can name one.
            EXPECT_EQ(handle(g).id() == handle(earlier).id(), c.same_as == static_cast<int>(earlier)) << earlier;
        }
        const auto& material = rig.material(handle(g));
        EXPECT_EQ(std::holds_alternative<AlphaBlend>(material.alpha_mode), c.blended);
        EXPECT_EQ(std::holds_alternative<AlphaOpaque>(material.alpha_mode), !c.blended);
        // A shared material keeps the colour of the geometry that made it.
        const Case& maker = c.same_as < 0 ? c : cases[c.same_as];
        // Without an override the colour is that of "red" or the default grey. For row 2 the maker
        // is row 1, so 0.5 is expected and not its own 0.501, a difference far above the tolerance
        // of the next check.
        const std::array<float, 4> srgb = maker.color.value_or(c.name ? kRed : std::array{0.5f, 0.5f, 0.5f, 1.0f});
        EXPECT_NEAR(material.base_color.x(), linear(srgb[0]), 1e-6f);
        EXPECT_EQ(material.base_color.w(), srgb[3]);
        EXPECT_EQ(assets.material_names.contains(handle(g).id()), c.name.has_value());
    }
}

TEST(RenderAssets, AMaterialTheDescriptorLacksGivesDefaultGreyAfterAWarning) {
    auto model = compile(every_kind_scene());
    auto& geometries = model.components_mut().get_mut<rararerud_hl::model::apparent::ApparentModel>().geometries;
    // Positions in the shared scene. The name is swapped in the compiled model, so compile()
    // itself only meets materials that exist.
    const std::size_t broken[] = {0, 5, 6, 7, 8};  // sphere, plane, infinite plane, mesh, height field
    for (std::size_t g : broken) geometries[g].visual.material = "ghost";
    // Installed before the assets are created, as the warnings come during that call.
    const vorrik_log::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    std::size_t warnings = 0;
    for (const std::string& message : capture.messages()) warnings += message == "material : ghost is not found in tsd_assets!";
    // One warning for each affected geometry, even though all five lack the same name.
    EXPECT_EQ(warnings, std::size(broken));
    for (std::size_t g : broken) {
        SCOPED_TRACE(g);
        ASSERT_EQ(assets.bundles[g].bundles.size(), 1u);
        const auto& handle = AssetRig::shared(assets.bundles[g].bundles[0].material);
        EXPECT_NEAR(rig.material(handle).base_color.x(), linear(0.5f), 1e-6f);
        // The missing name must not be recorded for the grey material that takes its place.
        EXPECT_FALSE(assets.material_names.contains(handle.id()));
    }
}

TEST(RenderAssets, AnUnloadedMeshSourceLeavesAnEmptyEntryInItsPlace) {
    auto model = compile(every_kind_scene());
    // Only the loaded sources go; the geometry still refers to its mesh, so creation has to cope
    // with a reference it cannot follow.
    model.components_mut().get_mut<rararerud_hl::asset::MeshModelSet>().meshes.sources.clear();
    const vorrik_log::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    ASSERT_EQ(assets.bundles.size(), 9u);
    // The entry is kept without bundles, so positions in assets.bundles go on matching those of
    // the geometries.
    EXPECT_TRUE(assets.bundles[7].bundles.empty());
    EXPECT_EQ(rig.mesh(assets.bundles[8].bundles[0].mesh).positions.size(), 6u) << "the height field stays last";
    // Compares the whole list, so an extra message fails too. The two materials are "red" and
    // "tiled".
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"total 2 materials loaded.",
                                                            "skipping render mesh \"crate\": mesh source is not loaded"}));
}

TEST(RenderAssets, BrokenInvariantsStopWithTheirMessage) {
    using Model = rararerud_core::model::Model;
    struct Case {
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*spoil)(Model&);
        const char* text;
    };
    const auto geometries = [](Model& m) -> auto& {
        return m.components_mut().get_mut<rararerud_hl::model::apparent::ApparentModel>().geometries;
    };
    static const auto mesh_set = [](Model& m) -> auto& { return m.components_mut().get_mut<rararerud_hl::asset::MeshModelSet>(); };
    // A static copy can be named inside a lambda without being captured, which lets the entries
    // below convert to function pointers. The same goes for mesh_set above.
    static const auto geoms = geometries;
    const Case cases[] = {
        {[](Model& m) { geoms(m)[7].mesh.reset(); }, "mesh path is not specified"},
        {[](Model& m) { geoms(m)[8].hfield.reset(); }, "hfield path is not specified"},
        {[](Model& m) { geoms(m)[8].hfield = "cliff"; }, "asset name not found"},
        {[](Model& m) { mesh_set(m).mesh_materials.clear(); }, "material binding missing for mesh 0"},
        {[](Model& m) { mesh_set(m).mesh_materials[0] = "chrome"; }, "material \"chrome\" is referenced but not defined"},
        {[](Model& m) { mesh_set(m).meshes.meshes[0].triangles.clear(); }, "canonical render mesh must have explicit triangles"},
    };
    for (const Case& c : cases) {
        // Compiled afresh for each case, since spoil() edits the model in place and one fault
        // would otherwise hide the next.
        auto model = compile(every_kind_scene());
        c.spoil(model);
        AssetRig rig;
        try {
            rig.create(model);
            // Reached only if creation went through. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const RenderAssetsError& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(RenderAssets, TheFirstGeometryOfACanonicalMeshDecidesItsTangents) {
    struct Case {
        bool mapped_first;
        bool tangents;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.mapped_first);
        tsd::World world;
        tsd::visual::Material bumpy = material("bumpy", {1, 1, 1, 1});
        // A normal map is what calls for tangents. The image is only named; the test writes no
        // such file.
        bumpy.layers.push_back({"bumps.png", tsd::visual::MaterialRole::Normal});
        world.assets.materials.emplace("bumpy", bumpy);
        add_mesh_asset(world, "crate", box_mesh({1, 1, 1}));
        // Adds two geometries of the same crate, one with the normal map and one without, in the
        // order the case asks for.
        for (bool mapped : {c.mapped_first, !c.mapped_first}) {
            world.hierarchy.geoms.push_back(geom(ShapeType::Mesh, {1, 1, 1}, mapped ? std::optional<std::string>("bumpy") : std::nullopt));
            world.hierarchy.geoms.back().mesh = "crate";
        }
        const auto model = compile(std::move(world));
        AssetRig rig;
        const SceneRenderAssets assets = rig.create(model);
        EXPECT_EQ(assets.bundles[0].bundles[0].mesh.id(), assets.bundles[1].bundles[0].mesh.id());
        // Looks at the second geometry, whose own material asks for the opposite: in the first
        // case it has the normal map and still gets no tangents, because it draws the mesh made
        // for the first.
        EXPECT_EQ(rig.mesh(assets.bundles[1].bundles[0].mesh).tangents.has_value(), c.tangents);
    }
}

TEST(RenderAssets, MeshBundlesSitInTheFrameTheSourceTransformNames) {
    tsd::World world;
    tsd::assets::MeshAsset crate;
    tsd::assets::MeshData data = box_mesh({1, 1, 1});
    data.name = "crate";
    crate.source.value = tsd::assets::MeshSource::Buffer{data};
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitZ()));
    // Position, rotation and scale all differ from the identity, so a part that was dropped or
    // applied in the wrong order changes the result.
    crate.transform = {Eigen::Vector3f(1, 0, 0), turn, Eigen::Vector3f(2, 2, 2)};
    world.assets.add_mesh("crate", crate);
    world.hierarchy.geoms.push_back(geom(ShapeType::Mesh, {1, 1, 1}));
    world.hierarchy.geoms.back().mesh = "crate";
    world.hierarchy.geoms.back().mesh_scale = Eigen::Vector3f(1, 2, 3);
    const auto model = compile(std::move(world));
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    const auto& transform = assets.bundles[0].transform;
    // As the colliders and the geometry's bounds place the mesh: the turned
    // `position` moved back to the geometry's origin.
    EXPECT_TRUE(transform.translation.isApprox(Eigen::Vector3f(0, 1, 0), 1e-6f)) << transform.translation.transpose();
    // The bundle uses the inverse turn. That turn takes the position (1, 0, 0) to (0, -1, 0), and
    // moving back by it gives the translation (0, 1, 0) checked above.
    EXPECT_TRUE(transform.rotation.isApprox(turn.conjugate()));
    // The asset's scale of 2 times the geometry's mesh_scale (1, 2, 3), axis by axis.
    EXPECT_TRUE(transform.scale.isApprox(Eigen::Vector3f(2, 4, 6)));
}

TEST(RenderAssets, SimplifiedMeshesKeepAtMostAFifthOfTheirIndicesAsTriangles) {
    // A 50 x 100 grid of quads: 10,000 triangles.
    tsd::assets::MeshData sheet;
    // Vertex counts, one more than the quads in each direction: 50 * 100 quads of two triangles
    // each.
    constexpr std::uint32_t nx = 51, ny = 101;
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i) {
            const float x = static_cast<float>(i) * 0.02f, y = static_cast<float>(j) * 0.02f;
            // The waves give the sheet curvature, so the simplifier has a shape to preserve and
            // cannot just merge flat triangles.
            sheet.vertices.emplace_back(x, y, 0.05f * std::sin(6 * x) * std::cos(4 * y));
        }
    }
    std::vector<tsd::assets::Triangle> triangles;
    for (std::uint32_t j = 0; j + 1 < ny; ++j) {
        for (std::uint32_t i = 0; i + 1 < nx; ++i) {
            // Lower left corner of the quad; a + nx is the vertex one row up. Stopping one short
            // in both loops keeps a + nx + 1 within the grid.
            const std::uint32_t a = j * nx + i;
            triangles.push_back({a, a + 1, a + nx});
            triangles.push_back({a + 1, a + nx + 1, a + nx});
        }
    }
    ASSERT_EQ(triangles.size(), 10000u);
    sheet.triangles = std::move(triangles);
    tsd::World world;
    add_mesh_asset(world, "sheet", sheet);
    world.hierarchy.geoms.push_back(geom(ShapeType::Mesh, {1, 1, 1}));
    world.hierarchy.geoms.back().mesh = "sheet";
    const auto model = compile(std::move(world));
    AssetRig rig;
    const std::size_t full = rig.mesh(rig.create(model, false).bundles[0].bundles[0].mesh).indices.size();
    const auto& reduced = rig.mesh(rig.create(model, true).bundles[0].bundles[0].mesh);
    reduced.validate();
    EXPECT_EQ(full, 30000u);
    // Needed next to the upper bound, which an empty mesh would also meet.
    EXPECT_GT(reduced.indices.size(), 0u);
    // 30000 * 15 / 100 allows 4500 indices, that is 1500 of the 10,000 triangles.
    EXPECT_LE(reduced.indices.size(), full * 15 / 100);
    EXPECT_EQ(reduced.indices.size() % 3, 0u);
}

}  // namespace
}  // namespace zirivirid::io::render
