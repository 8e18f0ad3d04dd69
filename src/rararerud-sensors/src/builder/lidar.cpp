#include "rararerud_sensors/builder/lidar.hpp"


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
        return fmt::format("must have a finite positive reportrate, got {}", *reportrate);
    }
    if (!hz) return std::string("reportrate requires hz");
    const float n = std::round(*reportrate / *hz);
    constexpr float kTwoTo64 = 18446744073709551616.0f;
    if (!std::isfinite(n) || n < 1.0f || n > kTwoTo64) return std::string("reportrate / hz must produce a positive representable hscan");
    if (n >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

}  // namespace rararerud_sensors::builder
