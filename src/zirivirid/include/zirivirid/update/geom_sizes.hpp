#pragma once

// Per-world geometry sizes, for the render client's synchronisation.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/model/geom_sizes.hpp>

#include <optional>
#include <span>
#include <vector>

namespace zirivirid::update {

/// A copy of each world's `GeomSizes`, or nothing for a world without one.
std::vector<std::optional<rararerud_hl::model::collider::GeomSizes>> gather_geom_sizes(
    std::span<const rararerud_core::data::InstanceState* const> worlds);

}  // namespace zirivirid::update
