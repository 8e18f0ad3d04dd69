#include "tarquen_scene_descriptor/sensor/lidar.hpp"

#include <fmt/format.h>

#include <cmath>
#include <type_traits>
#include <variant>

namespace tarquen_scene_descriptor::sensor {
namespace {

std::optional<std::string> check_count(std::string_view what, std::uint64_t count) {
    if (count < 1 || count > kMaxLidarBeams) {
        return fmt::format("{} must be between 1 and {}, got {}", what, kMaxLidarBeams, count);
    }
    return std::nullopt;
}

std::optional<std::string> check_rate(std::string_view what, const std::optional<float>& rate) {
    if (rate && !(std::isfinite(*rate) && *rate > 0.0f)) return fmt::format("{} must be finite and positive, got {}", what, *rate);
    return std::nullopt;
}

/// The columns of a grid or ring sweep: `hscan`, or `reportrate` / `hz`
/// rounded to the nearest integer.
std::uint64_t columns(const std::optional<std::uint64_t>& hscan, const LidarSensor& sensor) {
    if (hscan) return *hscan;
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(*sensor.reportrate) / *sensor.hz));
}

/// The column count of a grid or ring sweep, checked.
std::optional<std::string> check_columns(const std::optional<std::uint64_t>& hscan, const LidarSensor& sensor) {
    if (hscan && sensor.reportrate) return std::string("hscan and reportrate cannot both be given");
    if (!hscan && !sensor.reportrate) return std::string("the pattern needs hscan or the sensor a reportrate");
    if (sensor.reportrate && !sensor.hz) return std::string("reportrate needs hz");
    if (hscan) return check_count("hscan", *hscan);
    const double quotient = std::round(static_cast<double>(*sensor.reportrate) / *sensor.hz);
    if (!(quotient >= 1.0 && quotient <= static_cast<double>(kMaxLidarBeams))) {
        return fmt::format("reportrate / hz must round to between 1 and {} columns, got {}", kMaxLidarBeams, quotient);
    }
    return std::nullopt;
}

std::optional<std::string> check_total(std::uint64_t beams) { return check_count("the number of beams", beams); }

}  // namespace

std::optional<std::string> LidarSensor::validate() const {
    if (auto failure = check_rate("hz", hz)) return failure;
    if (auto failure = check_rate("reportrate", reportrate)) return failure;
    return std::visit(
        [&](const auto& shape) -> std::optional<std::string> {
            using Shape = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<Shape, LidarPattern::Explicit>) {
                if (reportrate) return std::string("reportrate does not apply to an Explicit pattern");
                return check_total(shape.beams.size());
            } else {
                if (auto failure = check_columns(shape.hscan, *this)) return failure;
                std::uint64_t rows = 0;
                if constexpr (std::is_same_v<Shape, LidarPattern::Grid>) {
                    if (auto failure = check_count("vscan", shape.vscan)) return failure;
                    rows = shape.vscan;
                } else {
                    if (auto failure = check_count("the number of elevations", shape.elevations.size())) return failure;
                    rows = shape.elevations.size();
                }
                return check_total(rows * columns(shape.hscan, *this));
            }
        },
        pattern.value);
}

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
