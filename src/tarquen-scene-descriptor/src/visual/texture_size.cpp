#include "tarquen_scene_descriptor/visual/texture_size.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::visual {

std::optional<std::string> check_texture_size(std::string_view what, double size) {
    if (size >= 0.0 && size <= kMaxTextureSize) return std::nullopt;
    return fmt::format("{} must be within 0..={} pixels, got {}", what, kMaxTextureSize,
                       vorrik_utils::format::display_f64(size));
}

std::optional<std::string> check_texture_size(std::string_view what, std::uint64_t size) {
    if (size <= kMaxTextureSize) return std::nullopt;
    return fmt::format("{} must be within 0..={} pixels, got {}", what, kMaxTextureSize, size);
}

}  // namespace tarquen_scene_descriptor::visual
