#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"

#include "vorrik_utils/error.hpp"

#include <span>

namespace rararerud_core::data {

/// DOF positions rejected by the model's joints; the message is the text of
/// `JointSet::valid_dof_pos`.
class InvalidDofPos : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Sets the world's full DOF position vector. Raises `IndexError` when
/// `positions` does not hold exactly the model's number of position
/// coordinates and `InvalidDofPos` for a ball joint whose quaternion is not
/// normalised; the state is unchanged on any failure. "Data not found: {}"
/// without a `LowPhyScene`, "Type not found: {}" without `DofKinematics`.
void set_dof_pos(InstanceState& state, const model::Model& model, std::span<const float> positions);

}  // namespace rararerud_core::data
