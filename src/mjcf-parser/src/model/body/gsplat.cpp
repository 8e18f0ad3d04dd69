#include "mjcf/model/body/gsplat.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

#include <cmath>

namespace mjcf {
namespace {

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

void GaussianSplat::validate() const {
    auto fail = [&](std::string_view what) { throw ParseError::invalid_model(fmt::format("{} {}", what, info)); };
    if (asset.empty()) fail("gsplat element must have a non-empty 'asset' attribute");
    if (opacity && !(std::isfinite(*opacity) && *opacity >= 0.0f && *opacity <= 1.0f))
        fail("gsplat opacity must be finite and in [0, 1]");
    if (splatscale && !finite_positive(*splatscale)) fail("gsplat splatscale must be finite and positive");
    if (scale)
        for (const float c : *scale)
            if (!finite_positive(c)) fail("gsplat scale must contain finite positive values");
    if (group && *group >= 8) fail("gsplat group must be smaller than 8");
}

}  // namespace mjcf
