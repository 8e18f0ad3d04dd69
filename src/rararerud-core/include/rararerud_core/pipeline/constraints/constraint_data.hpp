#pragma once

#include "rararerud_core/algorithm/hierarchical_union_find.hpp"
#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::pipeline::constraints {

/// The constraint pipeline's step scratch (a step-scratch entry): the island
/// union-finds, every row of the step in build order, the islanded system
/// assembled from them, and the maps between a row's build-order index
/// ("global") and its position in island order ("local"). Rebuilt completely
/// every step.
struct ConstraintData {
    /// Island and mass-group union-finds, reset by the island stage every step.
    algorithm::hierarchical_union_find::DualHierarchicalDSU dsu;
    buffer::SystemConstraintBuffer buffers;
    algorithm::impulse_method::IslandedDynamicSystem system;
    std::vector<std::uint64_t> unilateral_local_to_global;
    std::vector<std::uint64_t> equality_local_to_global;
    std::vector<std::uint64_t> unilateral_global_to_local;
    std::vector<std::uint64_t> equality_global_to_local;
};

}  // namespace rararerud_core::pipeline::constraints
