/*
 * Checks a material's shading values and throws at the first rule broken. The order of the checks
 * decides which message a material with several problems gets. Unset attributes pass.
 */
#include "mjcf/model/asset/material.hpp"

#include "mjcf/error.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mjcf {
namespace {

void check_unit(const std::optional<float>& value, std::string_view what, const std::string& info) {
    // The negated range test also refuses NaN, which fails both comparisons; 0 and 1 themselves
    // pass.
    if (value && !(*value >= 0.0f && *value <= 1.0f))
        throw ParseError::invalid_model(fmt::format("{} should be between 0 and 1: {} {}", what,
                                                    vorrik_utils::format::display_f32(*value), info));
}

}  // namespace

void Material::validate() const {
    check_unit(reflectance, "reflectance", info);
    check_unit(metallic, "metallic", info);
    check_unit(roughness, "roughness", info);
    // NaN is refused here as well, but positive infinity passes this test and is caught by the
    // finite check further down.
    if (emissionintensity && !(*emissionintensity >= 0.0f))
        throw ParseError::invalid_model(fmt::format("emission intensity should be greater than or equal 0: {} {}",
                                                    vorrik_utils::format::display_f32(*emissionintensity), info));
    // Any other count, including an empty list, is refused.
    if (emission && emission->size() != 1 && emission->size() != 4)
        throw ParseError::invalid_model(
            fmt::format("material emission must hold 1 or 4 numbers, got {} {}", emission->size(), info));
    // A material takes its textures either from the single attribute or from layers, never from
    // both.
    if (texture && !layers.empty())
        throw ParseError::invalid_model(
            fmt::format("Material {} cannot have both texture and layer {}", name.value_or(""), info));
    // After the rules above: NaN or infinite strengths and texture
    // coordinates would shade or sample nothing defined.
    if (emissionintensity && !std::isfinite(*emissionintensity))
        throw ParseError::invalid_model(fmt::format("material emissionintensity must be finite {}", info));
    // Generic over the container, so one lambda serves both optional attributes; an unset one
    // counts as finite.
    const auto finite = [](const auto& values) { return !values || std::ranges::all_of(*values, [](float v) { return std::isfinite(v); }); };
    if (!finite(texrepeat)) throw ParseError::invalid_model(fmt::format("material texrepeat must contain finite values {}", info));
    if (!finite(detailpara)) throw ParseError::invalid_model(fmt::format("material detailpara must contain finite values {}", info));
}

}  // namespace mjcf
