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
    Ktx2Rig() { register_ktx2_image_loader(app); }
};

std::uint32_t file_levels(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return IBLLib::ktx2::read(std::as_bytes(std::span(bytes)), path.string()).levelCount;
}

// Texels of every layer and level of an rgba16float image that differ from `rgb` by more than 1 %.
std::size_t texels_off(const render::Image& image, const std::array<float, 3>& rgb) {
    std::size_t off = 0;
    for (std::size_t at = 0; at + 8 <= image.data.size(); at += 8) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint16_t half = 0;
            std::memcpy(&half, &image.data[at + 2 * c], 2);
            off += std::abs(float(std::bit_cast<_Float16>(half)) - rgb[c]) > 0.01f * rgb[c];
        }
    }
    return off;
}

TEST(Ktx2ImageLoader, OneAppServesHdrPngAndBakedKtx2CubesByExtension) {
    Ktx2Rig rig;
    const std::array<float, 3> radiance{0.25f, 0.5f, 1.0f};
    std::vector<float> panorama;
    for (int texel = 0; texel < 64 * 32; ++texel) panorama.insert(panorama.end(), radiance.begin(), radiance.end());
    rig.write("env/pano.hdr", testing::encode_hdr(panorama, 64, 32));
    rig.write("tex/flat.png", testing::encode_png(testing::flat(8, 4, {10, 20, 30, 255}), 8, 4));
    rig.write("tex/FLAT.PNG", testing::encode_png(testing::flat(8, 4, {10, 20, 30, 255}), 8, 4));
    const vorrik_ibl_baker::BakedMaps baked = vorrik_ibl_baker::bake_map_strict(rig.root() / "env/pano.hdr", rig.root() / "env/baked", 16);

    const app::AssetServer& server = rig.server();
    const auto hdr = server.load<render::Image>(app::AssetPath(std::string("env/pano.hdr")));
    const auto png = server.load<render::Image>(app::AssetPath(std::string("tex/flat.png")));
    const auto upper_png = server.load<render::Image>(app::AssetPath(std::string("tex/FLAT.PNG")));
    const auto diffuse = server.load<render::Image>(app::AssetPath(std::string("env/baked/diffuse.ktx2")));
    const auto specular = server.load<render::Image>(app::AssetPath(std::string("env/baked/specular.ktx2")));

    const render::Image* hdr_image = rig.image(hdr);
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
    EXPECT_GT(rig.image(specular)->mip_level_count, 1u);
}

TEST(Ktx2ImageLoader, AKtx2FileThatIsNotACubeIsRefusedNamingIt) {
    Ktx2Rig rig;
    IBLLib::ktx2::Texture flat;
    flat.vkFormat = 97;
    flat.width = flat.height = 4;
    flat.images = {{std::vector<std::byte>(4 * 4 * 8)}};
    const std::vector<std::byte> file = IBLLib::ktx2::write(flat);
    const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
    rig.write("env/flat.ktx2", std::vector<std::uint8_t>(first, first + file.size()));
    rig.write("env/broken.ktx2", std::string("not a ktx2 file"));
    for (const char* path : {"env/flat.ktx2", "env/broken.ktx2"}) {
        const std::string error = rig.error(rig.server().load<render::Image>(app::AssetPath(std::string(path))));
        EXPECT_THAT(error, ::testing::HasSubstr(path));
    }
    EXPECT_THAT(rig.error(rig.server().load<render::Image>(app::AssetPath(std::string("env/flat.ktx2")))),
                ::testing::HasSubstr("must be a cube map"));
}

}  // namespace
}  // namespace render_toolkit::io::texture
