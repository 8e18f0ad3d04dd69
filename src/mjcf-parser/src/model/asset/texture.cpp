/*
 * Checks a texture that is generated instead of loaded; a texture with a file passes at once. The
 * name falls back to the file's stem.
 */
#include "mjcf/model/asset/texture.hpp"

#include "mjcf/error.hpp"
#include "mjcf/file_name.hpp"

#include <fmt/format.h>

namespace mjcf {

std::string Texture::name_or_stem() const { return mjcf::name_or_stem(name, file); }

void Texture::validate() const {
    if (file) return;
    if (name_or_stem().empty() && type_ != TextureType::Skybox)
        throw ParseError::invalid_model(fmt::format("name or file should be set (except for skybox), {}", info));
    if (!builtin || *builtin == Builtin::None)
        throw ParseError::invalid_model(fmt::format("file should be set when builtin is none, {}", info));
    const bool cube = type_ == TextureType::Cube || type_ == TextureType::Skybox;
    std::optional<float> effective_height = height;
    // A cube or skybox stacks six square faces, so its height follows from the width and any given
    // height is ignored: a width of 64 makes 384.
    if (cube) effective_height = width ? std::optional<float>(6.0f * *width) : std::nullopt;
    // This is the passing exit; an unset, zero, negative or NaN size falls through to the throw.
    if (width && *width > 0.0f && effective_height && *effective_height > 0.0f) return;
    const char* what = *builtin == Builtin::Dynamic ? "dynamic texture requires positive width and height"
                                                    : "invalid width or height for builtin texture";
    throw ParseError::invalid_model(fmt::format("{}, {}", what, info));
}

void Texture::set_file(const std::filesystem::path& path) { file = path.native(); }

}  // namespace mjcf
