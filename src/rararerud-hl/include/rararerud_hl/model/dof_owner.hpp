#pragma once

// What a velocity DOF of a compiled model belongs to, in the scene's terms,
// for the errors that name a row of a DOF-space matrix.

#include <rararerud_core/model/model.hpp>

#include <cstdint>
#include <string>

namespace rararerud_hl::model {

/// "joint `knee` of link `shin`", "the free joint of link `base`", or "no
/// joint" for an index past the model's DOFs; unnamed items print as
/// "<unnamed>".
std::string dof_owner(const rararerud_core::model::Model& model, std::uint64_t dof);

}  // namespace rararerud_hl::model
