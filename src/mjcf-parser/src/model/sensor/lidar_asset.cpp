/*
 * Checks one lidar asset and throws an invalid-model ParseError at the first broken rule, with the
 * asset's location text in the message. The rules common to both patterns come first, then those
 * of rings or grid, and last the limit on the beam count, which relies on the earlier checks
 * having passed.
 */
#include "mjcf/model/sensor/lidar_asset.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

#include <cmath>

namespace mjcf {
namespace {

[[noreturn]] void fail(std::string_view rule, const std::string& info) {
    throw ParseError::invalid_model(fmt::format("{} {}", rule, info));
}

// NaN and both infinities are refused as well as zero and negative values.
bool positive_finite(float value) { return std::isfinite(value) && value > 0.0F; }

std::array<float, 2> or_zero(const std::optional<std::array<float, 2>>& range) {
    if (!range) return {0.0F, 0.0F};
    return *range;
}

}  // namespace

void validate_lidar_range(std::string_view name, const std::array<float, 2>& range, const std::string& info) {
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]))
        throw ParseError::invalid_model(fmt::format("lidar {} must contain only finite values {}", name, info));
}

void LidarAsset::validate() const {
    if (name.empty()) throw ParseError::invalid_model(fmt::format("name should not be empty {}", info));
    if (cutoff && !positive_finite(*cutoff)) fail("lidar cutoff must be a positive finite value", info);
    if (reportrate) {
        if (!positive_finite(*reportrate)) fail("lidar reportrate must be a positive finite value", info);
        // With a reportrate set, hscan is therefore unset and counts as one column in the beam
        // limit below.
        if (hscan) fail("lidar reportrate cannot be combined with hscan", info);
    }
    if (hzrange) {
        const float low = (*hzrange)[0];
        const float high = (*hzrange)[1];
        // Equal bounds are accepted: {0.5, 0.5} passes, {0.5, 0.2} does not.
        if (!(std::isfinite(low) && low > 0.0F && std::isfinite(high) && !(high < low)))
            fail("lidar hzrange must contain two positive finite values in non-descending order", info);
    }
    if (pattern == LidarPattern::Rings) {
        // Comparing the optional with zero is false when it is unset, so only a written 0 is
        // refused.
        if (hscan == 0U) fail("lidar rings hscan must be greater than zero", info);
        validate_lidar_range("hrange", or_zero(hrange), info);
        // Has to precede the loop and the row count below, since both dereference elevations
        // without another test.
        if (!elevations || elevations->empty()) fail("lidar rings elevations must be non-empty", info);
        for (const float elevation : *elevations)
            if (!std::isfinite(elevation)) fail("lidar rings elevations must contain only finite values", info);
        if (vscan || vrange) fail("lidar rings cannot use vscan or vrange", info);
    } else {
        if (hscan == 0U) fail("lidar grid hscan must be greater than zero", info);
        if (vscan == 0U) fail("lidar grid vscan must be greater than zero", info);
        // An unset range is checked as {0, 0} and so passes.
        validate_lidar_range("hrange", or_zero(hrange), info);
        validate_lidar_range("vrange", or_zero(vrange), info);
        if (elevations) fail("lidar grid cannot use elevations", info);
    }
    // Beyond the rules above: the counts later size the beam buffers.
    const std::uint64_t columns = hscan.value_or(1);
    // Rings have one row per elevation; a grid without vscan has one row.
    const std::uint64_t rows = pattern == LidarPattern::Rings ? elevations->size() : vscan.value_or(1);
    // Each count is tested before the product, so the multiplication only sees counts within the
    // limit. A ring asset with hscan 360 and 16 elevations is measured as 5760 beams.
    if (columns > kMaxLidarBeams || rows > kMaxLidarBeams || columns * rows > kMaxLidarBeams)
        throw ParseError::invalid_model(
            fmt::format("lidar hscan and vscan must not exceed {} beams {}", kMaxLidarBeams, info));
}

}  // namespace mjcf
