/*
 * Follows materials from a COLLADA file through to render bundles. A generated file with two
 * meshes, each bound to its own material, is compiled into a model, and AssetRig creates the
 * render assets from it. The test then compares three ways of drawing that file: with no material
 * on the geometry, with a scene material, and with the key of one of the file's own materials. The
 * last needs a key found in the first compiled model, so that model comes first.
 */
#include "render_assets_fixture.hpp"

#include <rararerud_hl/asset.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zirivirid::io::render {
namespace {

using namespace testing;

// Two tetrahedra, "left" in material "brass" and "right" in "steel".
std::string two_material_dae() {
    std::string geometries, nodes, materials, effects;
    const struct {
        const char* mesh;
        const char* material;
        float x;
        const char* diffuse;
    } parts[] = {{"left", "brass", -1, "0.8 0.6 0.2 1"}, {"right", "steel", 1, "0.5 0.5 0.6 1"}};
    for (const auto& p : parts) {
        // Four corners with three coordinates each, matching count 12 and stride 3 below. For
        // left, x is -1 and the text is "-1 0 0 0 0 0 -1 1 0 -1 0 1". The left mesh spans x from
        // -1 to 0 and the right one from 1 to 2, so a position tells them apart later.
        const std::string positions =
            fmt::format("{0} 0 0 {1} 0 0 {0} 1 0 {0} 0 1", p.x, p.x + 1);
        geometries += fmt::format(R"(
    <geometry id="{0}-mesh" name="{0}"><mesh>
      <source id="{0}-pos"><float_array id="{0}-arr" count="12">{1}</float_array>
        <technique_common><accessor source="#{0}-arr" count="4" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="{0}-vtx"><input semantic="POSITION" source="#{0}-pos"/></vertices>
      <triangles material="{2}-sym" count="4"><input semantic="VERTEX" source="#{0}-vtx" offset="0"/>
        <p>0 2 1 0 1 3 0 3 2 1 2 3</p></triangles>
    </mesh></geometry>)",
                                  p.mesh, positions, p.material);
        // The geometry names its material by a symbol, brass-sym for instance, and this node binds
        // that symbol to the material brass. Both names must agree with the ones written above and
        // below.
        nodes += fmt::format(R"(
      <node id="{0}" name="{0}"><instance_geometry url="#{0}-mesh"><bind_material><technique_common>
        <instance_material symbol="{1}-sym" target="#{1}"/></technique_common></bind_material></instance_geometry></node>)",
                             p.mesh, p.material);
        materials += fmt::format(R"(<material id="{0}" name="{0}"><instance_effect url="#{0}-fx"/></material>)", p.material);
        effects += fmt::format(
            R"(<effect id="{0}-fx"><profile_COMMON><technique sid="common"><phong><diffuse><color>{1}</color></diffuse></phong></technique></profile_COMMON></effect>)",
            p.material, p.diffuse);
    }
    return fmt::format(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_effects>{}</library_effects>
  <library_materials>{}</library_materials>
  <library_geometries>{}</library_geometries>
  <library_visual_scenes><visual_scene id="scene">{}</visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)",
                       effects, materials, geometries, nodes);
}

TEST(FileMaterials, EachCanonicalMeshDrawsWithTheMaterialItsFileBindsIt) {
    ScratchDir dir;
    dir.write("parts.dae", two_material_dae());
    tsd::World world;
    tsd::assets::MeshAsset parts;
    parts.source.value = tsd::assets::MeshSource::Path{"parts.dae", {}};
    world.assets.add_mesh("parts", parts);
    // red belongs to the scene and does not appear in the file, so no mesh of the file is bound to
    // it.
    world.assets.materials.emplace("red", material("red", {1, 0, 0, 1}));
    // The order fixes the indices used below: bundles[0] belongs to the geometry without a
    // material, bundles[1] to the red one.
    for (const char* material : {"", "red"}) {
        world.hierarchy.geoms.push_back(geom(ShapeType::Mesh, {1, 1, 1}));
        world.hierarchy.geoms.back().mesh = "parts";
        if (*material != '\0') world.hierarchy.geoms.back().visual.material = material;
    }
    const auto model = compile(std::move(world), dir.path());
    const auto& meshes = model.components().get<rararerud_hl::asset::MeshModelSet>();
    std::string brass, steel;
    // The compiled model files its materials under longer keys that end in #brass and #steel, so
    // they are looked up by name. A key that was not found stays empty and fails the assertions
    // that follow.
    for (const auto& [key, material] : meshes.materials) {
        if (material.name == "brass") brass = key;
        if (material.name == "steel") steel = key;
    }
    ASSERT_TRUE(brass.ends_with("#brass")) << brass;
    ASSERT_TRUE(steel.ends_with("#steel")) << steel;

    // A third geometry picks only the brass mesh through its material.
    auto picked = compile([&] {
        tsd::World w;
        tsd::assets::MeshAsset source;
        source.source.value = tsd::assets::MeshSource::Path{"parts.dae", {}};
        w.assets.add_mesh("parts", source);
        // The key comes from the model compiled above. It fits here because this world loads the
        // same parts.dae from the same directory.
        w.hierarchy.geoms.push_back(geom(ShapeType::Mesh, {1, 1, 1}, brass));
        w.hierarchy.geoms.back().mesh = "parts";
        return w;
    }(), dir.path());

    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model);
    ASSERT_EQ(assets.bundles.size(), 2u);
    const auto& own = assets.bundles[0].bundles;
    ASSERT_EQ(own.size(), 2u);
    // Goes from the bundle's material handle to its id and on to the recorded name; at() throws if
    // the id has no entry.
    const auto name_of = [&](const render_toolkit::scene::MeshBundle& bundle) {
        return assets.material_names.at(AssetRig::shared(bundle.material).id());
    };
    // The mesh nearer -x is the brass one.
    const bool first_left = rig.mesh(own[0].mesh).positions[0].x() < 0;
    EXPECT_EQ(name_of(own[first_left ? 0 : 1]), brass);
    EXPECT_EQ(name_of(own[first_left ? 1 : 0]), steel);
    // The file's red channel of 0.8 is an sRGB value, and the base colour is expected in linear
    // light: ((0.8 + 0.055) / 1.055)^2.4 is about 0.6038.
    EXPECT_NEAR(rig.material(AssetRig::shared(own[first_left ? 0 : 1].material)).base_color.x(), 0.6038f, 1e-3f);
    // A scene material no file mesh is bound to overrides them all.
    const auto& red = assets.bundles[1].bundles;
    ASSERT_EQ(red.size(), 2u);
    for (const auto& bundle : red) EXPECT_EQ(name_of(bundle), "red");
    // Both geometries share the mesh handle although their materials differ, so an override must
    // not create a second copy of the mesh.
    EXPECT_EQ(red[0].mesh.id(), own[0].mesh.id()) << "one mesh per canonical mesh";

    const SceneRenderAssets only_brass = rig.create(picked);
    // Naming brass narrows the geometry to one bundle, not two bundles in brass, and the negative
    // x shows that the left mesh is the one kept.
    ASSERT_EQ(only_brass.bundles[0].bundles.size(), 1u);
    EXPECT_LT(rig.mesh(only_brass.bundles[0].bundles[0].mesh).positions[0].x(), 0.0f);
}

}  // namespace
}  // namespace zirivirid::io::render
