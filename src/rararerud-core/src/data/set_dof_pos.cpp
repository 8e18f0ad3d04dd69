/*
 * Validates a list of dof positions against a model and writes it into an instance state. All
 * checks run before the write, so refused input leaves the state unchanged.
 */
#include "rararerud_core/data/set_dof_pos.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rararerud_core::data {

// first_index only shifts the reported index, for callers that pass part of a longer list: a NaN
// at offset 2 with first_index 7 is reported as 9.
void check_finite_dof_pos(std::span<const float> positions, std::size_t first_index) {
    const auto non_finite = std::find_if(positions.begin(), positions.end(), [](float p) { return !std::isfinite(p); });
    if (non_finite != positions.end()) {
        throw InvalidDofPos(fmt::format("dof pos at index {} must be finite, got {}",
                                        first_index + static_cast<std::size_t>(non_finite - positions.begin()),
                                        vorrik_utils::format::debug_f32(*non_finite)));
    }
}

void check_dof_pos(const model::Model& model, std::span<const float> positions) {
    const auto& scene = model.components().get<model::scene::LowPhyScene>();
    // This looks at ball joints only, which is why the finiteness check over the whole list
    // follows.
    if (auto error = scene.joints.valid_dof_pos(positions)) throw InvalidDofPos(std::move(*error));
    check_finite_dof_pos(positions, 0);
}

void set_dof_pos(InstanceState& state, const model::Model& model, std::span<const float> positions) {
    check_dof_pos(model, positions);
    // Writing starts at index 0, so a shorter list leaves the trailing positions as they were.
    query::query<kinematics::DofKinematics>(state.components).set_pos(0, positions);
}

}  // namespace rararerud_core::data
