#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <span>

namespace rararerud_core::data {

/// DOF positions rejected by the model's joints: a quaternion that is not
/// normalised (the text of `JointSet::valid_dof_pos`) or a non-finite value.
class InvalidDofPos : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// `InvalidDofPos` "dof pos at index {i} must be finite, got {v}" for the
/// first value that is not finite, `i` counted from `first_index`: the
/// index of `positions[0]` among the world's DOF positions.
void check_finite_dof_pos(std::span<const float> positions, std::size_t first_index);

/// The checks of `set_dof_pos` alone, for callers that check many worlds'
/// rows before writing any: `IndexError` or `InvalidDofPos` as there.
void check_dof_pos(const model::Model& model, std::span<const float> positions);

/// Copies `positions` to the start of the world's DOF positions: the full
/// vector, or the leading coordinates only. Raises `IndexError` for a slice
/// longer than the positions or one that leaves out any of a ball joint's
/// four coordinates, and `InvalidDofPos` for a ball joint whose quaternion is
/// not normalised or a value that is not finite; the state is unchanged on
/// any failure. "Data not found: {}"
/// without a `LowPhyScene`, "Type not found: {}" without `DofKinematics`.
void set_dof_pos(InstanceState& state, const model::Model& model, std::span<const float> positions);

}  // namespace rararerud_core::data
