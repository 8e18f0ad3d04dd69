#pragma once

#include <rararerud_core/model/model.hpp>
#include <tarquen_math/spatial/transform.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <span>
#include <vector>

namespace rararerud_hl::algorhtim {

/// Every apparent link's transform at the DOF positions `dof_pos`, in a
/// list from `pools`; a mocap link's transform is not among the low-level
/// ones and is a broken invariant here.
vorrik_utils::mem::Guard<std::vector<tarquen_math::spatial::transform::PluckerTransform>> compute_link_transforms(
    const rararerud_core::model::Model& model, std::span<const float> dof_pos, vorrik_utils::mem::ObjectPools& pools);

}  // namespace rararerud_hl::algorhtim
