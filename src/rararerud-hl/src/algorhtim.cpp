/*
 * Computes the world-side transform of each apparent link from joint positions by running the core
 * forward kinematics on the low-level scene and expanding its result. The returned vector is taken
 * from the caller's pools.
 */
#include "rararerud_hl/algorhtim.hpp"

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/pipeline/fk.hpp"

#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/model/scene.hpp>

namespace rararerud_hl::algorhtim {

vorrik_utils::mem::Guard<std::vector<tarquen_math::spatial::transform::PluckerTransform>> compute_link_transforms(
    const rararerud_core::model::Model& model, std::span<const float> dof_pos, vorrik_utils::mem::ObjectPools& pools) {
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    auto low = rararerud_core::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, dof_pos, pools);
    auto out = pools.take<std::vector<tarquen_math::spatial::transform::PluckerTransform>>();
    // The expansion writes through a span, which cannot grow, so the vector must have its full
    // length first.
    out->resize(model.components().get<model::apparent::ApparentModel>().links.size());
    pipeline::fk::compute_link_transforms_from_low(model, *low, *out);
    return out;
}

}  // namespace rararerud_hl::algorhtim
