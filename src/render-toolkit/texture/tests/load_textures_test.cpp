/*
 * These tests run load_textures on small catalogs, maps from texture names to visual::Texture
 * values, against the asset server of an AssetRig. They check the images it returns, the entries
 * for dynamic textures, the environment still pending and the warnings logged. A LogCapture has to
 * exist before the call whose messages it counts. File handles can come back before their files
 * are read, so format and mip checks go through rig.image, while choice and naming checks compare
 * only paths.
 */
#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/load_textures.hpp>

#include "asset_rig.hpp"
#include "image_fixtures.hpp"

#include <render_platform/app/testing/gated_reader.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace render_toolkit::io::texture {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;
using testing::AssetRig;
using render_platform::app::testing::GatedReader;
using testing::encode_png;
using testing::photo_like;
using visual::TextureType;

// The path is taken relative to the folder passed to load_textures: with kScenes, "a.hdr" becomes
// "scenes/a/a.hdr".
visual::Texture file(const std::string& path, TextureType type = TextureType::D2) {
    visual::Texture t;
    t.source.value = visual::TextureSource::File{path};
    t.type_ = type;
    return t;
}

// The 4 is the channel count, which DynamicAtlases reads back as channel_count.
visual::Texture dynamic(std::uint32_t w, std::uint32_t h, bool per_instance, TextureType type = TextureType::D2) {
    visual::Texture t;
    t.source.value = visual::TextureSource::Dynamic{{w, h, 4, per_instance}};
    t.type_ = type;
    return t;
}

// Width and height are floats in BuildinAttr, so a catalog can carry NaN or a negative size; the
// skipping test below relies on that.
visual::Texture flat(float w, float h, TextureType type = TextureType::D2) {
    visual::Texture t;
    visual::BuildinAttr a;
    a.rgb1 = {1, 0, 0};
    a.width = w;
    a.height = h;
    t.source.value = visual::TextureSource::Flat{a};
    t.type_ = type;
    return t;
}

std::string path_of(const ImageHandle& handle) {
    const auto* path = handle.path();
    return path != nullptr && path->has_value() ? (*path)->path().generic_string() : std::string("<none>");
}

const app::AssetPath kScenes{std::filesystem::path("scenes/a")};

TEST(LoadTextures, EnvironmentChoice) {
    struct Case {
        const char* name;
        std::map<std::string, visual::Texture> textures;
        std::string diff, spec, pending;  // paths ("<none>" for placeholders, "" for absent)
        bool warned;
    };
    // The catalog is an ordered map, so "env_a" comes before "env_b" although it is listed second.
    // A pending HDR gives way only when both EnvDiff and EnvSpec come from files. In the last case
    // the EnvSpec texture is dynamic, so it counts for nothing and only the diffuse entry appears.
    const Case cases[] = {
        {"the smallest EnvHDR name wins",
         {{"env_b", file("b.hdr", TextureType::EnvHDR)}, {"env_a", file("a.hdr", TextureType::EnvHDR)}},
         "<none>", "<none>", "scenes/a/a.hdr", false},
        {"a prebaked pair beats EnvHDR, with a warning",
         {{"hdr", file("h.hdr", TextureType::EnvHDR)}, {"d", file("d.png", TextureType::EnvDiff)}, {"s", file("s.png", TextureType::EnvSpec)}},
         "scenes/a/d.png", "scenes/a/s.png", "", true},
        {"EnvDiff alone does not turn HDR mode off",
         {{"hdr", file("h.hdr", TextureType::EnvHDR)}, {"d", file("d.png", TextureType::EnvDiff)}}, "<none>", "<none>", "scenes/a/h.hdr", false},
        {"only file textures are candidates",
         {{"dyn", dynamic(4, 4, false, TextureType::EnvSpec)}, {"d", file("d.png", TextureType::EnvDiff)}}, "scenes/a/d.png", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetRig rig;
        vorrik_log::testing::LogCapture log("render_toolkit::io::texture");
        // None of the named files is written to the rig, so the choice is judged by the paths of
        // the handles and not by loaded pixels.
        const LoadedTextures loaded = load_textures(c.textures, rig.server(), kScenes, 1);
        const auto entry = [&](const char* key) { return loaded.images.contains(key) ? path_of(loaded.images.at(key).first) : std::string(); };
        EXPECT_EQ(entry("diff_env_map"), c.diff);
        EXPECT_EQ(entry("spec_env_map"), c.spec);
        EXPECT_EQ(loaded.pending_env ? path_of(loaded.pending_env->source) : std::string(), c.pending);
        EXPECT_EQ(log.messages().size(), c.warned ? 1u : 0u);
        // Environment textures are published under the two fixed keys and must not appear again
        // under their catalog names. Names that a case does not use pass trivially.
        for (const std::string name : {"env_b", "hdr", "d", "s"}) EXPECT_FALSE(loaded.images.contains(name)) << name;
        if (loaded.pending_env) {
            // Placeholders carry the type EnvHDR while a prebaked diffuse map carries EnvDiff, so
            // the type stored beside the handle tells the two modes apart.
            EXPECT_EQ(loaded.images.at("diff_env_map").second, TextureType::EnvHDR);
            // The map entries and pending_env must share handles; otherwise whatever is written to
            // the pending images would never show up in the entries.
            EXPECT_EQ(loaded.pending_env->diffuse, loaded.images.at("diff_env_map").first);
            EXPECT_EQ(loaded.pending_env->specular, loaded.images.at("spec_env_map").first);
            const auto& images = rig.app.world().resource<app::Assets<render::Image>>();
            rig.settle(loaded.pending_env->specular);
            const render::Image* diffuse = images.get(loaded.pending_env->diffuse.id());
            const render::Image* specular = images.get(loaded.pending_env->specular.id());
            ASSERT_TRUE(diffuse && specular);
            // The diffuse placeholder already has its bytes: six 16 x 16 faces at 8 bytes a texel,
            // 16 * 16 * 6 * 8 = 12288.
            EXPECT_EQ(std::tuple(diffuse->width, diffuse->array_layers, diffuse->mip_level_count, diffuse->data.size()),
                      std::tuple(16u, 6u, 1u, std::size_t(16 * 16 * 6 * 8)));
            // The specular placeholder has a size but no bytes. Its five levels are 256, 128, 64,
            // 32 and 16 wide, and storage_binding is what allows a shader to write them.
            EXPECT_EQ(std::tuple(specular->width, specular->array_layers, specular->mip_level_count, specular->data.size()),
                      std::tuple(256u, 6u, 5u, std::size_t(0)));
            EXPECT_EQ(specular->format, render::TextureFormat::rgba16_float);
            EXPECT_EQ(specular->view, render::TextureViewDimension::cube);
            EXPECT_TRUE(render::has(specular->usage, render::TextureUsages::storage_binding));
        } else if (!c.diff.empty()) {
            EXPECT_EQ(loaded.images.at("diff_env_map").second, TextureType::EnvDiff);
        }
    }
}

TEST(LoadTextures, DynamicAtlases) {
    struct Case {
        std::uint32_t side, instances;
        bool per_instance;
        std::uint32_t width, height, cols, rows;
        // `error` marks a row that asks for one tile per instance but gets a single shared image
        // and a warning, so `atlas` is false there.
        bool atlas, error;
    };
    // The grid is nearly square: 5 instances take 3 columns and 2 rows, so 256-pixel tiles make
    // 768 x 512. Two tiles of 8192 make a width of exactly 16384, which is still allowed. Five
    // would need 3 * 8192 = 24576, so that row falls back to one tile. A single instance gets no
    // atlas even when per_instance is set.
    const Case cases[] = {
        {256, 5, true, 768, 512, 3, 2, true, false},
        {256, 1, true, 256, 256, 1, 1, false, false},
        {256, 5, false, 256, 256, 1, 1, false, false},
        {8192, 2, true, 16384, 8192, 2, 1, true, false},
        {8192, 5, true, 8192, 8192, 1, 1, false, true},
    };
    for (const Case& c : cases) {
        // The trace number packs both inputs: side 256 with 5 instances shows as 2565.
        SCOPED_TRACE(c.side * 10 + c.instances);
        AssetRig rig;
        vorrik_log::testing::LogCapture log("render_toolkit::io::texture");
        visual::Texture t = dynamic(c.side, c.side, c.per_instance);
        // Linear is what makes the expected format rgba8_unorm and srgb_encoded false further
        // down.
        t.color_space = visual::ColorSpace::Linear;
        const LoadedTextures loaded = load_textures({{"screen", t}}, rig.server(), kScenes, c.instances);
        const DynamicTextureEntry& e = loaded.dynamic_textures.at("screen");
        // Without an atlas instance_count must be 1, even when five instances were passed, because
        // they all share the one tile.
        EXPECT_EQ(std::tuple(e.atlas_columns, e.atlas_rows, e.uses_atlas, e.instance_count),
                  std::tuple(c.cols, c.rows, c.atlas, c.atlas ? c.instances : 1u));
        EXPECT_EQ(std::tuple(e.tile_width, e.channel_count, e.srgb_encoded), std::tuple(c.side, std::uint8_t{4}, false));
        EXPECT_EQ(loaded.images.at("screen").first, e.image);
        const render::Image* image = rig.image(e.image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(std::tuple(image->width, image->height, image->format), std::tuple(c.width, c.height, render::TextureFormat::rgba8_unorm));
        // A dynamic texture starts with every byte zero, alpha included.
        EXPECT_EQ(std::count(image->data.begin(), image->data.end(), 0), std::ptrdiff_t(image->data.size()));
        // The whole message list is compared, so an unexpected extra warning fails a row just as a
        // missing one does.
        const std::vector<std::string> expected =
            c.error ? std::vector<std::string>{"Atlas for 'screen' would be 24576x16384, exceeding max 16384. Falling back to shared."}
                    : std::vector<std::string>{};
        EXPECT_EQ(log.messages(), expected);
    }
}

TEST(LoadTextures, UnbuildableTexturesAreSkippedWithAWarningNamingThem) {
    // NaN compares false with everything, so a range check that only asks "below 0 or above the
    // maximum" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        visual::Texture texture;
        std::string warning;
    };
    // Each warning is a prefix of the logged message. "huge" sets per_instance but is refused for
    // its own width and does not fall back to a shared image. "sky_flat" is 4 x 25, whereas the
    // procedural skybox accepted in the next test is 2 x 12, its height six times its width.
    const Case cases[] = {
        {"zero", dynamic(0, 8, false), "Skipping Dynamic texture 'zero': width and height must be non-zero"},
        {"huge", dynamic(100000, 100000, true), "Skipping Dynamic texture 'huge': DynamicTextureDesc `width` must be within 0..=16384"},
        {"huge_flat", flat(100000, 100000), "Skipping texture 'huge_flat': BuildinAttr `width` must be within 0..=16384"},
        {"nan_flat", flat(nan, 4), "Skipping texture 'nan_flat': BuildinAttr `width`"},
        {"negative_flat", flat(4, -4), "Skipping texture 'negative_flat': BuildinAttr `height`"},
        {"env_flat", flat(4, 4, TextureType::EnvHDR), "Skipping texture 'env_flat': procedural"},
        {"sky_flat", flat(4, 25, TextureType::Skybox), "Skipping texture 'sky_flat': a procedural skybox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetRig rig;
        vorrik_log::testing::LogCapture log("render_toolkit::io::texture");
        // The valid "ok" texture shares each catalog, which shows that one bad entry costs only
        // itself.
        const LoadedTextures loaded = load_textures({{c.name, c.texture}, {"ok", flat(2, 2)}}, rig.server(), kScenes, 3);
        EXPECT_EQ(loaded.images.size(), 1u);
        EXPECT_TRUE(loaded.images.contains("ok"));
        EXPECT_TRUE(loaded.dynamic_textures.empty());
        ASSERT_EQ(log.messages().size(), 1u);
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(log.messages()[0].rfind(c.warning, 0), 0u) << log.messages()[0];
    }
}

TEST(LoadTextures, FileTexturesAndSkyboxes) {
    AssetRig rig;
    std::vector<std::uint8_t> cross(16 * 12 * 4, 255);
    rig.write("scenes/textures/wood.png", encode_png(photo_like(256, 256), 256, 256));
    // All three names hold the same PNG bytes, so any difference between the cases comes from the
    // name alone.
    for (const char* name : {"sky.png", "sky.ktx2", "sky.KTX2"}) rig.write(std::string("scenes/a/") + name, encode_png(cross, 16, 12));
    using L = visual::SkyboxLayout;
    const auto sky = [](const char* path) {
        visual::Texture t = file(path, TextureType::Skybox);
        t.grid_size = std::array<std::uint32_t, 2>{3, 4};
        // The list runs row by row over 3 rows of 4 cells, here 4 x 4 pixels each. It stops after
        // ten entries, leaving the last two cells unlisted, and six faces still come out.
        t.grid_layout = std::vector<L>{L::Ignore, L::Up, L::Ignore, L::Ignore, L::Left, L::Front, L::Right, L::Back, L::Ignore, L::Down};
        return t;
    };
    // The "../" and "./" parts must be resolved away: from scenes/a this is
    // "scenes/textures/wood.png".
    visual::Texture wood = file("../textures/./wood.png");
    wood.compress = true;
    wood.gen_mipmaps = true;
    wood.color_space = visual::ColorSpace::Linear;
    struct Case {
        const char* sky_file;
        std::uint32_t layers;
    };
    // Only the lower-case "ktx2" extension turns the grid off and leaves one layer; "KTX2" is
    // split like a PNG.
    for (const Case c : {Case{"sky.png", 6}, Case{"sky.KTX2", 6}, Case{"sky.ktx2", 1}}) {
        SCOPED_TRACE(c.sky_file);
        const LoadedTextures loaded = load_textures({{"wood", wood}, {"sky", sky(c.sky_file)}, {"zsky", flat(2, 12, TextureType::Skybox)}},
                                                    rig.server(), kScenes, 1);
        // Name order: the procedural "zsky" comes last and takes "skybox".
        ASSERT_TRUE(loaded.images.contains("skybox"));
        EXPECT_EQ(path_of(loaded.images.at("skybox").first), "<none>");
        EXPECT_EQ(path_of(loaded.images.at("wood").first), "scenes/textures/wood.png");
        // The sky is loaded again on its own because "zsky" hides it in the catalog above.
        const LoadedTextures own = load_textures({{"sky", sky(c.sky_file)}}, rig.server(), kScenes, 1);
        const render::Image* skybox = rig.image(own.images.at("skybox").first);
        ASSERT_NE(skybox, nullptr);
        EXPECT_EQ(skybox->array_layers, c.layers);
        EXPECT_EQ(skybox->view.has_value(), c.layers == 6);
        EXPECT_EQ(own.images.at("skybox").second, TextureType::Skybox);
    }
    const LoadedTextures loaded = load_textures({{"wood", wood}}, rig.server(), kScenes, 1);
    const render::Image* image = rig.image(loaded.images.at("wood").first);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, render::TextureFormat::bc3_rgba_unorm);
    // A full chain from 256 down to 1 has 9 levels.
    EXPECT_EQ(image->mip_level_count, 9u);
    EXPECT_EQ(image->sampler, render::ImageSampler(file_texture_sampler()));
}

// One file named by textures of different colour spaces, and read by
// materials as colour, as data or both: each reading is an image of its own.
TEST(LoadTextures, EachReadingOfAFileIsAnImageOfItsOwn) {
    AssetRig rig;
    rig.write("scenes/a/paint.png", encode_png(std::vector<std::uint8_t>(4 * 4 * 4, 128), 4, 4));
    const auto named = [](visual::ColorSpace space) {
        visual::Texture t = file("paint.png");
        t.color_space = space;
        return t;
    };
    using Space = visual::ColorSpace;
    // `image` is the format expected in images and `data` the one in data_images, where nullopt
    // means that no entry may exist.
    struct Case {
        const char* name;
        Space space;
        TextureReads reads;
        render::TextureFormat image;
        std::optional<render::TextureFormat> data;
    };
    // The flags of TextureReads are colour first, then data. The sRGB format appears only for an
    // Srgb texture that is read as colour; read as data alone, even its entry in images is
    // rgba8_unorm.
    const Case cases[] = {
        {"srgb colour", Space::Srgb, {true, false}, render::TextureFormat::rgba8_unorm_srgb, std::nullopt},
        {"srgb data", Space::Srgb, {false, true}, render::TextureFormat::rgba8_unorm, render::TextureFormat::rgba8_unorm},
        {"srgb both", Space::Srgb, {true, true}, render::TextureFormat::rgba8_unorm_srgb, render::TextureFormat::rgba8_unorm},
        {"linear colour", Space::Linear, {true, false}, render::TextureFormat::rgba8_unorm, std::nullopt},
        {"linear data", Space::Linear, {false, true}, render::TextureFormat::rgba8_unorm, render::TextureFormat::rgba8_unorm},
    };
    std::map<std::string, visual::Texture> textures;
    std::map<std::string, TextureReads> reads;
    for (const Case& c : cases) {
        textures.emplace(c.name, named(c.space));
        reads.emplace(c.name, c.reads);
    }
    // This name has no entry in `reads`, which must count as read as colour.
    textures.emplace("unread", named(Space::Srgb));
    const LoadedTextures loaded = load_textures(textures, rig.server(), kScenes, 1, reads);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::Image* image = rig.image(loaded.images.at(c.name).first);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, c.image);
        ASSERT_EQ(loaded.data_images.contains(c.name), c.data.has_value());
        if (c.data) {
            const render::Image* data = rig.image(loaded.data_images.at(c.name));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->format, *c.data);
        }
    }
    EXPECT_EQ(rig.image(loaded.images.at("unread").first)->format, render::TextureFormat::rgba8_unorm_srgb) << "read as colour";
    // Equal readings share one image; the linear colour image is the data one too.
    EXPECT_EQ(loaded.images.at("srgb colour").first, loaded.images.at("unread").first);
    EXPECT_EQ(loaded.images.at("linear colour").first, loaded.data_images.at("srgb data"));
    EXPECT_EQ(loaded.data_images.at("srgb both"), loaded.data_images.at("linear data"));
    // Both come from paint.png, so sharing by path alone would wrongly merge them; the settings
    // have to take part in the identity of an image.
    EXPECT_FALSE(loaded.images.at("srgb colour").first == loaded.images.at("linear colour").first);
}


// The settings of a file texture are applied on a loading thread, after the
// catalog they came from may be gone.
TEST(LoadTextures, FileSettingsDoNotDependOnTheCatalogAfterTheCall) {
    AssetRig rig;
    rig.write("scenes/a/wood.png", encode_png(photo_like(32, 32), 32, 32));
    std::promise<void> open;
    // The reader holds the future of `open`, which is fulfilled only once the catalog has been
    // changed and destroyed.
    rig.server().add_source("gate", std::make_shared<GatedReader>(rig.root(), open.get_future().share()));
    // The catalog lives on the heap so that it can be destroyed in the middle of the test.
    auto catalog = std::make_unique<std::map<std::string, visual::Texture>>();
    visual::Texture wood = file("wood.png");
    wood.compress = true;
    catalog->emplace("wood", wood);
    const LoadedTextures loaded =
        load_textures(*catalog, rig.server(), app::AssetPath(std::filesystem::path("scenes/a")).with_source(app::AssetSourceId("gate")), 1);
    // The change comes before the reset, while the entry still exists. If the load looked back at
    // the catalog it would see compress off, and the image would not be bc3.
    catalog->at("wood").compress = false;
    catalog.reset();
    open.set_value();
    const render::Image* image = rig.image(loaded.images.at("wood").first);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, render::TextureFormat::bc3_rgba_unorm_srgb);
}

}  // namespace
}  // namespace render_toolkit::io::texture
