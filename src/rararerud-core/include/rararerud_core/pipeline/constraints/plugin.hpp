#pragma once

// Builders of constraint rows. The island stage asks each active plug-in
// which articulations it couples; the row-building and post-solve hooks
// belong to the constraint-building and solving stages.

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"

#include <memory>
#include <string_view>

namespace rararerud_core::pipeline::constraints {
struct ConstraintBuildContext;
struct ConstraintSolvedContext;
}  // namespace rararerud_core::pipeline::constraints

namespace rararerud_core::pipeline::constraints::plugin {

/// A constraint plug-in. Plug-ins keep no mutable state: the model holding
/// them is shared by every thread stepping its worlds.
class ConstraintPlugin : public anyset::AsAny {
public:
    virtual std::unique_ptr<ConstraintPlugin> clone_box() const = 0;
    virtual std::string_view name() const { return "unnamed"; }
    /// Asked with the model before each use, every step.
    virtual bool is_active(const model::Model& model) const = 0;
    /// Unites the articulations the plug-in's constraints couple.
    virtual void build_constraint_island(island::UnionContext& ctx) const = 0;
    /// Appends the plug-in's rows to the step's row buffers.
    virtual void build_constraints(ConstraintBuildContext&) const {}
    /// Receives the solved impulses of the rows the plug-in appended.
    virtual void post_constraint_solved(ConstraintSolvedContext&) const {}
};

}  // namespace rararerud_core::pipeline::constraints::plugin
