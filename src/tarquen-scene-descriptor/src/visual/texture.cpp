/*
 * Applies the shared texture size limit to the dimensions of three texture records. Each check
 * tests its first dimension before the second and returns only the first failure.
 */
#include "tarquen_scene_descriptor/visual/texture.hpp"

#include "tarquen_scene_descriptor/visual/texture_size.hpp"

namespace tarquen_scene_descriptor::visual {
namespace {

// Callers spell out Size, which converts both values to that type and so selects the float or the
// integer overload of check_texture_size.
template <class Size>
std::optional<std::string> check_sizes(std::string_view width_what, Size width, std::string_view height_what,
                                       Size height) {
    if (auto failure = check_texture_size(width_what, width)) return failure;
    return check_texture_size(height_what, height);
}

}  // namespace

std::optional<std::string> tsd_read_check(const BuildinAttr& attr) {
    return check_sizes<float>("BuildinAttr `width`", attr.width, "BuildinAttr `height`", attr.height);
}

std::optional<std::string> tsd_read_check(const DynamicTextureDesc& desc) {
    return check_sizes<std::uint64_t>("DynamicTextureDesc `width`", desc.width, "DynamicTextureDesc `height`", desc.height);
}

std::optional<std::string> tsd_read_check(const Texture& texture) {
    // A grid size is optional, and its absence passes.
    if (!texture.grid_size) return std::nullopt;
    return check_sizes<std::uint64_t>("Texture `grid_size` rows", (*texture.grid_size)[0], "Texture `grid_size` columns",
                       (*texture.grid_size)[1]);
}

}  // namespace tarquen_scene_descriptor::visual
