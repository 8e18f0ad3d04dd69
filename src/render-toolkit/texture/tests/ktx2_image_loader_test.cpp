// Baked environment cubes through the asset server, beside the other image
// formats, each served by its extension.

#include <render_toolkit/io/texture/ktx2_image_loader.hpp>

#include "asset_rig.hpp"
#include "image_fixtures.hpp"

#include <gltf_ibl_sampler_sys/ktx2.hpp>
#include <vorrik_ibl_baker/bake.hpp>

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace render_toolkit::io::texture {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using testing::AssetRig;

// The rig's image loader and this one: the server then picks a loader by extension.
class Ktx2Rig : public AssetRig {
public:
    // The base constructor has already set up the asset server and the first image loader when
    // this runs.
    Ktx2Rig() { register_ktx2_image_loader(app); }
};

// Reads the level count straight from the file, without the loader, so that a loaded image can be
// checked against an independent value.
std::uint32_t file_levels(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return IBLLib::ktx2::read(std::as_bytes(std::span(bytes)), path.string()).levelCount;
}

// Texels of every layer and level of an rgba16float image that differ from `rgb` by more than 1 %.
std::size_t texels_off(const render::Image& image, const std::array<float, 3>& rgb) {
    std::size_t off = 0;
    // A texel is four 16-bit halves, 8 bytes. The faces and levels lie in one buffer, so a single
    // pass covers them all.
    for (std::size_t at = 0; at + 8 <= image.data.size(); at += 8) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint16_t half = 0;
            std::memcpy(&half, &image.data[at + 2 * c], 2);
            // Adds one per differing colour channel, and alpha is not looked at. The tolerance is
            // relative: 0.01 for a channel of 1.0 but 0.0025 for one of 0.25.
            off += std::abs(float(std::bit_cast<_Float16>(half)) - rgb[c]) > 0.01f * rgb[c];
        }
    }
    return off;
}

TEST(Ktx2ImageLoader, OneAppServesHdrPngAndBakedKtx2CubesByExtension) {
    Ktx2Rig rig;
    const std::array<float, 3> radiance{0.25f, 0.5f, 1.0f};
    std::vector<float> panorama;
    // The same radiance in every direction makes the expected result simple: filtering a constant
    // environment gives that constant again, so each texel of both baked cubes can be checked
    // without a reference image.
    for (int texel = 0; texel < 64 * 32; ++texel) panorama.insert(panorama.end(), radiance.begin(), radiance.end());
    rig.write("env/pano.hdr", testing::encode_hdr(panorama, 64, 32));
    rig.write("tex/flat.png", testing::encode_png(testing::flat(8, 4, {10, 20, 30, 255}), 8, 4));
    rig.write("tex/FLAT.PNG", testing::encode_png(testing::flat(8, 4, {10, 20, 30, 255}), 8, 4));
    // Reads the panorama from disk, so it must follow that write, and it must finish before the
    // two cubes are requested below.
    const vorrik_ibl_baker::BakedMaps baked = vorrik_ibl_baker::bake_map_strict(rig.root() / "env/pano.hdr", rig.root() / "env/baked", 16);

    const app::AssetServer& server = rig.server();
    // All five loads are requested before any is waited for. Each later wait runs frames of the
    // whole app, so the other loads can advance meanwhile.
    const auto hdr = server.load<render::Image>(app::AssetPath(std::string("env/pano.hdr")));
    const auto png = server.load<render::Image>(app::AssetPath(std::string("tex/flat.png")));
    const auto upper_png = server.load<render::Image>(app::AssetPath(std::string("tex/FLAT.PNG")));
    const auto diffuse = server.load<render::Image>(app::AssetPath(std::string("env/baked/diffuse.ktx2")));
    const auto specular = server.load<render::Image>(app::AssetPath(std::string("env/baked/specular.ktx2")));

    const render::Image* hdr_image = rig.image(hdr);
    // On a null image the error text is added to the report; if it is empty, the load did not fail
    // but ran out of time.
    ASSERT_NE(hdr_image, nullptr) << rig.error(hdr);
    EXPECT_EQ(hdr_image->format, render::TextureFormat::rgba32_float);
    EXPECT_EQ(hdr_image->width, 64u);
    const render::Image* png_image = rig.image(png);
    ASSERT_NE(png_image, nullptr) << rig.error(png);
    EXPECT_EQ(png_image->width, 8u);
    EXPECT_EQ(png_image->height, 4u);
    // Files authored elsewhere often carry upper-case extensions.
    ASSERT_NE(rig.image(upper_png), nullptr) << rig.error(upper_png);

    for (const auto& [handle, file] : {std::pair{diffuse, baked.diffuse}, std::pair{specular, baked.specular}}) {
        const render::Image* cube = rig.image(handle);
        ASSERT_NE(cube, nullptr) << rig.error(handle);
        EXPECT_EQ(cube->format, render::TextureFormat::rgba16_float);
        EXPECT_EQ(cube->view, render::TextureViewDimension::cube);
        EXPECT_EQ(cube->array_layers, 6u);
        EXPECT_EQ(cube->mip_level_count, file_levels(file)) << file;
        EXPECT_EQ(cube->data.size(), cube->byte_size());
        EXPECT_EQ(texels_off(*cube, radiance), 0u) << file;
    }
    // The loop above would also accept a specular file with a single level. This makes sure that a
    // real chain of levels was loaded.
    EXPECT_GT(rig.image(specular)->mip_level_count, 1u);
}

TEST(Ktx2ImageLoader, AKtx2FileThatIsNotACubeIsRefusedNamingIt) {
    Ktx2Rig rig;
    IBLLib::ktx2::Texture flat;
    flat.vkFormat = 97;
    flat.width = flat.height = 4;
    // One level with one face of 4 x 4 texels at 8 bytes each. The file itself is well formed, so
    // it is refused for not being a cube, while the text file below is no KTX2 file at all.
    flat.images = {{std::vector<std::byte>(4 * 4 * 8)}};
    const std::vector<std::byte> file = IBLLib::ktx2::write(flat);
    const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
    rig.write("env/flat.ktx2", std::vector<std::uint8_t>(first, first + file.size()));
    rig.write("env/broken.ktx2", std::string("not a ktx2 file"));
    for (const char* path : {"env/flat.ktx2", "env/broken.ktx2"}) {
        const std::string error = rig.error(rig.server().load<render::Image>(app::AssetPath(std::string(path))));
        EXPECT_THAT(error, ::testing::HasSubstr(path));
    }
    // The loop checks only that the path is named, as the two files fail for different reasons;
    // here the reason itself is checked.
    EXPECT_THAT(rig.error(rig.server().load<render::Image>(app::AssetPath(std::string("env/flat.ktx2")))),
                ::testing::HasSubstr("must be a cube map"));
}

// A cube of 2 x 2 faces of one grey, in rgba16float or rgba32float.
IBLLib::ktx2::Texture grey_cube(std::uint32_t vk_format) {
    IBLLib::ktx2::Texture cube;
    cube.vkFormat = vk_format;
    cube.width = cube.height = 2;
    cube.faceCount = 6;
    std::vector<std::byte> face;
    // Counts the channels of a whole face: 2 x 2 texels of four channels, which is 32 bytes in
    // half floats or 64 in single floats. 0.5 is exact in both.
    for (int channel = 0; channel < 4 * 4; ++channel) {
        if (vk_format == 97) {
            const auto half = std::bit_cast<std::array<std::byte, 2>>(static_cast<_Float16>(0.5f));
            face.insert(face.end(), half.begin(), half.end());
        } else {
            const auto single = std::bit_cast<std::array<std::byte, 4>>(0.5f);
            face.insert(face.end(), single.begin(), single.end());
        }
    }
    // Images are indexed by level first and then by face, so this is one level with six equal
    // faces.
    cube.images = {std::vector<std::vector<std::byte>>(6, face)};
    return cube;
}

void write_ktx2(AssetRig& rig, const std::string& path, const IBLLib::ktx2::Texture& texture) {
    const std::vector<std::byte> file = IBLLib::ktx2::write(texture);
    const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
    rig.write(path, std::vector<std::uint8_t>(first, first + file.size()));
}

TEST(Ktx2ImageLoader, ACubeHoldingNonFiniteTexelsIsRefusedNamingTheFileAndTheFace) {
    Ktx2Rig rig;
    struct Case {
        const char* path;
        std::uint32_t vk_format;
        std::uint32_t face;
        std::vector<std::byte> texel;  // the first channel of the face's second texel
    };
    // Stores the low byte first, so 0x7E00 becomes 00 7E. With all exponent bits set, a half is
    // infinite when its mantissa is zero (0x7C00, or 0xFC00 with the sign) and NaN otherwise
    // (0x7E00).
    const auto half = [](std::uint16_t bits) { return std::vector{std::byte(bits & 0xFF), std::byte(bits >> 8)}; };
    const auto single = [](float value) {
        const auto bytes = std::bit_cast<std::array<std::byte, 4>>(value);
        return std::vector<std::byte>(bytes.begin(), bytes.end());
    };
    // The faces differ from case to case and include the first and last, so a check that stops
    // early or reports a fixed face number fails.
    const Case cases[] = {
        {"env/nan16.ktx2", 97, 2, half(0x7E00)},
        {"env/inf16.ktx2", 97, 5, half(0x7C00)},
        {"env/minus_inf16.ktx2", 97, 0, half(0xFC00)},
        {"env/nan32.ktx2", 109, 3, single(std::nanf(""))},
        {"env/inf32.ktx2", 109, 1, single(INFINITY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        IBLLib::ktx2::Texture cube = grey_cube(c.vk_format);
        const std::size_t texel_bytes = c.vk_format == 97 ? 8 : 16;
        // Skips one texel, 8 or 16 bytes, and overwrites a single channel of the second. A loader
        // that samples only the first texel of a face would miss it.
        std::copy(c.texel.begin(), c.texel.end(), cube.images[0][c.face].begin() + texel_bytes);
        write_ktx2(rig, c.path, cube);
        // The whole message is compared, so the loader's wording and this text have to change
        // together.
        EXPECT_EQ(rig.error(rig.server().load<render::Image>(app::AssetPath(std::string(c.path)))),
                  std::string("Failed to load image ") + c.path + ": face " + std::to_string(c.face) +
                      " of level 0 holds texels that are not finite (NaN or infinite)");
    }
    // The same cubes without the bad texel load.
    for (const std::uint32_t format : {97u, 109u}) {
        const std::string path = "env/grey" + std::to_string(format) + ".ktx2";
        write_ktx2(rig, path, grey_cube(format));
        // Shows that the refusals above come from the one bad value and not from the format or the
        // shape of the cube.
        EXPECT_NE(rig.image(rig.server().load<render::Image>(app::AssetPath(path))), nullptr) << path;
    }
}

TEST(Ktx2ImageLoader, AFileCutInsideItsHeaderIsRefusedAsTruncated) {
    Ktx2Rig rig;
    const std::vector<std::byte> whole = IBLLib::ktx2::write(grey_cube(97));
    const auto* first = reinterpret_cast<const std::uint8_t*>(whole.data());
    // Both cuts keep the 12-byte identifier, so the file is recognised before it is found too
    // short. 79 is the largest size that still ends inside the 80-byte header.
    for (const std::size_t size : {std::size_t{40}, std::size_t{79}}) {
        const std::string path = "env/cut" + std::to_string(size) + ".ktx2";
        rig.write(path, std::vector<std::uint8_t>(first, first + size));
        EXPECT_EQ(rig.error(rig.server().load<render::Image>(app::AssetPath(path))),
                  "KTX2 file " + path + ": the file is truncated: its " + std::to_string(size) + " bytes end inside the 80-byte header");
    }
    // One byte short of the full identifier. Although all 11 bytes are correct, the file must be
    // reported as having no identifier, not as truncated.
    rig.write("env/short.ktx2", std::vector<std::uint8_t>(first, first + 11));
    EXPECT_EQ(rig.error(rig.server().load<render::Image>(app::AssetPath(std::string("env/short.ktx2")))),
              "KTX2 file env/short.ktx2: identifier missing");
}

}  // namespace
}  // namespace render_toolkit::io::texture
