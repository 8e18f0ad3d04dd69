/*
 * Decodes an image file and builds a render image from it according to per-load settings. The
 * settings first decide how the format is found, then which of three routes the decoded picture
 * takes: cut into a cube, compressed, or kept uncompressed with optional mips. Compression may
 * hand the picture back, in which case it joins the uncompressed route. The sampler is applied at
 * the end, whichever route was taken.
 */
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/decode.hpp>

#include <render_platform/app/asset_plugin.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

namespace render_toolkit::io::texture {

namespace app = render_platform::app;
namespace render = render_platform::render;

// The qualifier reaches the namespace function; a bare read_meta would name this member and
// recurse without end.
WrappedImageLoaderSettings MipTextureLoader::read_meta(std::string_view text) const { return texture::read_meta(text); }

namespace {

// Returns nullopt for Guess, which leaves the format open for the decoder. A fixed format wins
// over the path, and the extension is consulted last.
std::optional<ImageType> image_type(const ImageFormatSetting& format, const app::AssetPath& path) {
    if (std::holds_alternative<Guess>(format)) return std::nullopt;
    if (const auto* fixed = std::get_if<ImageFormat>(&format)) return *fixed;
    const std::string extension = path.extension();
    if (extension.empty()) {
        throw TextureError(fmt::format("Failed to load image {}: the path has no extension to take the image format from", path.to_string()));
    }
    if (!vorrik_utils::is_utf8(extension)) {
        throw TextureError(fmt::format("Failed to load image {}: the path's extension is not valid text", path.to_string()));
    }
    return Extension{extension};
}

}  // namespace

render::Image MipTextureLoader::load(app::Reader& reader, const WrappedImageLoaderSettings& settings, app::LoadContext& context) const {
    const app::Bytes bytes = reader.read_to_end();
    const ImageLoaderSettings& image_settings = settings.image_settings;
    // Kept outside the try below because its errors already carry the image path and would
    // otherwise get the prefix twice.
    const std::optional<ImageType> type = image_type(image_settings.format, context.path());
    DynamicImage decoded;
    try {
        decoded = dyn_image_from_buffer(bytes, type);
    } catch (const TextureError& e) {
        throw TextureError(fmt::format("Failed to load image {}: {}", context.path().to_string(), e.what()));
    }
    const bool srgb = image_settings.is_srgb;
    const render::RenderAssetUsages usage = image_settings.asset_usage;
    render::Image image;
    // Tested first, so a skybox grid overrides both compression and mip generation.
    if (settings.extract_skybox) {
        image = image_from_dynamic(extract_skybox_cubemap(*settings.extract_skybox, decoded), srgb, usage);
        // The stacked faces were produced just above, so a failure here is a broken internal
        // assumption and not bad input; hence a panic instead of a TextureError.
        if (!reinterpret_stacked_2d_as_array(image, FACE_COUNT)) vorrik_utils::panic("Failed to reinterpret skybox image as array texture");
        image.view = render::TextureViewDimension::cube;
    } else if (settings.enable_compression) {
        auto compressed = compress_dynamic_to_gpu_with_mips(std::move(decoded), srgb);
        // When compression succeeds, the level count comes from its result and gen_mipmaps is not
        // consulted.
        if (auto* levels = std::get_if<CompressedLevels>(&compressed)) {
            image.width = levels->width;
            image.height = levels->height;
            image.format = levels->format;
            image.mip_level_count = levels->mip_level_count;
            image.data = std::move(levels->data);
            image.usage = render::TextureUsages::texture_binding | render::TextureUsages::copy_dst | render::TextureUsages::copy_src;
            image.asset_usage = usage;
        } else {
            // The picture was moved into the compressor, so it has to be taken back out of the
            // variant.
            image = build_uncompressed_maybe_mips(std::move(std::get<DynamicImage>(compressed)), srgb, usage, settings.gen_mipmaps);
        }
    } else {
        image = build_uncompressed_maybe_mips(std::move(decoded), srgb, usage, settings.gen_mipmaps);
    }
    // Comes last because the routes above assign a whole image and would overwrite a sampler set
    // earlier.
    image.sampler = image_settings.sampler;
    return image;
}

void register_mip_texture_loader(app::App& app) {
    app::init_asset<render::Image>(app);
    app::register_asset_loader(app, MipTextureLoader());
}

}  // namespace render_toolkit::io::texture
