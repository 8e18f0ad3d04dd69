#include "mjcf/model/visual.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

namespace mjcf {
namespace {

void refuse_unless(bool holds, std::string_view rule, const std::string& location) {
    if (!holds) throw ParseError::invalid_model(fmt::format("{} {}", rule, location));
}

}  // namespace

// Comparisons are written so that NaN breaks the rule it stands in.
void Visual::validate() const {
    refuse_unless(global.fovy > 0.0F, "visual global fovy should be positive", global.info);
    refuse_unless(global.orthographic || global.fovy < 180.0F,
                  "perspective visual global fovy should be less than 180", global.info);
    refuse_unless(quality.dir_shadow_size != 0U, "visual quality shadowsize should be positive", quality.info);
    refuse_unless(quality.point_shadow_size != 0U, "visual quality pointshadowsize should be positive", quality.info);
    refuse_unless(map.z_near > 0.0F, "visual map znear should be positive", map.info);
    refuse_unless(map.z_far > map.z_near, "visual map zfar should be greater than znear", map.info);
    validate_rgba("fog", rgba.fog, rgba.info);
    if (rgba.haze) validate_rgba("haze", *rgba.haze, rgba.info);
    validate_rgba("joint", rgba.joint, rgba.info);
    validate_rgba("bv", rgba.bv, rgba.info);
    validate_rgba("contactforce", rgba.contact_force, rgba.info);
}

void validate_rgba(std::string_view name, const std::array<float, 4>& color, const std::string& location) {
    for (const float component : color)
        if (!(component >= 0.0F && component <= 1.0F))
            throw ParseError::invalid_model(fmt::format("visual rgba {} should be in [0, 1] {}", name, location));
}

}  // namespace mjcf
