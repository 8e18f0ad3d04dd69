// Reading the visual records in both forms: defaults, presence rules,
// enumerations with and without data, and the size bounds checked on read.

#include "same.hpp"
#include "support.hpp"

#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/io/read_record.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/light.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "tarquen_scene_descriptor/visual/texture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor::visual;
using tarquen_scene_descriptor::io::read;

// The suite name that the instantiation at the end of the file binds to the two forms; each
// `TEST_P` below then runs once as JSON and once as MessagePack.
class Visuals : public BothFormats {};

// Pins the defaults as literal numbers, without reading anything. The read tests mostly compare
// with a default-constructed record, so they would still pass if a default changed; this table is
// where such a change shows.
TEST(VisualDefaults, DefaultsTable) {
    const Visual visual;
    EXPECT_EQ(visual.ambient_light, (AmbientLight{2000, {1, 1, 1}}));
    EXPECT_EQ(visual.head_light, (HeadLight{1000, {1, 1, 1}}));
    EXPECT_EQ(visual.fog_end, 5000.0f);
    EXPECT_EQ(visual.fog_color, (std::array<float, 4>{0.75f, 0.75f, 0.75f, 1}));
    EXPECT_EQ(visual.z_near, 0.01f);
    EXPECT_EQ(visual.dir_shadow_size, 1024u);
    EXPECT_EQ(visual.point_shadow_size, 512u);
    EXPECT_EQ(visual.ssgi, (SsgiSettings{false, 2, 2, 8, 0.25f, 1, 3, 64, 3}));
    EXPECT_EQ(visual.bv_color, (std::array<float, 4>{0, 1, 0, 0.5f}));
    EXPECT_EQ(visual.tonemapping.method, ToneMappingMethod::None_);
    EXPECT_EQ(visual.sensor.lidar_point_cloud, (LidarPointCloudVisual{3, 50}));
    EXPECT_EQ(Probe{}, (Probe{std::nullopt, {0, 0, 0}, {1, 1, 1}}));

    const Light light;
    // `std::get` throws unless the variant holds a spot light, so this line also checks which
    // light type is the default.
    EXPECT_EQ(std::get<SpotLightDesc>(light.type_.value), (SpotLightDesc{8000, 45, 45, 20, 0.1f}));
    EXPECT_EQ(light.direction, Eigen::Vector3f(0, 0, -1));
    EXPECT_TRUE(light.cast_shadows);
    EXPECT_EQ(light.mode, TrackMode{});
    EXPECT_EQ(PointLightDesc{}, (PointLightDesc{4000, 0, 20, 0.1f}));
    EXPECT_EQ(RectLightDesc{}.width_axis, Eigen::Vector3f::UnitX());

    const Material material;
    EXPECT_EQ(material.color, (Color{{0.5f, 0.5f, 0.5f, 1}}));
    EXPECT_EQ(material.emissive, (Color{{0, 0, 0, 0}}));
    EXPECT_EQ(material.emissive_intensity, 1000.0f);
    EXPECT_EQ(material.ior, 1.0f);
    EXPECT_EQ(material.metallic, 0.5f);
    EXPECT_TRUE(material.cast_shadow);
    EXPECT_EQ(material.alpha_mode, AlphaMode{});

    const Texture texture;
    EXPECT_EQ(texture.source, (TextureSource{TextureSource::Flat{}}));
    EXPECT_EQ(texture.type_, TextureType::D2);
    EXPECT_EQ(DynamicTextureDesc{}.channels, 3);

    const tarquen_scene_descriptor::visual::Camera camera;
    EXPECT_EQ(camera.position, Eigen::Vector3f(0, 0, 1));
    EXPECT_EQ(camera.resolution_x, 1u);
    EXPECT_EQ(camera.resolution_y, 1u);
}

// Contrasts a record that fills in whatever is left out with records that do not. `Visual` reads
// from an empty object, while `ToneMapping`, `SsgiSettings` and `Probe` name a missing field.
TEST_P(Visuals, VisualSettingsPresence) {
    EXPECT_EQ(get<Visual>(json::object()), Visual{});
    // A list fills the fields in order and may stop early. The light is itself a list of intensity
    // and colour, the empty object gives the second field its defaults, 10 lands in `fog_end`, and
    // `fog_start` keeps 5000.
    const auto three = get<Visual>(json::array({{500, {0, 0, 1}}, json::object(), 10}));
    EXPECT_EQ(three.ambient_light, (AmbientLight{500, {0, 0, 1}}));
    EXPECT_EQ(three.fog_end, 10.0f);
    EXPECT_EQ(three.fog_start, 5000.0f);
    EXPECT_EQ(get<Visual>(js(R"({"haze": [0.1, 0.2, 0.3, 2], "fog_color": [2, 0, 0, 1]})")).fog_color[0], 2.0f);

    // `tonemapping` can be absent from the settings, but once the key is there its record must be
    // complete.
    EXPECT_EQ(err<Visual>(js(R"({"tonemapping": {}})")), "missing field `method`");
    EXPECT_EQ(err<ToneMapping>(json::array()), "invalid length 0, expected struct ToneMapping with 1 element");
    // The name in a file carries the trailing underscore of the enumerator, so plain `None` is
    // unknown.
    EXPECT_EQ(err<ToneMapping>(js(R"({"method": "None"})")), "unknown variant `None`, expected `None_` or `Aces`");
    EXPECT_EQ(get<ToneMapping>(js(R"({"method": "Aces"})")).method, ToneMappingMethod::Aces);

    EXPECT_EQ(err<SsgiSettings>(json::object()), "missing field `active`");
    // Eight values for nine fields: in this record a short list is not topped up with defaults,
    // even though the default record has a value for each field.
    EXPECT_EQ(err<SsgiSettings>(json::array({true, 1, 1, 1, 100, -1, 1, 1})),
              "invalid length 8, expected struct SsgiSettings with 9 elements");
    // With all nine values present the read succeeds. The 0 and the -1 are taken as they come, so
    // types and length are checked here but not ranges.
    EXPECT_EQ(get<SsgiSettings>(json::array({true, 1, 1, 0, 100, -1, 1, 1, 1})).thickness, 100.0f);

    EXPECT_EQ(err<Probe>(json::object()), "missing field `position`");
    EXPECT_EQ(err<Probe>(js(R"({"position": [0, 0, 0]})")), "missing field `scale`");
    EXPECT_EQ(get<Probe>(js(R"({"position": [1, 2, 3], "scale": [1, 1, 1]})")),
              (Probe{std::nullopt, {1, 2, 3}, {1, 1, 1}}));
    // An object may leave out the optional first field, but a list may not drop any place: null
    // holds the first one and all three must be there.
    EXPECT_EQ(err<Probe>(json::array({nullptr, {0, 0, 0}})), "invalid length 2, expected struct Probe with 3 elements");
    EXPECT_EQ(err<Probe>(js(R"({"position": [1, 2], "scale": [1, 1, 1]})")),
              "invalid length 2, expected an array of length 3");
}

// A variant with data is a one-entry object, and one without data is a bare name or an object
// holding null. The bare name of a variant that needs data is refused.
TEST_P(Visuals, LightTypesAndTrackModes) {
    EXPECT_TRUE(same(get<Light>(json::object()), Light{}));
    EXPECT_TRUE(same(get<Light>(json::array()), Light{}));
    // The empty payload is enough for a point light, because its own fields all have defaults; the
    // next line compares with those.
    const auto point = get<Light>(js(R"({"type_": {"Point": {}}, "mode": {"TargetBody": "base"}})"));
    EXPECT_EQ(std::get<PointLightDesc>(point.type_.value), PointLightDesc{});
    EXPECT_EQ(point.mode, (TrackMode{TrackMode::TargetBody{"base"}}));
    EXPECT_EQ(get<TrackMode>("Track"), (TrackMode{TrackMode::Track{}}));
    EXPECT_EQ(get<TrackMode>(js(R"({"Fixed": null})")), TrackMode{});
    // Index 0 ties `Directional` to the first alternative of the variant, the same place it has in
    // the list of names in the error below.
    EXPECT_EQ(get<Light>(js(R"({"type_": {"Directional": {"illuminance": 5}}})")).type_.value.index(), 0u);
    EXPECT_EQ(err<LightType>("Spot"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(err<TrackMode>("TargetBody"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(err<LightType>(js(R"({"Sun": {}})")),
              "unknown variant `Sun`, expected one of `Directional`, `Spot`, `Point`, `Rect`");
    EXPECT_EQ(err<Light>(js(R"({"color": [1, 1]})")), "invalid length 2, expected an array of length 3");
}

TEST_P(Visuals, MaterialsLayersAndAlphaModes) {
    EXPECT_EQ(get<Material>(json::object()), Material{});
    EXPECT_EQ(get<Material>(json::array()), Material{});
    // The list gives name and colour only. Roughness comes later in the record and keeps its
    // default of 0.5.
    const auto named = get<Material>(json::array({"wood", {0.2, 0.3, 0.4, 1}}));
    EXPECT_EQ(named.name, "wood");
    EXPECT_EQ(named.color, (Color{{0.2f, 0.3f, 0.4f, 1}}));
    EXPECT_EQ(named.roughness, 0.5f);
    // Files carry colours unchecked; only `Color::make` holds them to [0, 1].
    EXPECT_EQ(get<Material>(js(R"({"emissive": [2, 0, 0, 1]})")).emissive.rgba[0], 2.0f);

    // The payload of `Mask` is the bare number, not a record with a named field.
    EXPECT_EQ(get<AlphaMode>(js(R"({"Mask": 0.25})")), (AlphaMode{AlphaMode::Mask{0.25f}}));
    EXPECT_EQ(get<AlphaMode>("Blend"), (AlphaMode{AlphaMode::Blend{}}));
    EXPECT_EQ(get<AlphaMode>(js(R"({"Blend": null})")), (AlphaMode{AlphaMode::Blend{}}));
    EXPECT_EQ(err<AlphaMode>("Mask"), "invalid type: unit variant, expected newtype variant");
    // Variant names are matched with their case, so `blend` is not `Blend`.
    EXPECT_EQ(err<AlphaMode>("blend"), "unknown variant `blend`, expected one of `Opaque`, `Mask`, `Blend`, `Multiply`");

    EXPECT_EQ(err<Layer>(js(R"({"texture_name": "t"})")), "missing field `role`");
    // The texture name may be left out of an object and reads as empty, while the role may not. As
    // a list, the layer needs both places filled.
    EXPECT_EQ(get<Layer>(js(R"({"role": "Normal"})")), (Layer{std::nullopt, MaterialRole::Normal}));
    EXPECT_EQ(err<Layer>(json::array({"t"})), "invalid length 1, expected struct Layer with 2 elements");
    EXPECT_EQ(err<Material>(js(R"({"depth_bias": -1})")), "invalid value: integer `-1`, expected u32");
}

// A texture with its optional keys left out. Each call builds a new value, so a test can erase or
// add keys without touching another test's input.
json required_texture() {
    return {{"source", {{"File", "a.png"}}}, {"type_", "Skybox"}, {"color_space", "Linear"}, {"gen_mipmaps", true}};
}

TEST_P(Visuals, TexturesAndTheirSources) {
    const auto texture = get<Texture>(required_texture());
    EXPECT_EQ(texture, (Texture{std::nullopt, {TextureSource::File{"a.png"}}, TextureType::Skybox, ColorSpace::Linear,
                                true, false, std::nullopt, std::nullopt}));
    json without = required_texture();
    without.erase("gen_mipmaps");
    EXPECT_EQ(err<Texture>(without), "missing field `gen_mipmaps`");
    // Now two keys are gone, and the message names `type_` instead of `gen_mipmaps`: the missing
    // field that comes first in the record is reported.
    without.erase("type_");
    EXPECT_EQ(err<Texture>(without), "missing field `type_`");
    const json five = json::array({nullptr, {{"File", "a.png"}}, "D2", "Srgb", false});
    // Five values are given, yet the message counts 6. The sixth field has a default and is filled
    // in, so the read stops at the seventh, `grid_size`, which a list must spell out even when it
    // is null.
    EXPECT_EQ(err<Texture>(five), "invalid length 6, expected struct Texture with 8 elements");
    json eight = five;
    // Appends elements six to eight: a flag, the grid size and the layout. Writing `json(...)`
    // around each gives the loop's brace list a single element type.
    for (const json& more : {json(true), json({2, 3}), json({"Right", "Ignore", "Unsupported", "Left", "Up", "Down"})}) {
        eight.push_back(more);
    }
    const auto grid = get<Texture>(eight);
    EXPECT_FALSE(grid.name);
    EXPECT_EQ(grid.grid_size, (std::array<std::uint32_t, 2>{2, 3}));
    EXPECT_EQ(grid.grid_layout->at(2), SkyboxLayout::Unsupported);

    EXPECT_EQ(err<TextureSource>("File"), "invalid type: unit variant, expected newtype variant");
    // The record expected when just width and height are given: channels default to 3 and the last
    // flag to false. The object and the list below must both produce it.
    const DynamicTextureDesc four_by_two{4, 2, 3, false};
    EXPECT_EQ(get<TextureSource>(js(R"({"Dynamic": {"width": 4, "height": 2}})")),
              (TextureSource{TextureSource::Dynamic{four_by_two}}));
    EXPECT_EQ(get<TextureSource>(js(R"({"Dynamic": [4, 2]})")), (TextureSource{TextureSource::Dynamic{four_by_two}}));
    EXPECT_EQ(err<TextureSource>(js(R"({"Dynamic": {"width": 4}})")), "missing field `height`");
    EXPECT_EQ(err<TextureSource>(js(R"({"Flat": {}})")), "missing field `rgb1`");
    EXPECT_EQ(get<DynamicTextureDesc>(js(R"([4, 2, 5])")).channels, 5);
    // Channels are held in eight bits, so 256 is the first value too large and is refused, not
    // wrapped to 0.
    EXPECT_EQ(err<DynamicTextureDesc>(js(R"([4, 2, 256])")), "invalid value: integer `256`, expected u8");

    EXPECT_EQ(get<SkyboxLayout>(js(R"({"Right": null})")), SkyboxLayout::Right);
    EXPECT_EQ(err<SkyboxLayout>("right"),
              "unknown variant `right`, expected one of `Right`, `Left`, `Up`, `Down`, `Front`, `Back`, `Ignore`, "
              "`Unsupported`");
    EXPECT_EQ(get<BuildinAttr>(js(R"([[1, 0, 0], [0, 1, 0], 64, 64, "None_", [0, 0, 1]])")).mark, Mark::None_);
}

// MessagePack input may name a variant by its position. `SkyboxLayout` has eight names, so 7 is
// the last one, `Unsupported`, and 8 is out of range.
TEST(TextureMessagePack, VariantIndices) {
    EXPECT_EQ(read<SkyboxLayout>(mp(7), Format::MessagePack), SkyboxLayout::Unsupported);
    EXPECT_EQ(error_of<SkyboxLayout>(mp(8), Format::MessagePack),
              "invalid value: integer `8`, expected variant index 0 <= i < 8");
    // {4: [8, 8]}
    EXPECT_EQ(read<TextureSource>(hex("81 04 92 08 08"), Format::MessagePack),
              (TextureSource{TextureSource::Dynamic{{8, 8, 3, false}}}));
    // A binary value can stand for a list of small integers: c4 02 announces two bytes, 40 and 20
    // are 64 and 32, and they become width and height. The other two fields take their defaults.
    EXPECT_EQ(read<DynamicTextureDesc>(hex("c4 02 40 20"), Format::MessagePack), (DynamicTextureDesc{64, 32, 3, false}));
}

// Each refused size here has a type the reader accepts, so the message must come from the bound.
// Both ends belong to the range: 0 and 16384 pass, 16385 is the first refused.
TEST_P(Visuals, SizesThatDriveAllocationsAreBoundedWhereRead) {
    EXPECT_EQ(get<DynamicTextureDesc>(js(R"([16384, 0])")).width, 16384u);
    EXPECT_EQ(err<DynamicTextureDesc>(js(R"([16385, 2])")),
              "DynamicTextureDesc `width` must be within 0..=16384 pixels, got 16385");
    EXPECT_EQ(err<DynamicTextureDesc>({2, 4294967295u}),
              "DynamicTextureDesc `height` must be within 0..=16384 pixels, got 4294967295");
    // -1 and 1e30 reach the range check instead of failing as a wrong type. The message writes the
    // number out in plain digits, without an exponent.
    EXPECT_EQ(err<BuildinAttr>(js(R"([[0, 0, 0], [0, 0, 0], -1, 4, "Edge", [0, 0, 0]])")),
              "BuildinAttr `width` must be within 0..=16384 pixels, got -1");
    EXPECT_EQ(err<BuildinAttr>(js(R"([[0, 0, 0], [0, 0, 0], 4, 1e30, "Edge", [0, 0, 0]])")),
              "BuildinAttr `height` must be within 0..=16384 pixels, got 1000000000000000000000000000000");
    json grid = required_texture();
    // The first number, 1, is within the bound, so the error is about the second, which the
    // message calls columns.
    grid["grid_size"] = {1, 100000};
    EXPECT_EQ(err<Texture>(grid), "Texture `grid_size` columns must be within 0..=16384 pixels, got 100000");
    EXPECT_EQ(err<Visual>({{"dir_shadow_size", 1 << 20}}),
              "Visual `dir_shadow_size` must be within 0..=16384 pixels, got 1048576");
    // The other fields hold acceptable values, so that the one error left is the height. Cut to 32
    // bits, 2^40 would become 0 and pass; the message shows that the full number is compared. The
    // shift is done on a 64-bit value because an `int` cannot be shifted by 40.
    const json camera = {{"position", {0, 0, 1}}, {"orientation", {0, 0, 0, 1}}, {"position_track", "Free"},
                         {"rotation_track", "Free"}, {"orthographic", false}, {"fovy", 45}, {"depth_only", false},
                         {"znear", 0}, {"zfar", 0}, {"track_position_speed", 0}, {"track_rotation_speed", 0},
                         {"resolution_x", 640}, {"resolution_y", std::uint64_t{1} << 40}};
    EXPECT_EQ(err<tarquen_scene_descriptor::visual::Camera>(camera),
              "Camera `resolution_y` must be within 0..=16384 pixels, got 1099511627776");
}

TEST_P(Visuals, GaussianSplatsAndClouds) {
    const auto splat = get<GaussianSplat>(json::object());
    EXPECT_TRUE(same(splat, GaussianSplat{}));
    // Reading and validating are separate steps: an empty object reads without an error, and
    // `validate` then refuses the empty asset name.
    EXPECT_EQ(splat.validate(), "Gaussian splat asset name must not be empty.");
    // Null holds the place of the optional first field, so that the asset name and the position
    // land in the second and third.
    EXPECT_EQ(get<GaussianSplat>(json::array({nullptr, "cloud", {1, 2, 3}})).position, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(err<GaussianSplat>(js(R"({"group": 256})")), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(get<GaussianCloudSpec>(js(R"({"source": {"path": "a.ply"}})")).source,
              (GaussianCloudSource{"a.ply", std::nullopt}));
}

// `format_name` ends each test name with its form, as in
// `BothForms/Visuals.GaussianSplatsAndClouds/Json`, so a failure tells which reader it came from.
INSTANTIATE_TEST_SUITE_P(BothForms, Visuals, ::testing::Values(Format::Json, Format::MessagePack), format_name);

}  // namespace
