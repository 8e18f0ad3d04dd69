/*
 * Loads small URDF texts and checks the geometries, materials, textures and meshes of the
 * resulting world, plus the errors and warnings along the way. Within a link, collision elements
 * are converted before visual ones whatever their order in the text, and both the expected indices
 * and the renaming of repeated names depend on that. Warnings are read through a log capture,
 * which has to be constructed before the load it observes.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

namespace {

using namespace urdf2tsd::testing;
using mb::geom::ShapeType;

TEST(UrdfGeometry, ShapesSizesAndTheDefaultsOfCollisionAndVisualElements) {
    const tsd::World world = load(robot(R"(<link name="a">
        <visual name="v"><origin xyz="1 0 0"/><geometry><box size="1 2 3"/></geometry></visual>
        <collision name="c"><geometry><cylinder radius="0.1" length="0.4"/></geometry></collision>
        <collision><geometry><capsule radius="0.2" length="1"/></geometry></collision>
        <collision><geometry><sphere radius="0.3"/></geometry></collision>
        <collision><geometry><mesh filename="m.stl" scale="1 2 3"/></geometry></collision></link>)"));
    const auto& geoms = link(world, "a").geoms;
    ASSERT_EQ(geoms.size(), 5u);
    // The expected order is the four collisions and then the visual, although the visual is
    // written first. Sizes are half extents: the box `1 2 3` becomes 0.5, 1, 1.5, the cylinder
    // length 0.4 becomes 0.2 and the capsule length 1 becomes 0.5, while radii are kept as they
    // are. A mesh has size zero and carries its scale separately.
    const std::pair<ShapeType, std::array<float, 3>> shapes[] = {
        {ShapeType::Cylinder, {0.1f, 0.2f, 0}}, {ShapeType::Capsule, {0.2f, 0.5f, 0}}, {ShapeType::Sphere, {0.3f, 0, 0}},
        {ShapeType::Mesh, {0, 0, 0}},           {ShapeType::Box, {0.5f, 1, 1.5f}},
    };
    for (std::size_t i = 0; i < geoms.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& g = geoms[i];
        EXPECT_EQ(g.shape, shapes[i].first);
        EXPECT_EQ(g.size, shapes[i].second);
        // Index 4 is the only visual, so it alone has zero collision masks and group 2.
        const bool visual = i == 4;
        EXPECT_EQ(g.collision_mask, (visual ? mb::geom::CollisionMask{0, 0} : mb::geom::CollisionMask{1, 1}));
        EXPECT_EQ(g.visual.group, visual ? 2 : 3);
        EXPECT_FALSE(g.visual.material || g.visual.color || g.hfield);
        EXPECT_EQ(g.priority, 0u);
        EXPECT_EQ(g.margin, 0.0f);
        EXPECT_EQ(g.gap, 0.0f);
        EXPECT_EQ(g.physics_material, mb::geom::PhysicsMaterial{});
        EXPECT_EQ(g.physics_material.friction, (std::array<float, 3>{1.0f, 0.005f, 0.0001f}));
        EXPECT_EQ(g.physics_material.condim, 3);
        EXPECT_EQ(g.physics_material.density, 1000.0f);
    }
    EXPECT_EQ(geoms[0].name, "c");
    EXPECT_EQ(geoms[4].name, "v");
    EXPECT_EQ(geoms[4].position, Eigen::Vector3f(1, 0, 0));
    // The file name as written in the URDF is both the reference held by the geometry and the key
    // in the mesh assets. The scale stays on the geometry.
    EXPECT_EQ(geoms[3].mesh, "m.stl");
    EXPECT_EQ(geoms[3].mesh_scale, Eigen::Vector3f(1, 2, 3));
    ASSERT_EQ(world.assets.meshes.size(), 1u);
    const auto& source = std::get<tsd::assets::MeshSource::Path>(world.assets.meshes.at("m.stl").source.value);
    EXPECT_EQ(source.path, "m.stl");
    EXPECT_TRUE(source.using_meshes.empty());
}

TEST(UrdfGeometry, MaterialsAreNamedSharedAndDefaulted) {
    // The three visuals cover no material at all, an unnamed material with only a texture, and a
    // reference to a top-level material that also brings its own colour.
    const tsd::World world = load(robot(R"(
        <material name="steel"><color rgba="0.1 0.2 0.3 1"/></material>
        <link name="arm">
          <visual><geometry><sphere radius="1"/></geometry></visual>
          <visual><geometry><sphere radius="1"/></geometry><material name=""><texture filename="t.png"/></material></visual>
          <visual><geometry><sphere radius="1"/></geometry><material name="steel"><color rgba="1 0 0 1"/></material></visual>
        </link>)"));
    const auto& geoms = link(world, "arm").geoms;
    EXPECT_FALSE(geoms[0].visual.material);
    // The generated name joins the link name and the zero-based position of the visual, so the
    // second visual of `arm` gives `arm_material_1`. The visual before it has no material but
    // still counts.
    EXPECT_EQ(geoms[1].visual.material, "arm_material_1");
    EXPECT_EQ(geoms[2].visual.material, "steel");
    const auto& generated = world.assets.materials.at("arm_material_1");
    // A material that has a texture but no colour falls back to opaque mid grey.
    EXPECT_EQ(generated.color.rgba, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(generated.texture_name, "t.png");
    EXPECT_EQ(world.assets.materials.at("steel").color.rgba, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}))
        << "the top-level material wins over the visual's own colour";
    // Textures are keyed by file name, so the material's texture_name can be used directly for the
    // lookup.
    const auto& texture = world.assets.textures.at("t.png");
    EXPECT_EQ(texture.name, "t.png");
    EXPECT_EQ(texture.source, (tsd::visual::TextureSource{tsd::visual::TextureSource::File{"t.png"}}));
    EXPECT_TRUE(texture.gen_mipmaps);
    EXPECT_FALSE(texture.compress);
}

TEST(UrdfGeometry, AColourOutsideZeroToOneEndsTheLoadNamingTheMaterial) {
    // No visual uses `hot`; a top-level material is checked even so.
    EXPECT_EQ(load_error(robot(R"(<material name="hot"><color rgba="1.5 0 0 1"/></material><link name="a"/>)")),
              "URDF material `hot` has colour [1.5, 0.0, 0.0, 1.0] with a component outside 0..1");
    // NaN compares false against both bounds, so a check for below 0 or above 1 would let it
    // through. This case keeps the range test written in a form that refuses it.
    EXPECT_EQ(load_error(robot(R"(<link name="a"><visual><geometry><sphere radius="1"/></geometry>
        <material name=""><color rgba="0 nan 0 1"/></material></visual></link>)")),
              "URDF material `a_material_0` has colour [0.0, NaN, 0.0, 1.0] with a component outside 0..1");
}

TEST(UrdfGeometry, TheReaderRefusesDocumentTypesAndBrokenDocuments) {
    // The cases run from the text as a whole down to single attributes: document type, encoding,
    // root element, then missing names, missing geometry, a wrong count of numbers and an unknown
    // joint type.
    const std::pair<std::string, std::string> cases[] = {
        {"<!DOCTYPE r [<!ENTITY x \"y\">]><robot name=\"r\"/>", "a document type declaration is not allowed"},
        {"\xff<robot/>", "URDF buffer is not valid UTF-8"},
        {"<model/>", "URDF root element must be <robot>"},
        {robot("<link/>"), "<link> has no `name` attribute"},
        {robot(R"(<link name="a"><visual/></link>)"), "<visual> of link `a` has no geometry"},
        {robot(R"(<link name="a"><collision><geometry><box size="1 2"/></geometry></collision></link>)"),
         "<box> attribute `size` needs 3 numbers: `1 2`"},
        {robot(R"(<joint name="j" type="hinge"/>)"), "joint `j` has unknown type `hinge`"},
    };
    for (const auto& [urdf, message] : cases) {
        EXPECT_EQ(load_error(urdf), message);
        // With a source path the same message gains a prefix naming the file; without one it
        // stands alone.
        EXPECT_EQ(load_error(urdf, std::filesystem::path("a/r.urdf")), "Failed to parse URDF `a/r.urdf`: " + message);
    }
}

TEST(UrdfGeometry, RepeatedGeometryNamesTakeTheirLinkNameWithOneWarningEach) {
    // The format does not ask these names to be unique; hands repeat them.
    vorrik_log::testing::LogCapture capture("urdf2tsd::convert::geom");
    const tsd::World world = load(robot(R"(<link name="palm"/>
        <link name="l_finger"><visual name="pad"><geometry><sphere radius="1"/></geometry></visual>
                              <collision name="pad"><geometry><sphere radius="1"/></geometry></collision></link>
        <link name="r_finger"><visual name="pad"><geometry><sphere radius="1"/></geometry></visual>
                              <visual name="nail"><geometry><sphere radius="1"/></geometry></visual></link>
        <joint name="l" type="fixed"><parent link="palm"/><child link="l_finger"/></joint>
        <joint name="r" type="fixed"><parent link="palm"/><child link="r_finger"/></joint>)"));
    // An unnamed geometry would show as `-`, so it cannot be mistaken for one with a name.
    const auto names = [&](std::string_view l) {
        std::vector<std::string> out;
        for (const auto& g : link(world, l).geoms) out.push_back(g.name.value_or("-"));
        return out;
    };
    // No holder of a repeated name keeps it, not even the first. In `l_finger` the collision comes
    // first and becomes `l_finger_pad`; the visual would get the same name and so takes `_2`. The
    // unique `nail` is left alone.
    EXPECT_EQ(names("l_finger"), (std::vector<std::string>{"l_finger_pad", "l_finger_pad_2"}));
    EXPECT_EQ(names("r_finger"), (std::vector<std::string>{"r_finger_pad", "nail"}));
    // The messages can be compared only when the capture was installed; the names above are
    // checked either way.
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(),
                  (std::vector<std::string>{
                      "URDF geometry name `pad` is repeated; the one of link `l_finger` is renamed `l_finger_pad`",
                      "URDF geometry name `pad` is repeated; the one of link `l_finger` is renamed `l_finger_pad_2`",
                      "URDF geometry name `pad` is repeated; the one of link `r_finger` is renamed `r_finger_pad`"}));
    }
}

TEST(UrdfGeometry, AnEmptyTextureIsIgnoredWithAWarningNamingTheMaterial) {
    vorrik_log::testing::LogCapture capture("urdf2tsd::convert::geom");
    const tsd::World world = load(robot(R"(<material name="skin"><color rgba="1 1 1 1"/><texture/></material>
        <link name="a"><visual><geometry><sphere radius="1"/></geometry><material name="skin"/></visual></link>)"));
    // The texture element without a file name must leave neither a reference in the material nor
    // an entry in the texture assets.
    EXPECT_FALSE(world.assets.materials.at("skin").texture_name);
    EXPECT_TRUE(world.assets.textures.empty());
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(),
                  std::vector<std::string>{"URDF material `skin` has a <texture> without a file name; it is ignored"});
    }
}

}  // namespace
