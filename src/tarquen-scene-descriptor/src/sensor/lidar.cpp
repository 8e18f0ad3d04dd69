/*
 * Validates a lidar sensor and counts its beams. The column count of a grid or ring sweep comes
 * either from hscan or from reportrate divided by hz, and multiplies the rows or elevations.
 * validate runs in a fixed order: rates, then the pattern's own counts, then their product.
 * beam_count does none of these checks, so it relies on a sensor whose rates and counts have
 * already passed.
 */
#include "tarquen_scene_descriptor/sensor/lidar.hpp"

#include <fmt/format.h>

#include <cmath>
#include <type_traits>
#include <variant>

namespace tarquen_scene_descriptor::sensor {
namespace {

// Both ends are allowed, so zero is refused and exactly kMaxLidarBeams passes.
std::optional<std::string> check_count(std::string_view what, std::uint64_t count) {
    if (count < 1 || count > kMaxLidarBeams) {
        return fmt::format("{} must be between 1 and {}, got {}", what, kMaxLidarBeams, count);
    }
    return std::nullopt;
}

std::optional<std::string> check_rate(std::string_view what, const std::optional<float>& rate) {
    // An absent rate passes here; whether it is needed depends on the pattern. The negated test
    // catches NaN, infinity, zero and negative rates.
    if (rate && !(std::isfinite(*rate) && *rate > 0.0f)) return fmt::format("{} must be finite and positive, got {}", what, *rate);
    return std::nullopt;
}

/// `reportrate` / `hz` rounded to the nearest integer.
double rate_columns(const LidarSensor& sensor) { return std::round(static_cast<double>(*sensor.reportrate) / *sensor.hz); }

/// The columns of a grid or ring sweep: `hscan`, else from the rates.
std::uint64_t columns(const std::optional<std::uint64_t>& hscan, const LidarSensor& sensor) {
    // Without hscan, both rates must be set, since rate_columns dereferences them. The quotient
    // must also fit the integer type, which check_columns ensures through its upper limit.
    return hscan ? *hscan : static_cast<std::uint64_t>(rate_columns(sensor));
}

// Exactly one source of columns is accepted: giving both could contradict, giving neither leaves
// the count undefined. hz beside hscan is fine.
std::optional<std::string> check_columns(const std::optional<std::uint64_t>& hscan, const LidarSensor& sensor) {
    if (hscan && sensor.reportrate) return std::string("hscan and reportrate cannot both be given");
    if (!hscan && !sensor.reportrate) return std::string("the pattern needs hscan or the sensor a reportrate");
    if (sensor.reportrate && !sensor.hz) return std::string("reportrate needs hz");
    if (hscan) return check_count("hscan", *hscan);
    // A reportrate of 1000 at 30 hz is 33.33, which rounds to 33 columns. At 0.4 the result would
    // be 0 and is refused below.
    const double quotient = rate_columns(sensor);
    // Compared as a double, before any cast, because converting a value too large for the integer
    // type is undefined.
    if (!(quotient >= 1.0 && quotient <= static_cast<double>(kMaxLidarBeams))) {
        return fmt::format("reportrate / hz must round to between 1 and {} columns, got {}", kMaxLidarBeams, quotient);
    }
    return std::nullopt;
}

/// The checks of each pattern's own counts, before their product.
std::optional<std::string> check_pattern(const LidarSensor& sensor) {
    return std::visit(
        [&](const auto& shape) -> std::optional<std::string> {
            using Shape = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<Shape, LidarPattern::Explicit>) {
                // An explicit pattern lists its beams, so there are no columns to derive from a
                // rate. The length of that list is checked later, as the total.
                if (sensor.reportrate) return std::string("reportrate does not apply to an Explicit pattern");
                return std::nullopt;
            } else {
                if (auto failure = check_columns(shape.hscan, sensor)) return failure;
                if constexpr (std::is_same_v<Shape, LidarPattern::Grid>) {
                    return check_count("vscan", shape.vscan);
                } else {
                    // A ring sweep has one row per elevation, so the list's size takes the place
                    // of vscan.
                    return check_count("the number of elevations", shape.elevations.size());
                }
            }
        },
        sensor.pattern.value);
}

}  // namespace

std::optional<std::string> LidarSensor::validate() const {
    // hz must be known to be positive before check_pattern divides by it.
    if (auto failure = check_rate("hz", hz)) return failure;
    if (auto failure = check_rate("reportrate", reportrate)) return failure;
    if (auto failure = check_pattern(*this)) return failure;
    // Each factor is at most kMaxLidarBeams, so the product cannot wrap.
    return check_count("the number of beams", beam_count());
}

// With 16 rows and 33 columns the result is 528. An explicit pattern counts its list and ignores
// the rates.
std::uint64_t LidarSensor::beam_count() const {
    return std::visit(
        [&](const auto& shape) -> std::uint64_t {
            using Shape = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<Shape, LidarPattern::Explicit>) {
                return shape.beams.size();
            } else if constexpr (std::is_same_v<Shape, LidarPattern::Grid>) {
                return shape.vscan * columns(shape.hscan, *this);
            } else {
                return shape.elevations.size() * columns(shape.hscan, *this);
            }
        },
        pattern.value);
}

}  // namespace tarquen_scene_descriptor::sensor
