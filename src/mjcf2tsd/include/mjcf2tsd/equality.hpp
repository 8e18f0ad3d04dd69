#pragma once

// The `<equality>` sections into the world's equality constraints.

#include <mjcf/model/sections/equality.hpp>
#include <tarquen_scene_descriptor/constraint.hpp>

#include <vector>

namespace mjcf2tsd {

/// Connects, then joint couplings, then welds, each in document order over
/// all sections. Throws `common_compiler::LoadError` (`Compile`).
tarquen_scene_descriptor::constraint::EqualityConstraintSet compile_equality(
    const std::vector<mjcf::EqualitySet>& sections);

}  // namespace mjcf2tsd
