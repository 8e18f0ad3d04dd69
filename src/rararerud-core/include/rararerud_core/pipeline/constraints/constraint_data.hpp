#pragma once

#include "rararerud_core/algorithm/hierarchical_union_find.hpp"
#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/algorithm/impulse_method/row_order.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::pipeline::constraints {

/// The constraint pipeline's step scratch (a step-scratch entry): the island
/// union-finds, every row of the step in build order, the islanded system
/// assembled from them, and the maps between a row's build-order index
/// ("global") and its position in island order ("local"), both empty while a
/// kind's rows keep build order. Rebuilt completely every step.
struct ConstraintData {
    /// Island and mass-group union-finds, reset by the island stage every step.
    algorithm::hierarchical_union_find::DualHierarchicalDSU dsu;
    buffer::SystemConstraintBuffer buffers;
    algorithm::impulse_method::IslandedDynamicSystem system;
    std::vector<std::uint32_t> unilateral_local_to_global;
    std::vector<std::uint32_t> equality_local_to_global;
    std::vector<std::uint32_t> unilateral_global_to_local;
    std::vector<std::uint32_t> equality_global_to_local;

    algorithm::impulse_method::RowOrder unilateral_order() const {
        return {unilateral_global_to_local, buffers.unilateral.num_rows()};
    }
    algorithm::impulse_method::RowOrder equality_order() const {
        return {equality_global_to_local, buffers.equality.num_rows()};
    }
};

}  // namespace rararerud_core::pipeline::constraints
