#pragma once

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

namespace rararerud_hl::model {

/// The world's own copy of the model component T, made on first use.
template <class T>
T& own_copy(rararerud_core::data::InstanceState& state, const rararerud_core::model::Model& model) {
    if (T* own = state.components.find_mut<T>()) return *own;
    state.components.insert(model.components().get<T>());
    return state.components.get_mut<T>();
}

}  // namespace rararerud_hl::model
