#pragma once

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/data/any_data.hpp"

namespace rararerud_core::data {

/// The state of one simulated world: its kinematics, accumulated forces,
/// step results and per-world overrides of model components, one component
/// per type. Copying a state copies every component.
struct InstanceState {
    anyset::AnySet<AnyData> components;
};

}  // namespace rararerud_core::data
