#include "rararerud_core/model/options.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace rararerud_core::model::options {

void check_module(const Options& options) {
    if (!(options.timestep > 0.0f) || !std::isfinite(options.timestep)) {
        throw InvalidOptions(fmt::format("timestep must be finite and positive, got {}",
                                         vorrik_utils::format::debug_f32(options.timestep)));
    }
    if (!options.gravity.allFinite()) {
        throw InvalidOptions(fmt::format(
            "gravity must be finite, got {}",
            vorrik_utils::format::list(options.gravity, [](float g) { return vorrik_utils::format::debug_f32(g); })));
    }
}

void set_gravity_override(anyset::AnySet<data::AnyData>& world, const Eigen::Vector3f& gravity) {
    if (!gravity.allFinite()) return;
    if (GravityOverride* present = world.find_mut<GravityOverride>()) {
        present->gravity = gravity;
    } else {
        world.insert(GravityOverride{gravity});
    }
}

}  // namespace rararerud_core::model::options
