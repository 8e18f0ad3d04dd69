/*
 * Passes a context on to a plug-in's hook if its type has one that can be called on a const
 * object; otherwise the call compiles to nothing, so a plug-in need not define hooks it has no use
 * for.
 */
#pragma once

// Calls of the row-building and post-solve hooks of a constraint plug-in.

#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"

namespace rararerud_core::pipeline::constraints::hooks {

template <class P = plugin::ConstraintPlugin>
void build_constraints(const P& plugin, ConstraintBuildContext& ctx) {
    if constexpr (requires { plugin.build_constraints(ctx); }) plugin.build_constraints(ctx);
}

template <class P = plugin::ConstraintPlugin>
void post_constraint_solved(const P& plugin, ConstraintSolvedContext& ctx) {
    if constexpr (requires { plugin.post_constraint_solved(ctx); }) plugin.post_constraint_solved(ctx);
}

}  // namespace rararerud_core::pipeline::constraints::hooks
