/*
 * Checks the step options and sets the gravity override. check_module raises InvalidOptions for a
 * timestep that is not finite and positive, then for non-finite gravity, and last for a pair whose
 * fall speed in one step is too large for float arithmetic.
 */
#include "rararerud_core/model/options.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace rararerud_core::model::options {

std::optional<std::string> unsteppable_gravity(const Eigen::Vector3f& gravity, float timestep) {
    const double g = gravity.cast<double>().norm();
    const double h = timestep;
    const double speed = g * h;
    // The dynamics square velocities (centrifugal and Coriolis terms).
    const double squarable = std::sqrt(double{std::numeric_limits<float>::max()});
    // The speed limit is about 1.84e19 m/s: gravity 1e20 with a step of 0.01 s gives 1e18 and
    // passes, while 1e22 gives 1e20 and is refused. The second test bounds speed times step, a
    // distance.
    if (speed < squarable && speed * h <= std::numeric_limits<float>::max()) return std::nullopt;
    return fmt::format("a body falling for one time step of {} s under a gravity of {:.3g} reaches {:.3g} m/s, past the "
                       "{:.3g} m/s a step can square: every step would fail",
                       vorrik_utils::format::debug_f32(timestep), g, speed, squarable);
}

void check_module(const Options& options) {
    // The negated comparison also refuses NaN, for which any ordering test is false.
    if (!(options.timestep > 0.0f) || !std::isfinite(options.timestep)) {
        throw InvalidOptions(fmt::format("timestep must be finite and positive, got {}",
                                         vorrik_utils::format::debug_f32(options.timestep)));
    }
    if (!options.gravity.allFinite()) {
        throw InvalidOptions(fmt::format(
            "gravity must be finite, got {}",
            vorrik_utils::format::list(options.gravity, [](float g) { return vorrik_utils::format::debug_f32(g); })));
    }
    if (const std::optional<std::string> why = unsteppable_gravity(options.gravity, options.timestep)) throw InvalidOptions(*why);
}

void set_gravity_override(anyset::AnySet<data::AnyData>& world, const Eigen::Vector3f& gravity) {
    // Non-finite gravity is ignored without an error, and an override already present stays.
    if (!gravity.allFinite()) return;
    if (GravityOverride* present = world.find_mut<GravityOverride>()) {
        present->gravity = gravity;
    } else {
        world.insert(GravityOverride{gravity});
    }
}

}  // namespace rararerud_core::model::options
