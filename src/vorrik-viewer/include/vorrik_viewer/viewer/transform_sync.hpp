#pragma once

#include <rararerud/rararerud.hpp>
#include <rararerud_core/data/instance_state.hpp>

#include <string>
#include <variant>
#include <vector>

namespace vorrik_viewer::viewer::transform_sync {

inline constexpr std::string_view kLogTarget = "vorrik_viewer::viewer::transform_sync";

struct Applied {};
/// Success, or the error message.
using ApplyResult = std::variant<Applied, std::string>;

/// Replaces the state of instance i with `states[i]` where the simulation
/// has that instance (states beyond its count are dropped with a warning
/// each), then runs forward kinematics for every instance. Without a model
/// nothing changes: "No physics model loaded in RarareRud".
ApplyResult apply_world_data(std::vector<rararerud_core::data::InstanceState> states,
                             rararerud::rararerud::RarareRud& sim);

}  // namespace vorrik_viewer::viewer::transform_sync
