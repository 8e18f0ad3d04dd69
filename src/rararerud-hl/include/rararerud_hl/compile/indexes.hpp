#pragma once

// The compile plug-ins that keep what the model needs of the cooked convex
// hulls and signed-distance octrees.

#include "rararerud_hl/tsd2model.hpp"
#include "rararerud_hl/type_names.hpp"

#include <vector>

namespace rararerud_hl::compile {

/// Adds (or refreshes) `RuntimeConvexHullIndex` from the prepared hulls.
class CompileRuntimeConvexHullIndex final : public tsd2model::Plugin<CompileRuntimeConvexHullIndex> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileRuntimeConvexHullIndex;

    std::vector<tsd2model::PluginDep> deps() const override;
    void build(tsd2model::BuildContext& context) const override;
};

/// Adds (or refreshes) `RuntimeSdfOctreeBounds` from the prepared octrees.
class CompileRuntimeSdfOctreeBounds final : public tsd2model::Plugin<CompileRuntimeSdfOctreeBounds> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileRuntimeSdfOctreeBounds;

    std::vector<tsd2model::PluginDep> deps() const override;
    void build(tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_hl::compile
