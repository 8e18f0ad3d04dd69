#pragma once

// The joint-space mass matrix of every articulation by the composite-
// rigid-body algorithm: one dense symmetric block per articulation.

#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/transform.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <span>

namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm {

struct GeneralizedInertiaInput {
    /// One per link: parent frame to link frame.
    std::span<const tarquen_math::spatial::transform::PluckerTransform> local_transforms;
    /// The concatenated articulation blocks, sized by the caller.
    std::span<float> mass_matrix;
};

/// Writes every articulation's diagonal DOF blocks and the blocks coupling a
/// joint with its ancestors' joints; entries coupling different branches are
/// left untouched. Composite inertias are pooled scratch from `mems`.
void compute_generalized_inertia_matrix(const model::scene::LowPhyScene& scene,
                                        const model::link::LinkInertias& inertias,
                                        const GeneralizedInertiaInput& input, vorrik_utils::mem::ObjectPools& mems);

}  // namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm
