#include <render_toolkit/io/texture/decode.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include <render_platform/app/asset_io.hpp>
#include <render_platform/app/asset_server.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The image loader's own entry on any bytes, the format guessed from the
// leading bytes: every input either loads or fails with TextureError. An
// image that loads and is small enough for a quick run is loaded again with
// mips and compression and as a cross skybox, so the building paths see
// every size and pixel layout the decoder can produce.

namespace {

namespace app = render_platform::app;
namespace texture = render_toolkit::io::texture;

class BytesReader final : public app::Reader {
public:
    BytesReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    app::Bytes read_to_end() override { return app::Bytes(data_, data_ + size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

constexpr std::size_t kMaxRebuiltPixels = 256 * 256;

bool load(const std::uint8_t* data, std::size_t size, const texture::WrappedImageLoaderSettings& settings, std::size_t& pixels) {
    static const app::AssetServer server(nullptr, app::UnapprovedPathMode::Forbid);
    BytesReader reader(data, size);
    app::LoadContext context(server, app::AssetPath("fuzz.png"));
    try {
        const render_platform::render::Image image = texture::MipTextureLoader().load(reader, settings, context);
        if (image.data.size() != image.byte_size()) std::abort();
        pixels = std::size_t(image.width) * image.height;
        return true;
    } catch (const texture::TextureError&) {
        return false;
    }
}

texture::WrappedImageLoaderSettings compressed() {
    texture::WrappedImageLoaderSettings settings;
    settings.gen_mipmaps = true;
    settings.enable_compression = true;
    return settings;
}

texture::WrappedImageLoaderSettings cross_skybox() {
    using L = texture::SkyboxLayout;
    texture::WrappedImageLoaderSettings settings;
    settings.extract_skybox =
        texture::SkyboxGrid{3, 4, {L::Ignore, L::Up, L::Ignore, L::Ignore, L::Left, L::Front, L::Right, L::Back, L::Ignore, L::Down, L::Ignore, L::Ignore}};
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const texture::WrappedImageLoaderSettings defaults;
    static const texture::WrappedImageLoaderSettings mips_and_compression = compressed();
    static const texture::WrappedImageLoaderSettings skybox = cross_skybox();
    std::size_t pixels = 0;
    if (!load(data, size, defaults, pixels) || pixels > kMaxRebuiltPixels) return 0;
    load(data, size, mips_and_compression, pixels);
    load(data, size, skybox, pixels);
    return 0;
}
