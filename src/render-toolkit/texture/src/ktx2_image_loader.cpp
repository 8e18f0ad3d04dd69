/*
 * Loads a cube map from KTX2 bytes into a single render image. The container reader parses the
 * bytes, then the load checks the face count, maps the Vulkan format number and copies the texels,
 * refusing floats that are NaN or infinite. Each of these refusals leaves as a TextureError, so a
 * half-filled image is not returned.
 */
#include <render_toolkit/io/texture/ktx2_image_loader.hpp>

#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/decode.hpp>

#include <gltf_ibl_sampler_sys/ktx2.hpp>

#include <render_platform/app/asset_plugin.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <span>

namespace render_toolkit::io::texture {

namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

// A number without a case, block-compressed and sRGB formats included, gives nullopt, which load
// turns into an error naming the number.
std::optional<render::TextureFormat> cube_format(std::uint32_t vk_format) {
    switch (vk_format) {
        case 37: return render::TextureFormat::rgba8_unorm;
        case 97: return render::TextureFormat::rgba16_float;
        case 109: return render::TextureFormat::rgba32_float;
        default: return std::nullopt;
    }
}

/// Whether every texel channel of a float format is finite: a NaN or an
/// infinity in a sky or environment cube darkens whatever it lights.
bool all_finite(render::TextureFormat format, const std::vector<std::byte>& pixels) {
    if (format == render::TextureFormat::rgba16_float) {
        for (std::size_t at = 0; at + 1 < pixels.size(); at += 2) {
            const auto high = std::to_integer<std::uint8_t>(pixels[at + 1]);
            // Halves are little-endian, so the odd byte holds the sign and the five exponent bits,
            // which 0x7C masks. Infinity, 0x7C00, has high byte 0x7C and is refused; the largest
            // finite half, 0x7BFF, gives 0x7B & 0x7C = 0x78 and passes.
            if ((high & 0x7C) == 0x7C) return false;  // exponent all ones
        }
    } else if (format == render::TextureFormat::rgba32_float) {
        for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
            float value;
            // Copied out because a byte buffer may not be read through a float pointer.
            std::memcpy(&value, pixels.data() + at, sizeof(value));
            if (!std::isfinite(value)) return false;
        }
    }
    return true;
}

}  // namespace

render::Image Ktx2ImageLoader::load(app::Reader& reader, app::LoadContext& context) const {
    const app::Bytes bytes = reader.read_to_end();
    const std::string name = context.path().to_string();
    IBLLib::ktx2::Texture texture;
    try {
        texture = IBLLib::ktx2::read(std::as_bytes(std::span(bytes)), name);
    } catch (const IBLLib::ktx2::Ktx2Error& e) {
        // The reader's text names the file already.
        throw TextureError(e.what());
    }
    // Must come before the copy loop, which indexes FACE_COUNT faces in each level without a
    // further check.
    if (texture.faceCount != FACE_COUNT) {
        throw TextureError(fmt::format("Failed to load image {}: a KTX2 image must be a cube map, this one has {} face(s)", name,
                                       texture.faceCount));
    }
    const std::optional<render::TextureFormat> format = cube_format(texture.vkFormat);
    if (!format) throw TextureError(fmt::format("Failed to load image {}: KTX2 format {} is not served", name, texture.vkFormat));
    render::Image image;
    image.width = texture.width;
    image.height = texture.height;
    image.format = *format;
    image.array_layers = FACE_COUNT;
    image.mip_level_count = texture.levelCount;
    image.view = render::TextureViewDimension::cube;
    // Layer after layer, each layer's levels from the largest down.
    image.data.clear();
    image.data.reserve(image.byte_size());
    for (std::uint32_t face = 0; face < FACE_COUNT; ++face) {
        for (std::uint32_t level = 0; level < texture.levelCount; ++level) {
            // The reader indexes level first, while the image is laid out face first, so the
            // nesting of these loops does the reordering. With two levels the data runs face 0
            // level 0, face 0 level 1, face 1 level 0, and so on; swapping the loops would mix the
            // faces.
            const std::vector<std::byte>& pixels = texture.images[level][face];
            if (!all_finite(*format, pixels)) {
                throw TextureError(fmt::format("Failed to load image {}: face {} of level {} holds texels that are not finite (NaN or infinite)",
                                               name, face, level));
            }
            const auto* first = reinterpret_cast<const std::uint8_t*>(pixels.data());
            image.data.insert(image.data.end(), first, first + pixels.size());
        }
    }
    return image;
}

void register_ktx2_image_loader(app::App& app) {
    app::init_asset<render::Image>(app);
    app::register_asset_loader(app, Ktx2ImageLoader());
}

}  // namespace render_toolkit::io::texture
