/*
 * Works out how many horizontal samples a lidar takes per scan and checks a lidar description
 * before it is built. The count is either given directly or derived from report rate and scan
 * rate, and the resolver hands back the number or an error text in one variant. The validator
 * calls that resolver for the grid and rings patterns, prefixes its text with the lidar's name and
 * index, and then compares the scan period with the timestep. Nothing here throws; problems travel
 * back as strings.
 */
#include "rararerud_sensors/builder/lidar.hpp"


#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace rararerud_sensors::builder {

std::variant<std::uint64_t, std::string> resolve_lidar_hscan(std::optional<std::uint64_t> hscan,
                                                             std::optional<float> reportrate, std::optional<float> hz,
                                                             std::string_view kind) {
    if (hscan) {
        if (reportrate) return fmt::format("{} pattern hscan and reportrate are mutually exclusive", kind);
        if (*hscan == 0) return fmt::format("{} pattern must have hscan greater than zero", kind);
        return *hscan;
    }
    if (!reportrate) return fmt::format("{} pattern requires either hscan or reportrate", kind);
    if (!std::isfinite(*reportrate) || !(*reportrate > 0.0f)) {
        return fmt::format("must have a finite positive reportrate, got {}", vorrik_utils::format::display_f32(*reportrate));
    }
    if (!hz) return std::string("reportrate requires hz");
    // Reports per second divided by scans per second gives samples per scan: 300000 / 10 yields
    // 30000. A zero, negative or NaN hz is not tested here; it surfaces as a quotient the range
    // check below refuses.
    const float n = std::round(*reportrate / *hz);
    constexpr float kTwoTo64 = 18446744073709551616.0f;
    // Rounding comes first, so a quotient of 0.5 becomes 1 and passes while 0.4 becomes 0 and is
    // refused.
    if (!std::isfinite(n) || n < 1.0f || n > kTwoTo64) return std::string("reportrate / hz must produce a positive representable hscan");
    // A float of exactly 2^64 does not fit the integer type and casting it would be undefined, so
    // it saturates.
    if (n >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

std::optional<std::string> validate_lidar(const tarquen_scene_descriptor::sensor::LidarSensor& lidar, std::size_t index,
                                          float timestep) {
    using Pattern = tarquen_scene_descriptor::sensor::LidarPattern;
    const auto failure = [&](const std::string& inner) {
        return fmt::format("lidar {} at index {} {}", vorrik_utils::format::quoted(lidar.name.value_or("<unnamed>")), index,
                           inner);
    };
    const auto check_hscan = [&](std::optional<std::uint64_t> hscan, std::string_view kind) -> std::optional<std::string> {
        const auto resolved = resolve_lidar_hscan(hscan, lidar.reportrate, lidar.hz, kind);
        if (const auto* text = std::get_if<std::string>(&resolved)) return failure(*text);
        return std::nullopt;
    };
    if (const auto* grid = std::get_if<Pattern::Grid>(&lidar.pattern.value)) {
        if (auto text = check_hscan(grid->hscan, "grid")) return text;
    } else if (const auto* rings = std::get_if<Pattern::Rings>(&lidar.pattern.value)) {
        if (auto text = check_hscan(rings->hscan, "rings")) return text;
    } else if (lidar.reportrate) {
        return failure("explicit pattern does not support reportrate");
    }
    // Without hz there is no scan period to compare, so a pattern with an explicit hscan passes at
    // this point.
    if (!lidar.hz) return std::nullopt;
    const float hz = *lidar.hz;
    if (!std::isfinite(hz) || !(hz > 0.0f)) {
        return failure(fmt::format("must have a finite positive hz, got {}", vorrik_utils::format::display_f32(hz)));
    }
    const float period = 1.0f / hz;
    // At 10 hz the period is 0.1 s: a timestep of 0.1 is accepted, 0.2 is refused.
    if (timestep > period) {
        return failure(fmt::format("has scan period {} s shorter than timestep {} s", vorrik_utils::format::display_f32(period),
                                   vorrik_utils::format::display_f32(timestep)));
    }
    return std::nullopt;
}

}  // namespace rararerud_sensors::builder
