/*
 * Checks that a height field held in memory has as many samples as its rows and columns call for;
 * other sources pass unchecked.
 */
#include "tarquen_scene_descriptor/assets/hfield.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::assets {

std::optional<std::string> HFieldSource::validate(std::string_view key) const {
    const auto* buffer = std::get_if<HFieldSourceType::Buffer>(&source_type.value);
    if (!buffer) return std::nullopt;
    // Compared without forming nrow * ncol, which may not fit.
    const std::size_t samples = buffer->hfield.size();
    // Testing for zero first keeps `ncol` from dividing by zero. For 3 rows of 4 columns, 12
    // samples pass.
    const bool matches = nrow == 0 || ncol == 0 ? samples == 0 : samples % ncol == 0 && samples / ncol == nrow;
    if (matches) return std::nullopt;
    return fmt::format("Height field '{}' has {} samples, expected {} rows of {} columns", key, samples, nrow, ncol);
}

}  // namespace tarquen_scene_descriptor::assets
