#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"

namespace rararerud_core::data {

/// Builds the state of a new world from a model.
struct LowDataBuilder {
    /// The core components sized from the model's `LowPhyScene` ("Data not
    /// found: {}" without one), in the zero configuration, then every module's
    /// per-world data in the model set's order (a later module's component
    /// replaces an earlier one of the same type).
    static InstanceState build(const model::Model& model);
};

}  // namespace rararerud_core::data
