#include "mjcf/model/body/light.hpp"

#include "mjcf/debug.hpp"
#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace mjcf {
namespace {

void check_not_negative(const std::optional<float>& value, std::string_view what, const std::string& info) {
    if (value && !(*value >= 0.0f))
        throw ParseError::invalid_model(fmt::format("{} should not be negative {}", what, info));
}

}  // namespace

void Light::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

void Light::validate() const {
    if (dir) {
        const float epsilon = std::numeric_limits<float>::epsilon();
        bool vanishing = true;
        for (const float c : *dir) vanishing = vanishing && std::fabs(c) < epsilon;
        if (vanishing) throw ParseError(ParseError::InvalidAttributeValue{"light", "dir", debug_value(*dir)});
    }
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
    if (nearz && !(*nearz > 0.0f)) throw ParseError::invalid_model(fmt::format("nearz should be positive {}", info));
}

}  // namespace mjcf
