/*
 * Checks a placed splat cloud: its asset reference, pose, opacity, scales and group. Unset
 * optional attributes pass, and the first rule broken throws with the element's info appended.
 */
#include "mjcf/model/body/gsplat.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mjcf {
namespace {

// Infinity is greater than zero, so the sign test alone would let it through.
bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

template <std::size_t N>
bool all_finite(const std::optional<std::array<float, N>>& values) {
    return !values || std::ranges::all_of(*values, [](float v) { return std::isfinite(v); });
}

}  // namespace

void GaussianSplat::validate() const {
    auto fail = [&](std::string_view what) { throw ParseError::invalid_model(fmt::format("{} {}", what, info)); };
    if (asset.empty()) fail("gsplat element must have a non-empty 'asset' attribute");
    // A non-finite pose would place every splat of the cloud nowhere.
    const auto finite_pose = [&](bool finite, std::string_view attribute) {
        if (!finite) fail(fmt::format("gsplat {} must contain finite values", attribute));
    };
    // Every orientation form is checked by itself; whether several are set at once is not decided
    // here.
    finite_pose(all_finite(pos), "pos");
    finite_pose(all_finite(quat), "quat");
    finite_pose(all_finite(euler), "euler");
    finite_pose(all_finite(axisangle), "axisangle");
    finite_pose(all_finite(xyaxes), "xyaxes");
    finite_pose(all_finite(zaxis), "zaxis");
    if (opacity && !(std::isfinite(*opacity) && *opacity >= 0.0f && *opacity <= 1.0f))
        fail("gsplat opacity must be finite and in [0, 1]");
    if (splatscale && !finite_positive(*splatscale)) fail("gsplat splatscale must be finite and positive");
    // Each axis is tested separately, so one zero or negative factor is enough to refuse the
    // scale.
    if (scale)
        for (const float c : *scale)
            if (!finite_positive(c)) fail("gsplat scale must contain finite positive values");
    // Groups run from 0 to 7.
    if (group && *group >= 8) fail("gsplat group must be smaller than 8");
}

}  // namespace mjcf
