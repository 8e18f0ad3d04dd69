/*
 * Holds one shape set per plugin id and copies deeply by cloning each set.
 */
#include "phys_collision/shapes/container.hpp"

namespace phys_collision::shapes {

ShapeContainer::ShapeContainer(const ShapeContainer& other) {
    for (const auto& [kind, set] : other.sets_) sets_.emplace(kind, set->clone_box());
}

ShapeContainer& ShapeContainer::operator=(const ShapeContainer& other) {
    // The copy is finished before anything is assigned, so a clone that throws leaves this
    // container unchanged.
    if (this != &other) *this = ShapeContainer(other);
    return *this;
}

const ShapeSetTrait& ShapeContainer::set(std::uint64_t plugin_id) const {
    const auto found = sets_.find(plugin_id);
    if (found == sets_.end()) vorrik_utils::panic("plugin not found");
    return *found->second;
}

}  // namespace phys_collision::shapes
