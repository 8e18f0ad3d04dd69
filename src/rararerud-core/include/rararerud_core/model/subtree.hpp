#pragma once

#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"

#include <vector>

namespace rararerud_core::model::subtree {

/// Per link the total mass of the link and all its descendants (model component).
struct SubtreeModel {
    std::vector<float> subtree_masses;

    SubtreeModel() = default;

    /// Sums masses from the last link down; the world link's own inertia is
    /// not counted, so its entry is the total mass. Needs one inertia per
    /// link (`IndexError` otherwise).
    SubtreeModel(const scene::LowPhyScene& scene, const link::LinkInertias& inertias);

    friend bool operator==(const SubtreeModel&, const SubtreeModel&) = default;
};

}  // namespace rararerud_core::model::subtree
