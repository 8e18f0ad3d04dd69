/*
 * Accepts sizes from zero to kMaxTextureSize inclusive and otherwise returns a message naming the
 * field and the value.
 */
#include "tarquen_scene_descriptor/visual/texture_size.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::visual {
namespace {

std::string out_of_bound(std::string_view what, const std::string& size) {
    return fmt::format("{} must be within 0..={} pixels, got {}", what, kMaxTextureSize, size);
}

}  // namespace

std::optional<std::string> check_texture_size(std::string_view what, float size) {
    // NaN fails both comparisons and is therefore reported as out of bound.
    if (size >= 0.0f && size <= static_cast<float>(kMaxTextureSize)) return std::nullopt;
    return out_of_bound(what, vorrik_utils::format::display_f32(size));
}

std::optional<std::string> check_texture_size(std::string_view what, std::uint64_t size) {
    // The type is unsigned, so only the upper bound needs a test.
    if (size <= kMaxTextureSize) return std::nullopt;
    return out_of_bound(what, std::to_string(size));
}

}  // namespace tarquen_scene_descriptor::visual
