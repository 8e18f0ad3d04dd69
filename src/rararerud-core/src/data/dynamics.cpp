/*
 * Adds external forces up per link, so repeated calls for one link accumulate. The flag is raised
 * even by a zero force, but not when the index is refused.
 */
#include "rararerud_core/data/dynamics.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

namespace rararerud_core::data::dynamics {

void DynamicsData::add_external_force(std::uint64_t link,
                                      const tarquen_math::spatial::spatial_vec::ForceVector& force) {
    if (link >= external_forces.size()) {
        throw IndexError(fmt::format("link index {} out of range ({})", link, external_forces.size()));
    }
    external_forces[link] += force;
    has_external_force = true;
}

}  // namespace rararerud_core::data::dynamics
