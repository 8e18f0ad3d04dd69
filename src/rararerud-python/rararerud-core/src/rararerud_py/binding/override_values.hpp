#pragma once

// The one value check of the per-world override setters: every row is
// checked before any world is held, and a refused one is a typed error.

#include "rararerud_py/binding/per_world_rows.hpp"

#include <string_view>

namespace rararerud_py::binding {

/// What an override value must be.
enum class ValueRule : unsigned char {
    Finite,
    /// Finite and not below zero; both zeros pass.
    FiniteNotNegative,
    /// Finite and above zero.
    FinitePositive,
};

bool accepted(float value, ValueRule rule);

/// `ActuatorOverrideInvalidValueError` "Invalid {name} override {value} for
/// {element} in {world}: it must be {rule}" for the first row holding a
/// refused value, `world` as `row_world` names it for `data`.
void check_override_rows(const PerWorldRows& rows, const data::SceneData& data, const char* name,
                         std::string_view element, ValueRule rule);

}  // namespace rararerud_py::binding
