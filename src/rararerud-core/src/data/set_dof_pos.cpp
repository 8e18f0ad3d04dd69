#include "rararerud_core/data/set_dof_pos.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/query.hpp"

#include <fmt/format.h>

namespace rararerud_core::data {

void set_dof_pos(InstanceState& state, const model::Model& model, std::span<const float> positions) {
    const auto& scene = model.components().get<model::scene::LowPhyScene>();
    // A partial vector would leave the world mixing old and new coordinates.
    if (positions.size() != scene.num_dof_pos) {
        throw IndexError(fmt::format("dof pos of length {} given, the model has {} position coordinates",
                                     positions.size(), scene.num_dof_pos));
    }
    if (auto error = scene.joints.valid_dof_pos(positions)) throw InvalidDofPos(std::move(*error));
    auto& kinematics = query::query<kinematics::DofKinematics>(state.components);
    if (kinematics.pos.size() != positions.size()) {
        throw IndexError(fmt::format("dof pos of length {} given, the world holds {} position coordinates",
                                     positions.size(), kinematics.pos.size()));
    }
    kinematics.set_pos(0, positions);
}

}  // namespace rararerud_core::data
