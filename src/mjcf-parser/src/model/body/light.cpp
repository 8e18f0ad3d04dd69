/*
 * Validates a light and fills it from its default class. Validation runs in two passes: rules on
 * direction, target and sign come first, then a sweep that refuses infinite or NaN values in the
 * listed attributes. Unset attributes pass both, except that a target mode demands a target. The
 * first failure throws, so the order decides which message a light with several faults gets.
 */
#include "mjcf/model/body/light.hpp"

#include "mjcf/debug.hpp"
#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace mjcf {
namespace {

// The negated comparison makes NaN fail here. Positive infinity passes and is left to
// check_finite.
void check_not_negative(const std::optional<float>& value, std::string_view what, const std::string& info) {
    if (value && !(*value >= 0.0f))
        throw ParseError::invalid_model(fmt::format("{} should not be negative {}", what, info));
}

/// A NaN or infinite colour, place or strength would blacken or hide what the light touches.
template <std::size_t N>
void check_finite(const std::optional<std::array<float, N>>& values, std::string_view what, const std::string& info) {
    if (values && !std::ranges::all_of(*values, [](float v) { return std::isfinite(v); }))
        throw ParseError::invalid_model(fmt::format("light {} must contain finite values {}", what, info));
}

void check_finite(const std::optional<float>& value, std::string_view what, const std::string& info) {
    if (value && !std::isfinite(*value)) throw ParseError::invalid_model(fmt::format("light {} must be finite {}", what, info));
}

}  // namespace

void Light::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

void Light::validate() const {
    if (dir) {
        const float epsilon = std::numeric_limits<float>::epsilon();
        bool vanishing = true;
        // Each component is tested by itself, not the length: (0, 0, 1e-8) is refused because all
        // three lie below about 1.19e-7, while (0, 0, 1) passes. A NaN component compares false,
        // so it clears the flag and is caught by the finite sweep below.
        for (const float c : *dir) vanishing = vanishing && std::fabs(c) < epsilon;
        if (vanishing) throw ParseError(ParseError::InvalidAttributeValue{"light", "dir", debug_value(*dir)});
    }
    // Both target modes aim at another body, so neither makes sense without its name.
    if ((mode == TrackMode::TargetBody || mode == TrackMode::TargetBodyCom) && !target)
        throw ParseError::invalid_model(
            fmt::format("target should be set when mode is target {}", debug_value(*this)));
    check_not_negative(range, "range", info);
    check_not_negative(bulbradius, "bulbradius", info);
    check_not_negative(intensity, "intensity", info);
    check_not_negative(cutoff, "cutoff", info);
    check_not_negative(innerangle, "innerangle", info);
    if (attenuation)
        for (const float c : *attenuation)
            if (!(c >= 0.0f))
                throw ParseError::invalid_model(fmt::format("attenuation should not contain negative values {}", info));
    // Strictly positive, unlike the attributes above, for which zero is allowed.
    if (nearz && !(*nearz > 0.0f)) throw ParseError::invalid_model(fmt::format("nearz should be positive {}", info));
    // After the rules above, which name NaN in their own words.
    using Triple = std::optional<std::array<float, 3>>;
    // The first entry spells out the pair type so that the loop can deduce its list; the others
    // convert to it. Pointers keep the attributes from being copied into the table.
    for (const auto& [values, what] : {std::pair<const Triple*, std::string_view>{&pos, "pos"}, {&dir, "dir"}, {&attenuation, "attenuation"},
                                       {&ambient, "ambient"}, {&diffuse, "diffuse"}, {&specular, "specular"}}) {
        check_finite(*values, what, info);
    }
    // Infinity meets the sign rules above, so a nearz or range of infinity is stopped only here.
    for (const auto& [value, what] : {std::pair<const std::optional<float>*, std::string_view>{&cutoff, "cutoff"}, {&range, "range"},
                                      {&bulbradius, "bulbradius"}, {&intensity, "intensity"}, {&innerangle, "innerangle"}, {&nearz, "nearz"}}) {
        check_finite(*value, what, info);
    }
}

}  // namespace mjcf
