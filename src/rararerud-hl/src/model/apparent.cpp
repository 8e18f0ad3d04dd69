/*
 * Stores each geometry's range of low-level colliders and builds the reverse table, from a
 * collider to its geometry.
 */
#include "rararerud_hl/model/apparent.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_hl::model::apparent {

void ApparentModel::set_geom_low_maps(std::vector<GeomLowMap> maps, std::uint64_t low_collider_count) {
    geom_low_maps = std::move(maps);
    // Resets owners from an earlier call; colliders outside every range keep kNoGeometry.
    low_collider_owner.assign(low_collider_count, kNoGeometry);
    for (std::size_t k = 0; k < geom_low_maps.size(); ++k) {
        const GeomLowMap& map = geom_low_maps[k];
        for (std::uint64_t i = map.first_collider; i < map.first_collider + map.collider_count; ++i) {
            vorrik_utils::check::at(low_collider_owner, i) = k;
        }
    }
}

}  // namespace rararerud_hl::model::apparent
