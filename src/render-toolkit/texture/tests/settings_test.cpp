/*
 * Feeds RON meta documents to read_meta and checks the settings or the error that comes back. The
 * documents are assembled from text pieces: meta wraps a settings record in the outer loader
 * record, and the shared image settings are spliced into most of them. Further tests write
 * settings out and read them back, and call ron::parse directly for its limits. The string
 * constants are built from one another when the program starts, so they have to stay in their
 * order of definition.
 */
#include <render_toolkit/io/texture/settings.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace render_toolkit::io::texture {
namespace {

namespace render = render_platform::render;
using L = SkyboxLayout;

// Spells out the default image settings, so a document using it must compare equal to
// ImageLoaderSettings{}. Its line count also matters: the test of error positions counts through
// it.
const std::string kImageSettings = R"((
        format: Guess,
        texture_format: None,
        is_srgb: true,
        sampler: Default,
        asset_usage: ("MAIN_WORLD | RENDER_WORLD"),
        array_layout: None,
    ))";

std::string meta(const std::string& settings, const std::string& prefix = "") {
    return prefix + "(\n    meta_format_version: \"1.0\",\n    asset: Load(\n        loader: \"render_toolkit::io::texture::MipTextureLoader\",\n"
                    "        settings: " +
           settings + ",\n    ),\n)\n";
}

// The layout lists 3 * 4 = 12 cells row by row: Up over the second column, then Left, Front,
// Right, Back, then Down below Front.
const std::string kCross = "(\n    image_settings: " + kImageSettings + R"(,
    gen_mipmaps: false,
    enable_compression: false,
    extract_skybox: Some((
        rows: 3,
        cols: 4,
        layout: [Ignore, Up, Ignore, Ignore, Left, Front, Right, Back, Ignore, Down, Ignore, Ignore],
    )),
))";

TEST(TextureSettings, DefaultsAreGuessSrgbDefaultSamplerBothWorldsNothingElse) {
    const WrappedImageLoaderSettings s;
    EXPECT_TRUE(std::holds_alternative<Guess>(s.image_settings.format));
    EXPECT_TRUE(s.image_settings.is_srgb);
    EXPECT_TRUE(std::holds_alternative<render::DefaultSampler>(s.image_settings.sampler));
    EXPECT_EQ(s.image_settings.asset_usage, render::RenderAssetUsages::both);
    EXPECT_FALSE(s.gen_mipmaps);
    EXPECT_FALSE(s.enable_compression);
    EXPECT_FALSE(s.extract_skybox);
}

TEST(TextureSettings, ReadsTheCompleteCrossSkyboxSample) {
    const WrappedImageLoaderSettings s = read_meta(meta(kCross));
    ASSERT_TRUE(s.extract_skybox);
    EXPECT_EQ(s.extract_skybox->rows, 3u);
    EXPECT_EQ(s.extract_skybox->cols, 4u);
    const std::vector<L> layout{L::Ignore, L::Up,    L::Ignore, L::Ignore, L::Left,   L::Front,
                                L::Right,  L::Back,  L::Ignore, L::Down,   L::Ignore, L::Ignore};
    EXPECT_EQ(s.extract_skybox->layout, layout);
    EXPECT_EQ(s.image_settings, ImageLoaderSettings{});
}

// Written meta documents read back to the same settings.
TEST(TextureSettings, WrittenMetaReadsBack) {
    WrappedImageLoaderSettings s;
    // The untouched defaults make the round trip first, which covers the absent grid and the
    // default sampler; the changed settings below cover the other alternatives.
    EXPECT_EQ(read_meta(write_meta(s)), s);
    s.image_settings.format = ImageFormat::Png;
    s.image_settings.is_srgb = false;
    render::SamplerDescriptor d;
    d.address_mode_u = render::AddressMode::Repeat;
    d.mag_filter = render::FilterMode::Linear;
    // A fraction that a float holds exactly, so comparing for equality after the trip through text
    // is sound.
    d.lod_max_clamp = 8.5f;
    d.anisotropy_clamp = 4;
    d.compare = render::CompareFunction::Less;
    s.image_settings.sampler = d;
    s.image_settings.asset_usage = render::RenderAssetUsages::render_world;
    s.image_settings.array_layout = RowCount{4};
    s.gen_mipmaps = true;
    s.extract_skybox = SkyboxGrid{1, 6, {L::Right, L::Left, L::Up, L::Down, L::Front, L::Back}};
    EXPECT_EQ(read_meta(write_meta(s)), s);
}

struct Case {
    const char* name;
    std::string settings;
    // Matched as a part of the message, so the position and other wording around it may change.
    std::string error;  // empty: reads
    std::string prefix = "";
};

const std::string kIs = "image_settings: " + kImageSettings + ",";

// The grid without Some is listed twice with the same text: it reads with the implicit_some
// attribute and is refused without it. That accepted grid also shows that reading does not compare
// the layout's length with rows times cols, as 1 x 1 comes with an empty list. In the last case
// the stray x still stands inside the loader record, hence an error about a comma or bracket.
std::vector<Case> cases() {
    return {
        {"no extract_skybox is no grid", "(" + kIs + " gen_mipmaps: true, enable_compression: false)", ""},
        {"unknown key skipped", "(" + kIs + " gen_mipmaps: true, enable_compression: false, shiny: [1, (a: 2)])", ""},
        {"named records", "WrappedImageLoaderSettings(" + kIs + " gen_mipmaps: true, enable_compression: false, extract_skybox: "
                          "Some(SkyboxGrid(rows: 1, cols: 6, layout: [Right, Left, Up, Down, Front, Back])))", ""},
        {"comments", "( // line\n" + kIs + " /* block */ gen_mipmaps: true, enable_compression: false)", ""},
        {"implicit some", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: (rows: 1, cols: 1, layout: []))",
         "", "#![enable(implicit_some)]\n"},
        {"bare grid without implicit some", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: (rows: 1, cols: 1, layout: []))",
         "expected an option"},
        {"missing gen_mipmaps", "(" + kIs + " enable_compression: false)", "missing field `gen_mipmaps`"},
        {"first missing in field order", "(gen_mipmaps: false)", "missing field `image_settings`"},
        {"duplicate key", "(" + kIs + " gen_mipmaps: false, gen_mipmaps: true, enable_compression: false)", "duplicate field `gen_mipmaps`"},
        {"lower-case layout", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: Some((rows: 1, cols: 1, layout: [right])))",
         "unknown variant `right`, expected one of `Right`, `Left`, `Up`, `Down`, `Front`, `Back`, `Ignore`, `Unsupported`"},
        {"grid missing cols", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: Some((rows: 1, layout: [])))",
         "missing field `cols`"},
        {"wrong record name", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: Some(Grid(rows: 1, cols: 1, layout: [])))",
         "expected the record `SkyboxGrid`, found `Grid`"},
        {"unterminated string", "(image_settings: (format: Guess, is_srgb: true, sampler: Default, asset_usage: (\"MAIN_WORLD)", "unterminated string"},
        {"negative rows", "(" + kIs + " gen_mipmaps: false, enable_compression: false, extract_skybox: Some((rows: -1, cols: 1, layout: [])))",
         "invalid unsigned integer `-1`"},
        {"bool as string", "(" + kIs + " gen_mipmaps: \"yes\", enable_compression: false)", "invalid type: a string, expected a boolean"},
        {"image settings incomplete", "(image_settings: (format: Guess), gen_mipmaps: false, enable_compression: false)", "missing field `is_srgb`"},
        {"unknown format", "(image_settings: (format: Format(Gif), is_srgb: true, sampler: Default, asset_usage: (\"MAIN_WORLD\")), "
                           "gen_mipmaps: false, enable_compression: false)",
         "unknown variant `Gif`"},
        {"no world", "(image_settings: (format: Guess, is_srgb: true, sampler: Default, asset_usage: (\"\")), gen_mipmaps: false, enable_compression: false)",
         "names no world"},
        {"trailing garbage", "(" + kIs + " gen_mipmaps: false, enable_compression: false) x", "expected ',' or ')'"},
    };
}

TEST(TextureSettings, ReadsOrRefusesDocuments) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string text = meta(c.settings, c.prefix);
        if (c.error.empty()) {
            // An empty error text marks a document that must read; the result itself is not
            // compared here.
            EXPECT_NO_THROW(read_meta(text));
        } else {
            try {
                read_meta(text);
                // Reached only if the document was accepted although an error was expected.
                ADD_FAILURE() << "read";
            } catch (const ron::RonError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
    }
}

TEST(TextureSettings, ErrorsCarryLineAndColumn) {
    try {
        read_meta(meta("(" + kIs + "\n gen_mipmaps: false,\n   gen_mipmaps: true, enable_compression: false)"));
        FAIL();
    } catch (const ron::RonError& e) {
        EXPECT_EQ(e.position().line, 14u);
        EXPECT_EQ(e.position().column, 4u);
    }
}

TEST(TextureSettings, DescriptorSamplerAndFormatPayloadRead) {
    // Leaves out texture_format and array_layout, which are optional, whereas a missing is_srgb is
    // an error in the table above.
    const WrappedImageLoaderSettings s = read_meta(meta(
        "(image_settings: (format: Format(Png), is_srgb: false, sampler: Descriptor((address_mode_u: Repeat, "
        "mag_filter: Linear, lod_max_clamp: 4.0, anisotropy_clamp: 8)), asset_usage: (\"RENDER_WORLD\")), gen_mipmaps: false, "
        "enable_compression: true)"));
    EXPECT_EQ(s.image_settings.format, ImageFormatSetting(ImageFormat::Png));
    const auto& d = std::get<render::SamplerDescriptor>(s.image_settings.sampler);
    EXPECT_EQ(d.address_mode_u, render::AddressMode::Repeat);
    // Not named in the document, so the descriptor's own default has to remain.
    EXPECT_EQ(d.address_mode_v, render::AddressMode::ClampToEdge);
    EXPECT_EQ(d.mag_filter, render::FilterMode::Linear);
    EXPECT_EQ(d.lod_max_clamp, 4.0f);
    EXPECT_EQ(d.anisotropy_clamp, 8);
    EXPECT_EQ(s.image_settings.asset_usage, render::RenderAssetUsages::render_world);
}

TEST(TextureSettings, ADocumentEndingInsideItsAttributeIsRefusedWithoutReadingPastIt) {
    // Held in a buffer of exactly its size, so a read past the end is one
    // the address sanitizer sees.
    for (const std::string_view text : {"#![enable(implicit_some", "#![enable(implicit_some // a comment to the end"}) {
        // A string literal has a terminating zero after its text, which could hide a read one step
        // too far; this copy has none.
        const std::vector<char> bytes(text.begin(), text.end());
        EXPECT_THROW(ron::parse(std::string_view(bytes.data(), bytes.size())), ron::RonError) << text;
    }
}

TEST(TextureSettings, DocumentLimitsHold) {
    EXPECT_THROW(ron::parse(std::string(ron::kMaxDocumentBytes + 1, ' ')), ron::RonError);
    // The brackets are balanced, so the depth is the only thing wrong with this document; the next
    // line reads the same shape with fewer levels.
    EXPECT_THROW(ron::parse(std::string(ron::kMaxDepth + 1, '[') + std::string(ron::kMaxDepth + 1, ']')), ron::RonError);
    EXPECT_NO_THROW(ron::parse(std::string(ron::kMaxDepth - 1, '[') + std::string(ron::kMaxDepth - 1, ']')));
}

}  // namespace
}  // namespace render_toolkit::io::texture
