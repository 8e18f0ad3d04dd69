/*
 * Copies the `GeomSizes` component out of each given instance state, keeping the order of the
 * input.
 */
#include <zirivirid/update/geom_sizes.hpp>

namespace zirivirid::update {

std::vector<std::optional<rararerud_hl::model::collider::GeomSizes>> gather_geom_sizes(
    std::span<const rararerud_core::data::InstanceState* const> worlds) {
    std::vector<std::optional<rararerud_hl::model::collider::GeomSizes>> out;
    out.reserve(worlds.size());
    for (const rararerud_core::data::InstanceState* world : worlds) {
        const auto* sizes = world->components.find<rararerud_hl::model::collider::GeomSizes>();
        // An instance without the component still gets an entry, so index i matches `worlds[i]`.
        out.push_back(sizes ? std::optional(*sizes) : std::nullopt);
    }
    return out;
}

}  // namespace zirivirid::update
