#include "rararerud_broadphase/interface/node.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_broadphase::interface::node {

std::span<const std::uint64_t> LinkQuerier::get_colliders(std::uint64_t node) const {
    if (node < links()) return scene_.links[node].colliders;
    return vorrik_utils::check::at(scene_.mocaps, node - links()).colliders;
}

}  // namespace rararerud_broadphase::interface::node
