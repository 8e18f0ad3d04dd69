#include "rararerud_core/model/options.hpp"

namespace rararerud_core::model::options {

void set_gravity_override(anyset::AnySet<data::AnyData>& world, const Eigen::Vector3f& gravity) {
    if (!gravity.allFinite()) return;
    if (GravityOverride* present = world.find_mut<GravityOverride>()) {
        present->gravity = gravity;
    } else {
        world.insert(GravityOverride{gravity});
    }
}

}  // namespace rararerud_core::model::options
