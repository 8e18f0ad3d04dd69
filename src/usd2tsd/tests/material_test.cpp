// UsdShade materials and hand-written MDL modules converted into render
// materials and textures.

#include "test_support/usd/memory_usd_scene.hpp"
#include "usd2tsd/convert.hpp"
#include "usd2tsd/error.hpp"
#include "usd2tsd/mdl.hpp"

#include <gtest/gtest.h>
#include <vorrik_log/testing/log_capture.hpp>

#include <fstream>
#include <limits>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using usd2tsd::testing::MemoryUsdScene;
namespace tus = tarquen_usd_scene;
namespace tsd = tarquen_scene_descriptor;
using Rgba = std::array<float, 4>;

using usd2tsd::testing::run;

// The id matters: a shader with neither an id nor an MDL source makes no material, as a test below
// shows. Without a colour the field stays empty.
tus::UsdShader preview(const std::string& path, std::optional<std::array<double, 3>> colour = std::nullopt) {
    return tus::UsdShader{.path = path, .diffuse_color = colour, .id = "UsdPreviewSurface"};
}

// Keeps the path as the scene wrote it apart from the place on disk, since the tests expect the
// first in names and warnings and the second as the file that is read.
tus::UsdAssetPath asset(const std::string& authored, const fs::path& local) {
    return tus::UsdAssetPath{authored, local.string(), std::nullopt};
}

/// A folder of hand-written MDL modules and textures, removed afterwards.
class Modules : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "textures"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before its path is returned.
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    /// The MDL material of `module_text` for the sub-identifier "Mat".
    std::optional<usd2tsd::mdl::MdlMaterial> scan(const std::string& module_text) {
        tus::UsdShader shader;
        shader.path = "/s";
        // Each call overwrites the same m.mdl, so a test can scan several module texts in turn.
        shader.mdl_source_asset = asset("m.mdl", write("m.mdl", module_text));
        shader.mdl_sub_identifier = "Mat";
        return usd2tsd::mdl::material_for_shader(shader);
    }
    // Other comes first with a colour of its own, so a scan that took the first OmniPBR call
    // instead of Mat's would return 0.1, 0.2, 0.3 and fail the cases that expect no colour. The
    // arguments end with a newline, so a line comment in them cannot swallow the closing
    // parenthesis.
    static std::string pbr(const std::string& arguments) {
        return "mdl 1.6;\nimport ::OmniPBR;\nexport material Other(*) = OmniPBR(diffuse_color_constant: "
               "color(0.1, 0.2, 0.3));\nexport material Mat(*) = OmniPBR(\n" +
               arguments + "\n);\n";
    }
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    fs::path dir_ = fs::temp_directory_path() / fmt::format("usd2tsd-mdl-{}-{}", ::getpid(),
                                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Both materials use the shader path /shared but differ in colour. The result keeps the colour
// from /a: 0.2 stays, 1.5 becomes 1 and -0.1 becomes 0, with alpha 1. The sphere is bound to /b
// and still gets that one material, because the key is ".#" plus the shader's path, not the
// material's.
TEST(UsdMaterials, APreviewSurfaceColourIsClampedAndSharedShadersMakeOneMaterial) {
    MemoryUsdScene scene;
    scene.material("/a").surface_shader = preview("/shared", std::array<double, 3>{0.2, 1.5, -0.1});
    scene.material("/b").surface_shader = preview("/shared", std::array<double, 3>{0.9, 0.9, 0.9});
    scene.geometry("/g", tus::geometry_kind::Sphere{}).material_binding = tus::UsdMaterialBinding::from_paths("/b", std::nullopt);
    const auto world = run(scene).world;
    EXPECT_EQ(*world.hierarchy.geoms.at(0).visual.material, ".#/shared");
    ASSERT_EQ(world.assets.materials.size(), 1u);
    const auto& material = world.assets.materials.at(".#/shared");
    EXPECT_EQ(material.name, ".#/shared");
    EXPECT_EQ(material.color.rgba, (Rgba{0.2f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(material.texture_name);
    EXPECT_TRUE(world.assets.textures.empty());
}

// The sphere is bound to /m for both its look and its physics. The missing shader id drops the
// first, while the static friction of 0.8 still arrives as the first friction value.
TEST(UsdMaterials, AShaderWithoutIdMakesNoMaterialButKeepsThePhysics) {
    MemoryUsdScene scene;
    auto& material = scene.material("/m");
    material.surface_shader = tus::UsdShader{.path = "/m/s"};
    material.physics_material = tus::UsdPhysicsMaterial{};
    material.physics_material->physics.static_friction = 0.8;
    auto& geometry = scene.geometry("/g", tus::geometry_kind::Sphere{});
    geometry.collision = tus::UsdPhysicsCollision{.collision_enabled = true};
    geometry.material_binding = tus::UsdMaterialBinding::from_paths("/m", "/m");
    const auto world = run(scene).world;
    EXPECT_TRUE(world.assets.materials.empty());
    EXPECT_FALSE(world.hierarchy.geoms.at(0).visual.material);
    EXPECT_EQ(world.hierarchy.geoms.at(0).physics_material.friction[0], 0.8f);
}

// One bad component discards the whole colour: the result is the grey 0.5, 0.5, 0.5, with nothing
// kept of the valid 0.2 and 0.1.
TEST(UsdMaterials, AColourComponentThatIsNotANumberFallsToTheNextSource) {
    MemoryUsdScene scene;
    scene.material("/m").surface_shader = preview("/s", std::array<double, 3>{0.2, std::numeric_limits<double>::quiet_NaN(), 0.1});
    EXPECT_EQ(run(scene).world.assets.materials.at(".#/s").color.rgba, (Rgba{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST_F(Modules, MissingLocalTexturesWarnAndMakeNoTexture) {
    // Has to exist before the conversion runs, since the warnings compared at the end are
    // collected while it is alive.
    const vorrik_log::testing::LogCapture capture("usd2tsd::material");
    ASSERT_TRUE(capture.installed());
    // Three letters are no real image, which is enough here because the conversion is checked for
    // the file's path and settings, not its pixels.
    write("textures/wood.png", "png");
    MemoryUsdScene scene;
    auto shader = preview("/s1");
    shader.diffuse_texture = asset("./textures/wood.png", dir_ / "textures/wood.png");
    scene.material("/m1").surface_shader = shader;
    shader = preview("/s2");
    shader.diffuse_texture = asset("./textures/gone.png", dir_ / "textures/gone.png");
    scene.material("/m2").surface_shader = shader;
    shader = preview("/s3");
    // A file inside a package is not a local file.
    shader.diffuse_texture = asset("pack.usdz[tex.png]", dir_ / "pack.usdz[tex.png]");
    scene.material("/m3").surface_shader = shader;
    const auto world = run(scene).world;
    // For a preview surface the texture is named by the authored text, while its source is the
    // canonical path on disk.
    EXPECT_EQ(*world.assets.materials.at(".#/s1").texture_name, "./textures/wood.png");
    const auto& texture = world.assets.textures.at("./textures/wood.png");
    EXPECT_EQ(std::get<tsd::visual::TextureSource::File>(texture.source.value).value,
              fs::canonical(dir_ / "textures/wood.png"));
    EXPECT_EQ(texture.type_, tsd::visual::TextureType::D2);
    EXPECT_EQ(texture.color_space, tsd::visual::ColorSpace::Srgb);
    EXPECT_FALSE(texture.gen_mipmaps);
    EXPECT_FALSE(texture.compress);
    EXPECT_FALSE(world.assets.materials.at(".#/s2").texture_name);
    EXPECT_FALSE(world.assets.materials.at(".#/s3").texture_name);
    // The whole list is compared, so the texture that exists must log nothing, and the two
    // warnings must come in the order of /m2 and /m3. Both of those materials are still made, just
    // without a texture.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Missing local USD texture asset ./textures/gone.png",
                                                            "Missing local USD texture asset pack.usdz[tex.png]"}));
}

TEST_F(Modules, AnOmniPbrCallGivesItsColourAndTextureFile) {
    write("textures/wood.png", "png");
    const std::string arguments =
        "    diffuse_color_constant: color(0.8, 0.1, 1.7),\n"
        "    diffuse_texture: texture_2d(\"./textures/wood.png\", ::tex::gamma_srgb)";
    const auto found = scan(pbr(arguments));
    ASSERT_TRUE(found);
    // The scan returns the colour as written, 1.7 included; clamping belongs to the later
    // conversion step.
    EXPECT_EQ(found->diffuse_color, (std::array<float, 3>{0.8f, 0.1f, 1.7f}));
    EXPECT_EQ(std::get<fs::path>(found->diffuse_texture), fs::canonical(dir_ / "textures/wood.png"));
    // With the file gone there is nothing to canonicalise, so the result is the module's canonical
    // folder joined with the authored text. Path comparison is by element, so the "./" in the
    // middle must be kept.
    fs::remove(dir_ / "textures/wood.png");
    EXPECT_EQ(std::get<fs::path>(scan(pbr(arguments))->diffuse_texture),
              fs::canonical(dir_) / "./textures/wood.png");

    // Through the material step the MDL colour is clamped and the file becomes the texture.
    write("textures/wood.png", "png");
    // This shader has no id; its MDL source alone is enough to make a material.
    MemoryUsdScene scene;
    tus::UsdShader shader;
    shader.path = "/s";
    shader.mdl_source_asset = asset("m.mdl", write("m.mdl", pbr(arguments)));
    shader.mdl_sub_identifier = "Mat";
    scene.material("/m").surface_shader = shader;
    const auto world = run(scene).world;
    const auto& material = world.assets.materials.at(".#/s");
    EXPECT_EQ(material.color.rgba, (Rgba{0.8f, 0.1f, 1.0f, 1.0f}));
    // Unlike a preview surface's texture, this one is named by its canonical file path, not by the
    // authored text.
    EXPECT_EQ(*material.texture_name, fs::canonical(dir_ / "textures/wood.png").string());
}

TEST_F(Modules, ArgumentRules) {
    using usd2tsd::mdl::EmptyTexture;
    // The texture has three outcomes: monostate when none is reported, EmptyTexture for a
    // texture_2d() without a file, and a path when a file is named.
    struct Case {
        std::string module;
        std::optional<std::array<float, 3>> colour;
        std::variant<std::monostate, EmptyTexture, fs::path> texture;
    };
    // Commented-out arguments do not count. A colour needs three numbers: a single value, names, a
    // trailing comma or the argument given twice yield none, while a fourth number is ignored, so
    // 0.1, 0.2, 0.3, 0.4 gives the first three. Blanks around the colon and inside the call are
    // accepted. Glass calls give their glass_color and no texture, even with diffuse_texture
    // present. In the last case the parenthesis inside the string "a,(b" must not upset the
    // matching of brackets.
    const std::vector<Case> cases{
        {pbr("diffuse_texture: texture_2d()"), std::nullopt, EmptyTexture{}},
        {pbr("// diffuse_color_constant: color(0.5, 0.5, 0.5),\n diffuse_texture: texture_2d()"), std::nullopt,
         EmptyTexture{}},
        {pbr("/* diffuse_color_constant: color(0.5, 0.5, 0.5), */ roughness: 0.5"), std::nullopt, std::monostate{}},
        {pbr("diffuse_color_constant: color(0.5)"), std::nullopt, std::monostate{}},
        {pbr("diffuse_color_constant: color(a, b, c)"), std::nullopt, std::monostate{}},
        {pbr("diffuse_color_constant: color(0.1, 0.2, 0.3,)"), std::nullopt, std::monostate{}},
        {pbr("diffuse_color_constant: color(0.1, 0.2, 0.3), diffuse_color_constant: color(1)"), std::nullopt,
         std::monostate{}},
        {pbr("diffuse_color_constant: float3(0.1, 0.2, 0.3, 0.4);"), std::array<float, 3>{0.1f, 0.2f, 0.3f},
         std::monostate{}},
        {pbr("name_with.dot: color(0.1, 0.2, 0.3), diffuse_color_constant :color( 0.4 , 0.5 , 0.6 )"),
         std::array<float, 3>{0.4f, 0.5f, 0.6f}, std::monostate{}},
        {"export material Mat(*) = OmniGlass(glass_color: float3(0.9, 0.9, 1.0), diffuse_texture: "
         "texture_2d(\"t.png\"));",
         std::array<float, 3>{0.9f, 0.9f, 1.0f}, std::monostate{}},
        {"export material Mat(*) = let { x = f(\"a,(b\"); } in GlassWithVolume(glass_color: color(0.3, 0.3, 0.3));",
         std::array<float, 3>{0.3f, 0.3f, 0.3f}, std::monostate{}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto found = scan(cases[i].module);
        // A recognised call counts as found even when it yields neither colour nor texture.
        ASSERT_TRUE(found) << "case " << i;
        EXPECT_EQ(found->diffuse_color, cases[i].colour) << "case " << i;
        EXPECT_EQ(found->diffuse_texture, cases[i].texture) << "case " << i;
    }
}

// None comes back for another material name, an unknown call, a call whose parenthesis is never
// closed, and a call wrapped in an outer pair of parentheses.
TEST_F(Modules, ModulesWithoutTheMaterialOrCallGiveNone) {
    EXPECT_FALSE(scan("export material Nope(*) = OmniPBR(diffuse_color_constant: color(1, 1, 1));"));
    EXPECT_FALSE(scan("export material Mat(*) = Something(diffuse_color_constant: color(1, 1, 1));"));
    EXPECT_FALSE(scan("export material Mat(*) = OmniPBR(diffuse_color_constant: color(1, 1, 1);"));
    EXPECT_FALSE(scan("export material Mat(*) = (OmniPBR(a: 1))"));
    tus::UsdShader shader;
    // A module file that does not exist gives none, whereas one that exists but cannot be read as
    // text throws.
    shader.mdl_source_asset = asset("gone.mdl", dir_ / "gone.mdl");
    EXPECT_FALSE(usd2tsd::mdl::material_for_shader(shader));
    // The byte \xff occurs in no valid UTF-8 text, so the module is rejected although the call
    // around it is well formed.
    shader.mdl_source_asset = asset("bad.mdl", write("bad.mdl", "export material Mat(*) = OmniPBR(\xff);"));
    EXPECT_THROW(usd2tsd::mdl::material_for_shader(shader), usd2tsd::ConvertError);
    // A device would be read forever.
    shader.mdl_source_asset = asset("/dev/zero", "/dev/zero");
    EXPECT_THROW(usd2tsd::mdl::material_for_shader(shader), usd2tsd::ConvertError);
}

TEST(UsdMdl, StripCommentsRespectsStrings) {
    EXPECT_EQ(usd2tsd::mdl::strip_comments("a // b\nc /* d */ e \"f // g /* h\" i / j // end"),
              "a \nc   e \"f // g /* h\" i / j ");
    // An unclosed block comment runs to the end of the text and also becomes one space, hence the
    // two spaces after a.
    EXPECT_EQ(usd2tsd::mdl::strip_comments("a /* open"), "a  ");
}

TEST(UsdMdl, FunctionInner) {
    // Blanks around the name are skipped, but those inside the parentheses are kept. The inner
    // f(2) shows that the match ends at the balancing parenthesis, not at the first closing one.
    EXPECT_EQ(*usd2tsd::mdl::function_inner("  color ( 1, f(2), 3 ) ", "color"), " 1, f(2), 3 ");
    // A different name, a missing opening parenthesis and a missing closing one each give no
    // result.
    EXPECT_FALSE(usd2tsd::mdl::function_inner("colour(1, 2, 3)", "color"));
    EXPECT_FALSE(usd2tsd::mdl::function_inner("color 1, 2, 3", "color"));
    EXPECT_FALSE(usd2tsd::mdl::function_inner("color(1, 2, 3", "color"));
}

}  // namespace
