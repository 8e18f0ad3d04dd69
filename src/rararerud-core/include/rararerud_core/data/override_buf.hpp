#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/query.hpp"

namespace rararerud_core::data {

/// Gives the world its own copy of the model component T, so that values
/// changed in it apply to this world only. An existing copy is kept as it
/// is; without one the model's T is cloned ("Type not found: {}" if the model
/// lacks it).
template <class T>
void override_buf(InstanceState& state, const model::Model& model) {
    if (state.components.contains<T>()) return;
    state.components.insert(T(query::query<const T>(model.components())));
}

}  // namespace rararerud_core::data
