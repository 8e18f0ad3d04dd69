/*
 * Runs small MJCF documents through the compiler and checks what lands in the asset catalog of the
 * resulting world: meshes, height fields, textures, materials and the name of the sky box, and how
 * geoms refer to them. Most tests pass an `<asset>` fragment to assets(), which wraps it in a
 * whole document; tests that need a mesh on disk, compiler settings or several source lines write
 * the document themselves. Refusals arrive as a LoadError whose text is matched in part, so a test
 * pins the names and numbers in a message but not all its wording.
 */
#include "road_support.hpp"

#include <mjcf2tsd/assets.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
namespace as = tsd::assets;
namespace vis = tsd::visual;

tsd::World assets(std::string_view inner, std::string_view bodies = "") {
    return compile("<mujoco><asset>" + std::string(inner) + "</asset><worldbody>" + std::string(bodies) +
                       "</worldbody></mujoco>",
                   empty_files({"wood.png", "ground.png", "ground.bin", "h.png", "arm.xml"}));
}

// Gives the text of the LoadError, or "compiled" when nothing was thrown. No expected message
// contains that word, so an unwanted success fails the caller's substring check and is visible in
// its output. Other exception types pass through to the test runner.
std::string asset_failure(std::string_view inner) {
    try {
        assets(inner);
    } catch (const common_compiler::LoadError& error) {
        return error.what();
    }
    return "compiled";
}

TEST(MjcfAssets, AnInlineTetrahedronKeepsItsVerticesFacesAndTransform) {
    const tsd::World world = assets(R"(<mesh name="tet" vertex="0 0 0  1 0 0  0 1 0  0 0 1"
      face="0 2 1  0 1 3  0 3 2  1 2 3" refpos="0 0 1" refquat="2 0 0 0" scale="1 2 3" acd="true"/>)",
                                    R"(<geom type="mesh" mesh="tet"/>)");
    const as::MeshAsset& mesh = world.assets.meshes.at("tet");
    // std::get throws if the source holds another alternative, so this line also checks that
    // inline vertices become a Buffer and not a Path.
    const auto& data = std::get<as::MeshSource::Buffer>(mesh.source.value).data;
    EXPECT_EQ(data.name, "tet");
    ASSERT_EQ(data.vertices.size(), 4u);
    // The twelve numbers make four vertices. The last is still (0, 0, 1) although refpos and scale
    // are set, because the transform is kept beside the vertices and not applied to them.
    EXPECT_EQ(data.vertices[3], Eigen::Vector3f(0, 0, 1));
    ASSERT_TRUE(data.triangles);
    EXPECT_EQ(data.triangles->at(1), (as::Triangle{0, 1, 3}));
    // One expression covers three optional attributes: it is false only if normals, texture
    // coordinates and tangents are all absent.
    EXPECT_FALSE(data.normal || data.texcoord || data.tangents);
    EXPECT_EQ(mesh.transform.position, Eigen::Vector3f(0, 0, 1));
    // MJCF writes w first while Eigen's coeffs() are x, y, z, w. The refquat "2 0 0 0" has length
    // 2, so it is normalised to w = 1 and appears here as (0, 0, 0, 1).
    EXPECT_EQ(mesh.transform.rotation->coeffs(), Eigen::Vector4f(0, 0, 0, 1));
    EXPECT_EQ(mesh.transform.scale, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(mesh.collision_cooking, as::MeshCollisionCookPolicy::ConvexDecomposition);
    const auto& geom = world.hierarchy.geoms.at(0);
    EXPECT_EQ(geom.shape, tsd::multibody::geom::ShapeType::Mesh);
    EXPECT_EQ(geom.mesh, "tet");
}

TEST(MjcfAssets, AMeshFileIsNamedByItsStemAndKeptAsAPathUnderTheModelFolder) {
    // The mesh has no name attribute, so its catalog key is the file name without its extension:
    // cube.obj gives "cube".
    const tsd::World world = compile_in_fixtures(
        R"(<mujoco><compiler meshdir="meshes"/><asset><mesh file="cube.obj"/></asset><worldbody/></mujoco>)");
    const as::MeshAsset& mesh = world.assets.meshes.at("cube");
    const auto& path = std::get<as::MeshSource::Path>(mesh.source.value);
    // The path includes meshdir but stays relative; the fixture folder itself is not part of it.
    EXPECT_EQ(path.path, std::filesystem::path("meshes/cube.obj"));
    EXPECT_TRUE(path.using_meshes.empty());
    // Without refpos, refquat and scale the parts of the transform stay empty, rather than being
    // filled with identity values.
    EXPECT_FALSE(mesh.transform.position || mesh.transform.rotation || mesh.transform.scale);
    EXPECT_EQ(mesh.collision_cooking, as::MeshCollisionCookPolicy::Default);
}

// A file stem meeting a mesh name: the reader's duplicate check speaks
// before the catalog's own.
TEST(MjcfAssets, ASecondMeshUnderOneKeyIsRefused) {
    try {
        // The first mesh takes the key "cube" from its name, the second from its file stem, so the
        // clash shows only once the stem has been worked out.
        compile_in_fixtures(R"(<mujoco><compiler meshdir="meshes"/><asset>
          <mesh name="cube" vertex="0 0 0 1 0 0 0 1 0 0 0 1"/><mesh file="cube.obj"/></asset><worldbody/></mujoco>)");
        // Without this line a compile that succeeds would let the test pass without checking
        // anything.
        ADD_FAILURE() << "compiled";
    } catch (const common_compiler::LoadError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Duplicate mesh name found: `cube`"));
    }
}

TEST(MjcfAssets, HeightFieldRowsAreReversedAndTheSizeSplit) {
    const tsd::World world = assets(R"(<hfield name="h" nrow="2" ncol="3" elevation="1 2 3 4 5 6" size="10 20 0.5 0.1"/>
      <hfield name="f" file="ground.png" size="1 1 1 0"/>)",
                                    R"(<geom type="hfield" hfield="h"/>)");
    const as::HFieldSource& h = world.assets.hfields.at("h");
    EXPECT_EQ(h.nrow, 2u);
    EXPECT_EQ(h.ncol, 3u);
    // The size attribute is split: its first two numbers go here and its third, 0.5, becomes
    // height_scale below.
    EXPECT_EQ(h.size, (std::array{10.0F, 20.0F}));
    EXPECT_EQ(h.height_scale, 0.5F);
    const auto& buffer = std::get<as::HFieldSourceType::Buffer>(h.source_type.value);
    // The input rows are {1, 2, 3} and {4, 5, 6}. The last row comes first in the buffer, while
    // the order inside each row is kept; reversing all six numbers would give {6, 5, 4, 3, 2, 1}
    // instead.
    EXPECT_EQ(buffer.hfield, (std::vector<float>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(buffer.name, "h");
    EXPECT_EQ(world.hierarchy.geoms.at(0).hfield, "h");
    const as::HFieldSource& f = world.assets.hfields.at("f");
    EXPECT_EQ(std::get<as::HFieldSourceType::Path>(f.source_type.value).path, std::filesystem::path("ground.png"));
    // The XML gives no sample counts for a height field read from a file, so they stay 0 at this
    // stage.
    EXPECT_EQ(f.nrow, 0u);
}

TEST(MjcfAssets, TexturesByKindAndSource) {
    const tsd::World world = assets(R"(<texture name="sky" type="skybox" builtin="checker" width="64"/>
      <texture name="flat" type="2d" builtin="flat" width="8" height="4" mark="edge" colorspace="linear"/>
      <texture name="dyn" type="2d" builtin="dynamic" width="3" height="5" _perinstance="true"/>
      <texture name="img" type="2d" file="wood.png" gridsize="2 3" gridlayout=".UrLF"/>
      <texture name="sky2" type="skybox" builtin="gradient" width="2"/>)");
    const auto& sky = world.assets.textures.at("sky");
    EXPECT_EQ(sky.type_, vis::TextureType::Skybox);
    const auto& checker = std::get<vis::TextureSource::Checker>(sky.source.value).value;
    EXPECT_EQ(checker.width, 64.0F);
    // Only the width is given. A built-in sky box stacks six square faces, so the height is 6 x 64
    // = 384.
    EXPECT_EQ(checker.height, 384.0F);
    // The fragment sets no colours, so this and the next two checks pin the defaults for the two
    // checker colours and the mark.
    EXPECT_EQ(checker.rgb1, (std::array{0.8F, 0.8F, 0.8F}));
    EXPECT_EQ(checker.rgb2, (std::array{0.5F, 0.5F, 0.5F}));
    EXPECT_EQ(checker.markrgb, (std::array{1.0F, 1.0F, 1.0F}));
    EXPECT_EQ(checker.mark, vis::Mark::None_);
    EXPECT_TRUE(sky.gen_mipmaps);
    EXPECT_FALSE(sky.compress);
    EXPECT_EQ(sky.color_space, vis::ColorSpace::Srgb);
    const auto& flat = world.assets.textures.at("flat");
    EXPECT_EQ(std::get<vis::TextureSource::Flat>(flat.source.value).value.height, 4.0F);
    EXPECT_EQ(std::get<vis::TextureSource::Flat>(flat.source.value).value.mark, vis::Mark::Edge);
    EXPECT_EQ(flat.color_space, vis::ColorSpace::Linear);
    EXPECT_EQ(std::get<vis::TextureSource::Dynamic>(world.assets.textures.at("dyn").source.value).value,
              (vis::DynamicTextureDesc{3, 5, 3, true}));
    const auto& img = world.assets.textures.at("img");
    EXPECT_EQ(std::get<vis::TextureSource::File>(img.source.value).value, std::filesystem::path("wood.png"));
    EXPECT_EQ(img.grid_size, (std::array<std::uint32_t, 2>{2, 3}));
    using L = vis::SkyboxLayout;
    // One entry per character of ".UrLF". Letters are matched by case, so the lower-case r becomes
    // Unsupported instead of Right, and it does not stop the compile.
    EXPECT_EQ(img.grid_layout, (std::vector{L::Ignore, L::Up, L::Unsupported, L::Left, L::Front}));
    // The later sky box names the catalog's sky; both stay.
    EXPECT_EQ(world.assets.skybox, "sky2");
    EXPECT_TRUE(world.assets.textures.contains("sky"));
}

TEST(MjcfAssets, CompressFollowsTheCompilerAndACubeTextureIsSkippedWithAWarning) {
    // The capture has to exist before the compile runs, or the warning would be logged with nobody
    // recording it.
    vorrik_log::testing::LogCapture capture("mjcf2tsd::common");
    // The first texture names no type and is taken as a cube texture, which is why it is missing
    // below; the second differs in setting type to 2d. Neither asks for compression itself, so the
    // flag can only come from the compiler element.
    const tsd::World world = compile(R"(<mujoco><compiler compress="true"/><asset>
      <texture name="box" builtin="flat" width="4" height="4"/><texture name="c" type="2d" builtin="flat" width="4" height="4"/>
      </asset><worldbody/></mujoco>)");
    EXPECT_FALSE(world.assets.textures.contains("box"));
    EXPECT_TRUE(world.assets.textures.at("c").compress);
    EXPECT_THAT(capture.messages(), ::testing::Contains("Cube texture is not supported yet"));
}

TEST(MjcfAssets, SkyboxLayoutCharacters) {
    using L = vis::SkyboxLayout;
    // Twelve characters give twelve entries, with each dot kept as Ignore, so an entry's place in
    // the list still tells its cell in the grid.
    EXPECT_EQ(mjcf2tsd::convert_skybox_layout("..U..LFRB.D."),
              (std::vector{L::Ignore, L::Ignore, L::Up, L::Ignore, L::Ignore, L::Left, L::Front, L::Right, L::Back,
                           L::Ignore, L::Down, L::Ignore}));
    // The string is three bytes but two characters, r and a two-byte UTF-8 letter. Two entries
    // come back, so the conversion counts characters and not bytes.
    EXPECT_EQ(mjcf2tsd::convert_skybox_layout("r\xC3\xA9"), (std::vector{L::Unsupported, L::Unsupported}));
}

TEST(MjcfAssets, MaterialDefaultsAndBlend) {
    const tsd::World world = assets(R"(<material name="plain"/>
      <material name="glass" rgba="1 0 0 0.5" emission="0 0 1 1" texture="t" texrepeat="2 3" texuniform="true"
        reflectance="0.2" metallic="0.3" roughness="0.4" emissionintensity="5" depthbias="2" castshadow="false"
        detailpara="4 5 0.5 0"/>
      <material name="red" rgba="1 0 0 1"><layer texture="n" role="normal"/><layer texture="x" role="glow"/></material>
      <material name="glow" rgba="0.8 0.4 0.2 1" emission="0.5"/><material name="bright" rgba="0.8 0.4 0.2 1" emission="2"/>)",
                                    R"(<geom size="0.1" material="red"/>)");
    const vis::Material& plain = world.assets.materials.at("plain");
    EXPECT_EQ(plain.color.rgba, (std::array{1.0F, 1.0F, 1.0F, 1.0F}));
    EXPECT_EQ(plain.alpha_mode.value.index(), 0u);
    EXPECT_EQ(plain.metallic, 0.0F);
    EXPECT_EQ(plain.roughness, 0.0F);
    EXPECT_EQ(plain.emissive_intensity, 0.0F);
    // With no emission attribute even the alpha is 0, unlike the single-number form further down,
    // which gives alpha 1.
    EXPECT_EQ(plain.emissive.rgba, (std::array{0.0F, 0.0F, 0.0F, 0.0F}));
    EXPECT_TRUE(plain.cast_shadow);
    EXPECT_EQ(plain.specular_color.rgba, (std::array{1.0F, 1.0F, 1.0F, 1.0F}));
    const vis::Material& glass = world.assets.materials.at("glass");
    // The alpha of 0.5 in rgba selects blending; the red material below has alpha 1 and stays
    // opaque.
    EXPECT_TRUE(std::holds_alternative<vis::AlphaMode::Blend>(glass.alpha_mode.value));
    EXPECT_EQ(glass.emissive.rgba, (std::array{0.0F, 0.0F, 1.0F, 1.0F}));
    EXPECT_EQ(glass.texture_name, "t");
    EXPECT_EQ(glass.tex_repeat, (std::array{2.0F, 3.0F}));
    EXPECT_TRUE(glass.tex_uniform);
    EXPECT_EQ(glass.reflectance, 0.2F);
    EXPECT_EQ(glass.metallic, 0.3F);
    EXPECT_EQ(glass.roughness, 0.4F);
    EXPECT_EQ(glass.emissive_intensity, 5.0F);
    EXPECT_EQ(glass.depth_bias, 2u);
    EXPECT_FALSE(glass.cast_shadow);
    // The detailpara numbers are split: 4 and 5 are the repeat, and the third, 0.5, is the
    // strength.
    EXPECT_EQ(glass.detail_repeat, (std::array{4.0F, 5.0F}));
    EXPECT_EQ(glass.detail_strength, 0.5F);
    // One emission number is the share of the colour the material emits.
    EXPECT_EQ(world.assets.materials.at("glow").emissive.rgba, (std::array{0.4F, 0.2F, 0.1F, 1.0F}));
    // Here 2 x (0.8, 0.4, 0.2) is (1.6, 0.8, 0.4), and the red part is cut to 1. Too large a share
    // is therefore clamped, whereas a negative one is refused in the bad-asset table.
    EXPECT_EQ(world.assets.materials.at("bright").emissive.rgba, (std::array{1.0F, 0.8F, 0.4F, 1.0F}));
    const vis::Material& red = world.assets.materials.at("red");
    EXPECT_TRUE(std::holds_alternative<vis::AlphaMode::Opaque>(red.alpha_mode.value));
    // Layers keep their document order. A role that is not recognised, here "glow", falls back to
    // Rgb without an error.
    EXPECT_EQ(red.layers, (std::vector<vis::Layer>{{"n", vis::MaterialRole::Normal}, {"x", vis::MaterialRole::Rgb}}));
    // The geom keeps its material and takes its colour from it.
    EXPECT_EQ(world.hierarchy.geoms.at(0).visual.material, "red");
    EXPECT_FALSE(world.hierarchy.geoms.at(0).visual.color);
}

TEST(MjcfAssets, BadAssetsAreRefusedNamingThem) {
    // Each row pairs a fragment with part of the message it must cause. Several rules appear twice
    // because they hold on more than one route: a height field's size is checked for inline
    // samples and for a file, and a fractional width is refused for checker and dynamic textures.
    // The emission of -0.5 multiplies the default white, which is why the message shows three
    // times -0.5 with alpha 1.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<mesh name="m" face="0 1 2"/>)", "mesh 'm' should have vertices or file"},
        {R"(<mesh name="m" normal="0 0 1"/>)", "mesh 'm' should have vertices or file"},
        {R"(<mesh name="m" vertex="0 0 0 1 0 0 0 1 0 0 0 1" refquat="0 0 0 0"/>)", "mesh 'm' has a zero-length refquat"},
        {R"(<hfield name="h" nrow="1" ncol="3" elevation="1 2 3" size="1 1 1 0"/>)",
         "height field 'h' needs at least 2 x 2 samples, got 1 x 3"},
        {R"(<hfield name="h" nrow="2" ncol="2" elevation="1 2 3 4" size="0 1 1 0"/>)",
         "height field 'h' size 0 must be positive and finite, got 0"},
        {R"(<hfield name="h" nrow="2" ncol="2" elevation="1 2 3 4" size="1 -1 1 0"/>)",
         "height field 'h' size 1 must be positive and finite, got -1"},
        {R"(<hfield name="h" nrow="2" ncol="2" elevation="1 2 3 4" size="1 1 nan 0"/>)",
         "height field 'h' size 2 must be positive and finite, got NaN"},
        {R"(<hfield name="h" file="h.png" size="1 0 1 0"/>)", "height field 'h' size 1 must be positive"},
        {R"(<texture name="t" type="2d" builtin="checker" width="3.5" height="4"/>)",
         "texture 't' width must be a positive whole number, got 3.5"},
        {R"(<texture name="t" type="2d" builtin="dynamic" width="3.7" height="4"/>)",
         "texture 't' width must be a positive whole number, got 3.7"},
        {R"(<texture name="t" type="2d" builtin="dynamic" width="4" height="4" nchannel="0"/>)",
         "texture 't' nchannel must not be 0"},
        {R"(<texture name="t" type="2d" file="wood.png" nchannel="0"/>)", "texture 't' nchannel must not be 0"},
        {R"(<texture name="t" type="2d" builtin="flat" width="40000" height="4"/>)", "must be within 0..=16384 pixels"},
        {R"(<material name="m" rgba="2 0 0 1"/>)", "Color must be in the range 0.0..=1.0:[2.0, 0.0, 0.0, 1.0]"},
        {R"(<material name="m" emission="0 0 0 -1"/>)", "Color must be in the range 0.0..=1.0:[0.0, 0.0, 0.0, -1.0]"},
        {R"(<material name="m" depthbias="-1"/>)", "material 'm' depthbias must not be negative"},
        {R"(<material name="m" emission="-0.5"/>)", "Color must be in the range 0.0..=1.0:[-0.5, -0.5, -0.5, 1.0]"},
        {"\n<hfield name=\"h\" file=\"ground.bin\" size=\"1 1 1 0\"/>",
         "Unsupported file suffix of height field 'h' file ground.bin at line: 2"},
    };
    // The fragment is streamed into the failure so that a broken row can be told from the others,
    // and EXPECT lets the remaining rows still run.
    for (const auto& [xml, message] : cases) EXPECT_THAT(asset_failure(xml), HasSubstr(message)) << xml;
}

TEST(MjcfAssets, UnnamedSkyboxesAreNotNameChecked) {
    const tsd::World world = assets(R"(<texture type="skybox" builtin="gradient" width="8"/>
      <texture type="skybox" builtin="checker" width="4"/>)");
    EXPECT_EQ(world.assets.skybox, "");
    // Both sky boxes lack a name and so share one catalog key. Finding a checker of width 4 shows
    // that the later one replaced the gradient, where two meshes under one key would be refused.
    EXPECT_EQ(std::get<vis::TextureSource::Checker>(world.assets.textures.at("").source.value).value.width, 4.0F);
}

TEST(MjcfAssets, CompileErrorsNameTheFileAndLineOfTheirElement) {
    common_compiler::MemoryFiles files;
    const auto failure_at = [&](std::string_view xml) -> std::string {
        try {
            // The XML comes from the string; the path only has to reappear in the error text, so
            // no such file is needed.
            mjcf2tsd::compile_from_buf(xml, std::filesystem::path("/robots/r.xml"), files);
        } catch (const common_compiler::LoadError& error) {
            return error.what();
        }
        return "compiled";
    };
    const std::pair<const char*, const char*> cases[] = {
        {"<mujoco>\n<asset>\n<texture name=\"t\" type=\"2d\" builtin=\"flat\" width=\"40000\" height=\"4\"/></asset></mujoco>",
         "at line: 3 in: /robots/r.xml"},
        {"<mujoco><worldbody>\n<body>\n<joint stiffness=\"-1\"/></body></worldbody></mujoco>",
         "stiffness must be non-negative at line: 3 in: /robots/r.xml"},
        {"<mujoco><worldbody><body><joint name=\"j\"/></body></worldbody><actuator>\n<general joint=\"j\" dynprm=\"0\"/>"
         "</actuator></mujoco>",
         "dynprm[0] must be positive at line: 2 in: /robots/r.xml"},
        {"<mujoco><custom>\n\n<text name=\"solver_type\" data=\"cg\"/></custom></mujoco>",
         "Unknown solver type: cg at line: 3 in: /robots/r.xml"},
    };
    for (const auto& [xml, message] : cases) EXPECT_THAT(failure_at(xml), HasSubstr(message)) << xml;
}

}  // namespace
