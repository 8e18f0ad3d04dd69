#pragma once

#include "rararerud_core/graph/step_context.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <string_view>

// `union` is a keyword, hence the trailing underscore of the namespace; the
// stage still reports its name with `union`.
namespace rararerud_core::pipeline::union_ {

/// Decides which articulations are solved together this step: asks the
/// active constraint and implicit-damping plug-ins what they couple, then
/// rebuilds the step's `ConstraintIslandHierarchy`. Reads the model's
/// `LowPhyScene` and plug-in sets; writes scratch `ConstraintData::dsu`,
/// `ConstraintIslandHierarchy` (docs/step.md).
struct UnionStage {
    static constexpr std::string_view kTypeName = "rararerud_core::pipeline::union::UnionStage";

    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_core::pipeline::union_
