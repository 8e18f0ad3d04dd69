#pragma once

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/query.hpp"

namespace rararerud_core::pipeline {

/// The world's own T when it holds one (a per-world override), otherwise the
/// model's ("Type not found: {}" when neither has one).
template <class T>
const T& world_or_model(const data::InstanceState& state, const model::Model& model) {
    if (const T* own = state.components.find<T>()) return *own;
    return query::query<const T>(model.components());
}

}  // namespace rararerud_core::pipeline
