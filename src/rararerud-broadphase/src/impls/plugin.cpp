/*
 * Runs the broad phase as a pipeline step and, in a separate stage, reports what it found. The
 * step keeps a pair list and a workspace in the pipeline entries, brings the size-dependent bounds
 * up to date, then hands the placed scene to the model's algorithm, which either lists pairs or
 * only refreshes. The bounds come from the model, or from the workspace's overrides when the state
 * carries geometry sizes. The report stage copies from the pipeline entries into the state, so it
 * has to run after the step has filled them.
 */
#include "rararerud_broadphase/impls/plugin.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/check.hpp"

namespace rararerud_broadphase::impls::plugin {

namespace {

namespace rc = rararerud_core;
using data::BroadPhasePairs;
using data::BroadPhaseWorkspace;

// The test is on the tag's number: kinds 0 to 4 get their bound recomputed from a size triple in
// `update_geom_size_caches`, and higher tags keep the model's bound.
bool is_sized_primitive(const rc::model::collider::Shape& shape) { return shape.tag() <= 4; }

/// Replaces the world's T with a copy of `source` (its storage kept), adding one when absent.
template <class T>
void keep_copy(rc::anyset::AnySet<rc::data::AnyData>& state, const T& source) {
    if (T* kept = state.find_mut<T>()) {
        *kept = source;
    } else {
        state.insert(source);
    }
}

/// Refreshes the workspace, and with `wanted` lists the step's pairs.
void find_pairs(rc::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems, BroadPhaseWorkspace& workspace,
                bool wanted, std::vector<rc::utils::OrderedPair>& pairs) {
    auto output = mems.take<std::vector<rc::utils::OrderedPair>>();
    const auto& [scene, broad, algorithm] =
        rc::query::query<const rc::model::scene::LowPhyScene, const model::BroadPhaseModel,
                         const model::BroadPhaseAlgorithm>(ctx.model.components());
    const auto& transforms = rc::query::query<const rc::data::kinematics::GlobalTransforms>(ctx.state.components);
    const auto* sizes = ctx.state.components.find<rararerud_hl::model::collider::GeomSizes>();

    // Stays empty when the state has no sizes. Empty is compared like any other key, so gaining or
    // losing the sizes component also drops the kept world bounds.
    std::optional<data::SizesKey> sizes_key;
    if (sizes != nullptr) {
        // Unforced, so this returns at once while the sizes keep their identity and generation.
        update_geom_size_caches(workspace, {ctx.model, broad, *sizes, false});
        sizes_key = workspace.overridden.generation;
    }
    // Kept world-link entries belong to the sizes they were computed from.
    if (workspace.world_bounds_sizes != sizes_key) {
        workspace.world_bounds.clear();
        workspace.world_bounds_sizes = sizes_key;
    }
    // Read only when `sizes` is set. Without sizes the overrides may still hold boxes from an
    // earlier step, so each choice below falls back to the model's own arrays.
    const auto& in_force = workspace.overridden;
    const broad_phase::BroadPhaseSceneQuerier querier{
        interface::node::LinkQuerier(transforms.transforms, broad.node_table,
                                     sizes ? in_force.node_local_aabbs : broad.node_local_aabbs),
        interface::collider::ColliderQuerier{
            scene, sizes ? in_force.collider_local_bounds : broad.collider_local_bounds, broad.collider_masks,
            broad.collider_local_frames}};
    broad_phase::SolveContext solve{scene.primitive_axis,
                                    querier,
                                    broad.infinite_colliders,
                                    mems,
                                    workspace.acceleration,
                                    workspace.world_bounds,
                                    sizes ? in_force.root_collider_grid : broad.root_collider_grid,
                                    *output};
    // The workspace is still brought up to date, but no pair is copied: `pairs` stays as empty as
    // the caller left it.
    if (!wanted) {
        algorithm.algorithm->refresh(solve);
        return;
    }
    algorithm.algorithm->execute(solve);
    pairs.insert(pairs.end(), output->begin(), output->end());
}

}  // namespace

void BroadPhase::run_with_mems(rc::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    auto& entries = ctx.pipeline.entries;
    if (!entries.contains<BroadPhasePairs>()) entries.insert(BroadPhasePairs{});
    // Prepared only when the entries have no workspace yet; later steps with the same entries
    // reuse it, along with its cached bounds and acceleration data.
    if (!entries.contains<BroadPhaseWorkspace>()) {
        BroadPhaseWorkspace workspace;
        workspace.prepare_for_model(ctx.model);
        entries.insert(std::move(workspace));
    }
    const auto& [broad, options] =
        rc::query::query<const model::BroadPhaseModel, const rc::model::options::Options>(ctx.model.components());
    auto& pairs = entries.get_mut<BroadPhasePairs>().pairs;
    // Cleared even when no pairs are wanted, so that a reader never sees those of the previous
    // step.
    pairs.clear();
    // Without contacts only a report reads the pairs.
    const bool wanted = broad.report_flags.pairs || !(options.disable_constraints || options.disable_contacts);
    find_pairs(ctx, mems, entries.get_mut<BroadPhaseWorkspace>(), wanted, pairs);
}

void BroadPhaseReportStage::run(rc::graph::StepContext ctx) const {
    const auto& broad = rc::query::query<const model::BroadPhaseModel>(ctx.model.components());
    auto& state = ctx.state.components;
    if (broad.report_flags.workspace) {
        keep_copy(state, rc::query::query<const BroadPhaseWorkspace>(ctx.pipeline.entries));
    } else {
        // With the flag off a copy left by an earlier step is removed, so the state does not show
        // outdated data.
        state.remove<BroadPhaseWorkspace>();
    }
    if (broad.report_flags.pairs) {
        keep_copy(state, rc::query::query<const BroadPhasePairs>(ctx.pipeline.entries));
    } else {
        state.remove<BroadPhasePairs>();
    }
}

// Rebuilds the collider bounds, node boxes and root grid that depend on geometry sizes. Returns
// false, with the cache untouched, when the key matches and `force` is off; otherwise true.
bool update_geom_size_caches(BroadPhaseWorkspace& workspace, const GeomSizeUpdateContext& ctx) {
    auto& cache = workspace.overridden;
    const data::SizesKey key{ctx.sizes.identity(), ctx.sizes.generation()};
    if (!ctx.force && cache.generation == key) return false;
    cache.generation = key;
    const auto& scene = ctx.model.components().get<rc::model::scene::LowPhyScene>();
    const model::BroadPhaseModel& broad = ctx.broad_phase;
    // Starting from the model's bounds leaves infinite shapes and colliders without a size entry
    // with their compiled values.
    cache.collider_local_bounds = broad.collider_local_bounds;
    // One slot per node, links before mocaps. A node whose colliders are all infinite, or which
    // has none, stays without a box.
    cache.node_local_aabbs.assign(scene.links.size() + scene.mocaps.size(), std::nullopt);
    for (std::uint64_t i = 0; i < scene.colliders.size(); ++i) {
        auto& bound = vorrik_utils::check::at(cache.collider_local_bounds, i);
        if (std::holds_alternative<broad_phase::InfiniteLocalBound>(bound)) continue;
        const auto& collider = scene.colliders[i];
        const std::uint64_t geometry = vorrik_utils::check::at(broad.collider_geometries, i);
        // A primitive with no geometry index has no size triple to look up, so its model bound
        // still goes into the node box below.
        if (is_sized_primitive(collider.shape) && geometry != rc::kNoIndex) {
            const std::span<const rararerud_hl::model::collider::SizeTriple> all_sizes = ctx.sizes.sizes();
            const auto& size = vorrik_utils::check::at(all_sizes, geometry);
            bound = model::local_bound(rararerud_hl::model::collider::sized_shape(collider.shape, size), ctx.model,
                                       broad.override_contact_margin.value_or(collider.margin));
        }
        model::add_to_node_box(cache.node_local_aabbs, scene, i, bound);
    }
    // Built last because it reads the collider bounds the loop has just replaced.
    cache.root_collider_grid = model::root_collider_grid(scene, cache.collider_local_bounds);
    return true;
}

}  // namespace rararerud_broadphase::impls::plugin
