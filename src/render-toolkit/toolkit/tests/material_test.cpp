/*
 * Tests the conversion of scene material descriptions into boxed renderer materials. Each test
 * fills a `visual::Material`, calls `create_material` with a table of named textures and inspects
 * the result, mostly through its standard part. The tables cover colour conversion, clamping,
 * alpha modes, texture coordinates and the choice of texture slots. Where bad input should be
 * reported, the captured log messages are compared in full, so wording and number of warnings are
 * part of the expected behaviour.
 */
#include <render_toolkit/io/material.hpp>
#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/app/assets.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::io::material {
namespace {

namespace visual = tarquen_scene_descriptor::visual;
using render_platform::render::Image;
using render_platform::render::StandardMaterial;
using shader::PbrMaterial;
using texture::ImageHandle;
using texture::TextureType;

// The captures listen to this log target, so it must equal the one the material code logs under.
constexpr const char* kTarget = "render_toolkit::io::material";

/// Textures "albedo", "normal", "orm", "glow", "detail" (2-D) and "sky" (a skybox).
struct Textures {
    // Each name gets an image of its own, so comparing handles is enough to tell which texture
    // reached a slot. The images are blank, as only their identity and type matter here.
    Textures() {
        for (const char* name : {"albedo", "normal", "orm", "glow", "detail"}) table.emplace(name, std::pair{images.add(Image{}), TextureType::D2});
        table.emplace("sky", std::pair{images.add(Image{}), TextureType::Skybox});
    }
    const ImageHandle& operator[](const std::string& name) const { return table.at(name).first; }

    render_platform::app::Assets<Image> images;
    TextureTable table;
};

// Works for the two material kinds the conversion produces; a box of another type must not be
// passed, since the second downcast is not checked. The reference points into the box, so it must
// be used or copied before the box is destroyed.
const StandardMaterial& standard_of(const shader::CommonMaterial& boxed) {
    if (const auto* standard = boxed.downcast<StandardMaterial>()) return *standard;
    return boxed.downcast<PbrMaterial>()->base;
}

std::optional<ImageHandle> none() { return std::nullopt; }

TEST(CreateMaterial, ScalarFieldsAndColours) {
    visual::Material m;
    m.color.rgba = {1.0f, 0.5f, 0.0f, 0.25f};
    // 0.04045 is where the sRGB curve changes from its straight part to its power part, so it is
    // expected as 0.04045 / 12.92. The next channel, 0.2, lies on the power part: ((0.2 + 0.055) /
    // 1.055)^2.4 is about 0.0331.
    m.specular_color.rgba = {0.04045f, 0.2f, 1.0f, 0.5f};
    m.emissive.rgba = {1.0f, 0.5f, 0.0f, 1.0f};
    m.emissive_intensity = 1000.0f;
    m.roughness = 0.7f;
    m.metallic = 0.3f;
    m.reflectance = 0.4f;
    m.ior = 1.33f;
    // This single value is expected in both the diffuse and the specular transmission below.
    m.transmisive = 0.6f;
    m.flip_tangent_v = true;
    m.both_side = true;
    m.depth_bias = 7;
    m.alpha_mode.value = visual::AlphaMode::Mask{0.3f};
    const Textures textures;
    const std::unique_ptr<shader::CommonMaterial> boxed = create_material(m, textures.table);
    const StandardMaterial* s = boxed->downcast<StandardMaterial>();
    ASSERT_NE(s, nullptr);
    // sRGB 0.5 is linear 0.214; alpha is not encoded.
    EXPECT_NEAR(s->base_color.x(), 1.0f, 1e-6f);
    EXPECT_NEAR(s->base_color.y(), 0.21404f, 1e-4f);
    EXPECT_NEAR(s->base_color.z(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s->base_color.w(), 0.25f);
    EXPECT_NEAR(s->specular_tint.x(), 0.04045f / 12.92f, 1e-7f);
    EXPECT_NEAR(s->specular_tint.y(), 0.033105f, 1e-5f);
    EXPECT_FLOAT_EQ(s->specular_tint.w(), 0.5f);
    // Unlike the base colour, the emissive colour is scaled without sRGB decoding: 0.5 times 1000
    // is 500, not 214. The fourth component is scaled too.
    EXPECT_EQ(s->emissive, Eigen::Vector4f(1000.0f, 500.0f, 0.0f, 1000.0f));
    EXPECT_FLOAT_EQ(s->perceptual_roughness, 0.7f);
    EXPECT_FLOAT_EQ(s->metallic, 0.3f);
    EXPECT_FLOAT_EQ(s->reflectance, 0.4f);
    EXPECT_FLOAT_EQ(s->ior, 1.33f);
    EXPECT_FLOAT_EQ(s->diffuse_transmission, 0.6f);
    EXPECT_FLOAT_EQ(s->specular_transmission, 0.6f);
    EXPECT_FLOAT_EQ(s->thickness, 0.0f);
    EXPECT_TRUE(s->flip_normal_map_y);
    EXPECT_TRUE(s->double_sided);
    EXPECT_FLOAT_EQ(s->depth_bias, 7.0f);
    EXPECT_EQ(s->alpha_mode, render_platform::render::AlphaMode(render_platform::render::AlphaMask{0.3f}));

    // One-sided by default: back faces stay culled.
    EXPECT_FALSE(standard_of(*create_material(visual::Material{}, textures.table)).double_sided);
}

// Each case expects at most one warning. That message lists the values in use for ior, thickness
// and depth bias together, including those that were already in range.
TEST(CreateMaterial, OutOfRangeIorAndDepthBiasAreClampedAndLoggedOnceNamingTheMaterial) {
    struct Case {
        const char* what;
        float ior;
        std::uint32_t depth_bias;
        float expected_ior;
        float expected_bias;
        std::vector<std::string> warnings;
    };
    const std::string clamped = "Material \"glass\" has an out-of-range ior, thickness or depth_bias: clamped to ";
    // An ior below the range becomes 1 and one above it becomes 4, but NaN has no nearest bound
    // and becomes 1.5. The largest 32-bit depth bias is limited to 8388608, which is 2^23 and
    // exact as a float.
    const Case cases[] = {
        {"in range", 1.33f, 7, 1.33f, 7.0f, {}},
        {"ior 0", 0.0f, 0, 1.0f, 0.0f, {clamped + "ior 1, thickness 0, depth_bias 0"}},
        {"negative ior", -2.0f, 0, 1.0f, 0.0f, {clamped + "ior 1, thickness 0, depth_bias 0"}},
        {"ior not a number", std::nanf(""), 0, 1.5f, 0.0f, {clamped + "ior 1.5, thickness 0, depth_bias 0"}},
        {"ior too large", 1e30f, 0, 4.0f, 0.0f, {clamped + "ior 4, thickness 0, depth_bias 0"}},
        {"depth bias past the depth format", 1.5f, 4294967295u, 1.5f, 8388608.0f, {clamped + "ior 1.5, thickness 0, depth_bias 8388608"}},
    };
    const Textures textures;
    for (const Case& c : cases) {
        // A new capture for each case keeps the warnings of one row out of the next.
        vorrik_log::testing::LogCapture capture(kTarget);
        visual::Material m;
        m.name = "glass";
        m.ior = c.ior;
        m.depth_bias = c.depth_bias;
        // Copied by value, because the box is a temporary that is gone after this statement while
        // `s` is read further down.
        const StandardMaterial s = standard_of(*create_material(m, textures.table));
        EXPECT_FLOAT_EQ(s.ior, c.expected_ior) << c.what;
        EXPECT_FLOAT_EQ(s.depth_bias, c.expected_bias) << c.what;
        // Without an installed capture there are no messages to compare, so only the clamped
        // values are checked.
        if (capture.installed()) {
            EXPECT_EQ(capture.messages(), c.warnings) << c.what;
        }
    }
}

TEST(CreateMaterial, AlphaModesMapByName) {
    using namespace render_platform::render;
    struct Case {
        visual::AlphaMode in;
        AlphaMode out;
    };
    // `Mask` must also carry its threshold across; the other modes have no data.
    const Case cases[] = {
        {{visual::AlphaMode::Opaque{}}, AlphaOpaque{}},
        {{visual::AlphaMode::Mask{0.75f}}, AlphaMask{0.75f}},
        {{visual::AlphaMode::Blend{}}, AlphaBlend{}},
        {{visual::AlphaMode::Multiply{}}, AlphaMultiply{}},
    };
    for (const Case& c : cases) {
        visual::Material m;
        m.alpha_mode = c.in;
        // No texture is named by this material, so an empty table is enough and nothing has to be
        // looked up.
        EXPECT_EQ(standard_of(*create_material(m, {})).alpha_mode, c.out) << c.out.index();
    }
}

TEST(CreateMaterial, UvTransformOfRepeatTranslationAndOrigin) {
    struct Case {
        bool uniform;
        visual::TexcoordOrigin origin;
        float u, v, expected_u, expected_v;
    };
    // Repeat (2, 3), translation (0.25, 0.5).
    const Case cases[] = {
        {true, visual::TexcoordOrigin::BottomLeft, 0.0f, 0.0f, 0.25f, 0.5f},
        {true, visual::TexcoordOrigin::BottomLeft, 1.0f, 1.0f, 2.25f, -2.5f},
        {true, visual::TexcoordOrigin::BottomLeft, 0.5f, 0.1f, 1.25f, 0.2f},
        {true, visual::TexcoordOrigin::TopLeft, 0.5f, 0.1f, 1.25f, 0.8f},
        // Without `tex_uniform` the repeat has no effect; the translation stays.
        {false, visual::TexcoordOrigin::TopLeft, 0.5f, 0.1f, 0.75f, 0.6f},
        {false, visual::TexcoordOrigin::BottomLeft, 0.5f, 0.1f, 0.75f, 0.4f},
    };
    for (const Case& c : cases) {
        visual::Material m;
        m.tex_uniform = c.uniform;
        m.tex_origin = c.origin;
        m.tex_repeat = {2.0f, 3.0f};
        m.tex_translation = {0.25f, 0.5f};
        // The third coordinate of 1 brings in the translation column of the transform.
        const Eigen::Vector2f out = standard_of(*create_material(m, {})).uv_transform * Eigen::Vector3f(c.u, c.v, 1.0f);
        EXPECT_NEAR(out.x(), c.expected_u, 1e-6f) << c.uniform << " " << static_cast<int>(c.origin) << " " << c.u << " " << c.v;
        EXPECT_NEAR(out.y(), c.expected_v, 1e-6f) << c.uniform << " " << static_cast<int>(c.origin) << " " << c.u << " " << c.v;
    }
}

TEST(CreateMaterial, TextureSlotsByNameAndLayerRoles) {
    const Textures t;
    using Role = visual::MaterialRole;
    // The rows below fill these members by position: base colour, normal,
    // occlusion-roughness-metallic, emissive, detail normal.
    struct Slots {
        std::optional<ImageHandle> base, normal, orm, emissive, detail;
    };
    struct Case {
        const char* what;
        std::optional<std::string> texture_name;
        std::vector<visual::Layer> layers;
        Slots expected;
        std::vector<std::string> warnings;
    };
    // A set `texture_name` takes over completely: even if it cannot be found, the layers are not
    // used as a fallback. Otherwise the layers are applied in order and the last one for a slot
    // decides, also when it is missing or unnamed and so clears an earlier texture. `Rgb` and
    // `Rgba` share the base slot. A missing or unsuitable texture logs a warning, but an unnamed
    // layer does not.
    const Case cases[] = {
        {"each role writes its slot",
         std::nullopt,
         {{"albedo", Role::Rgb}, {"normal", Role::Normal}, {"orm", Role::Orm}, {"glow", Role::Emissive}},
         {t["albedo"], t["normal"], t["orm"], t["glow"], none()},
         {}},
        {"rgba is a base colour", std::nullopt, {{"albedo", Role::Rgba}}, {t["albedo"], none(), none(), none(), none()}, {}},
        {"texture_name alone decides; layers are ignored",
         "albedo",
         {{"normal", Role::Normal}, {"glow", Role::Rgb}},
         {t["albedo"], none(), none(), none(), none()},
         {}},
        {"a missing texture_name gives no texture and ignores layers too",
         "gone",
         {{"normal", Role::Normal}},
         {none(), none(), none(), none(), none()},
         {"Texture \"gone\" not found"}},
        {"a skybox is not usable",
         "sky",
         {},
         {none(), none(), none(), none(), none()},
         {"Texture \"sky\" is not a 2-D image: the standard material does not support cube-map or skybox images"}},
        {"the last layer of a role wins even when missing",
         std::nullopt,
         {{"albedo", Role::Rgb}, {"gone", Role::Rgb}},
         {none(), none(), none(), none(), none()},
         {"Texture \"gone\" not found"}},
        {"a later usable layer replaces an earlier one",
         std::nullopt,
         {{"glow", Role::Rgb}, {"albedo", Role::Rgba}},
         {t["albedo"], none(), none(), none(), none()},
         {}},
        {"a layer without a name empties its slot quietly",
         std::nullopt,
         {{"normal", Role::Normal}, {std::nullopt, Role::Normal}},
         {none(), none(), none(), none(), none()},
         {}},
        {"a usable detail normal makes the extended material",
         std::nullopt,
         {{"normal", Role::Normal}, {"detail", Role::DetailNormal}},
         {none(), t["normal"], none(), none(), t["detail"]},
         {}},
        {"a missing detail normal keeps the standard material",
         std::nullopt,
         {{"gone", Role::DetailNormal}},
         {none(), none(), none(), none(), none()},
         {"Texture \"gone\" not found"}},
    };
    for (const Case& c : cases) {
        vorrik_log::testing::LogCapture capture(kTarget);
        visual::Material m;
        m.texture_name = c.texture_name;
        m.layers = c.layers;
        // These are set in every case but show only in the extended material, where they are
        // packed as (4, 3, 0.5, 1) in `detail`.
        m.detail_repeat = {4.0f, 3.0f};
        m.detail_strength = 0.5f;
        const std::unique_ptr<shader::CommonMaterial> boxed = create_material(m, t.table);
        const StandardMaterial& s = standard_of(*boxed);
        EXPECT_EQ(s.base_color_texture, c.expected.base) << c.what;
        EXPECT_EQ(s.normal_map_texture, c.expected.normal) << c.what;
        EXPECT_EQ(s.metallic_roughness_texture, c.expected.orm) << c.what;
        EXPECT_EQ(s.emissive_texture, c.expected.emissive) << c.what;
        const PbrMaterial* extended = boxed->downcast<PbrMaterial>();
        // The extended type must appear exactly when a detail texture is expected; a detail layer
        // whose texture is missing leaves a `StandardMaterial`.
        EXPECT_EQ(extended != nullptr, c.expected.detail.has_value()) << c.what;
        if (extended != nullptr) {
            EXPECT_EQ(extended->extension.detail_normal_map_texture, c.expected.detail) << c.what;
            EXPECT_EQ(extended->extension.detail, Eigen::Vector4f(4.0f, 3.0f, 0.5f, 1.0f)) << c.what;
        }
        if (capture.installed()) {
            EXPECT_EQ(capture.messages(), c.warnings) << c.what;
        }
    }
}

TEST(CreateMaterial, CreateMaterialsKeepsEveryNameAndKind) {
    const Textures t;
    std::map<std::string, visual::Material> catalog;
    // Channels of 0 and 1 are the same in sRGB and linear form, so the colour can be compared
    // exactly below.
    catalog["plain"].color.rgba = {0.0f, 0.0f, 1.0f, 1.0f};
    catalog["detailed"].layers = {{"detail", visual::MaterialRole::DetailNormal}};
    // Indexing the map is enough to insert a default material under this name.
    catalog["empty"];
    const auto materials = create_materials(catalog, t.table);
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_NE(materials.at("plain")->downcast<StandardMaterial>(), nullptr);
    EXPECT_EQ(materials.at("plain")->downcast<StandardMaterial>()->base_color, Eigen::Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_NE(materials.at("detailed")->downcast<PbrMaterial>(), nullptr);
    // A material with nothing set still gets an entry, of the standard kind, so no name from the
    // catalog is dropped.
    EXPECT_NE(materials.at("empty")->downcast<StandardMaterial>(), nullptr);
    EXPECT_TRUE(create_materials({}, t.table).empty());
}

}  // namespace
}  // namespace render_toolkit::io::material
