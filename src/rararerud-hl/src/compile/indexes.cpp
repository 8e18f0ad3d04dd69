/*
 * Two compile plug-ins that place the prepared convex hulls and SDF octree bounds in the model;
 * each declares the link tree as its prerequisite and leaves the work to a sync method of the
 * build context.
 */
#include "rararerud_hl/compile/indexes.hpp"

#include "rararerud_hl/compile/linktree/linktree.hpp"

namespace rararerud_hl::compile {

std::vector<tsd2model::PluginDep> CompileRuntimeConvexHullIndex::deps() const {
    return {tsd2model::dep_on<linktree::CompileLinkTree>()};
}

void CompileRuntimeConvexHullIndex::build(tsd2model::BuildContext& context) const {
    context.sync_runtime_convex_hull_index();
}

std::vector<tsd2model::PluginDep> CompileRuntimeSdfOctreeBounds::deps() const {
    return {tsd2model::dep_on<linktree::CompileLinkTree>()};
}

void CompileRuntimeSdfOctreeBounds::build(tsd2model::BuildContext& context) const {
    context.sync_runtime_sdf_octree_index();
}

}  // namespace rararerud_hl::compile
