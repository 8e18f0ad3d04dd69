#pragma once

// The `<lidar>` pattern of an `<asset>` section: a grid or rings of beams,
// their scan counts and angle ranges, and the update rates it allows.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

enum class LidarPattern : std::uint8_t { Grid = 0, Rings = 1 };

/// The most beams one pattern may hold (`hscan`, `vscan` and their
/// product): counts from a file never size an allocation beyond it.
inline constexpr std::uint64_t kMaxLidarBeams = std::uint64_t{1} << 24;

struct LidarAsset {
    std::string name;
    std::optional<float> cutoff;
    std::optional<LidarPattern> pattern;
    std::optional<std::uint64_t> hscan;
    std::optional<std::uint64_t> vscan;
    std::optional<std::array<float, 2>> hrange;
    std::optional<std::array<float, 2>> vrange;
    std::optional<std::vector<float>> elevations;
    std::optional<float> reportrate;
    std::optional<std::array<float, 2>> hzrange;
    std::string info;

    bool operator==(const LidarAsset&) const = default;

    /// The checks in order; the first failure throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const LidarAsset*) noexcept {
    using R = LidarAsset;
    return de_wrap::table<R>("LidarAsset", MJCF_REQUIRED_FIELD(R, name, "@name"), MJCF_FIELD(R, cutoff, "@cutoff"),
                             MJCF_FIELD(R, pattern, "@pattern"), MJCF_FIELD(R, hscan, "@hscan"),
                             MJCF_FIELD(R, vscan, "@vscan"), MJCF_FIELD(R, hrange, "@hrange"),
                             MJCF_FIELD(R, vrange, "@vrange"), MJCF_FIELD(R, elevations, "@elevations"),
                             MJCF_FIELD(R, reportrate, "@reportrate"), MJCF_FIELD(R, hzrange, "@hzrange"),
                             MJCF_FIELD(R, info, "@__info"));
}

/// "lidar {name} must contain only finite values {info}" unless both values
/// are finite. Throws `ParseError`.
void validate_lidar_range(std::string_view name, const std::array<float, 2>& range, const std::string& info);

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<LidarPattern> {
    static constexpr std::array<std::string_view, 2> words{"grid", "rings"};
};

}  // namespace mjcf::de_wrap
