#pragma once

#include "rararerud_core/algorithm/hierarchical_union_find.hpp"

namespace rararerud_core::pipeline::constraints {

/// The constraint pipeline's step scratch (a step-scratch entry).
struct ConstraintData {
    /// Island and mass-group union-finds, reset by the island stage every step.
    algorithm::hierarchical_union_find::DualHierarchicalDSU dsu;
};

}  // namespace rararerud_core::pipeline::constraints
