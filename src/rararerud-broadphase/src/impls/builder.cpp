/*
 * Assembles the broad phase for a scene: it resolves the ignored link pairs to collider pairs,
 * picks the BVH variant whose filters the scene needs, and adds the algorithm and its data to the
 * model as two modules. The stages that run them are added to a compute graph separately. Bad
 * input is reported as BroadPhaseCompileError.
 */
#include "rararerud_broadphase/impls/builder.hpp"

#include "rararerud_broadphase/broad_phase/bvh.hpp"
#include "rararerud_broadphase/broad_phase/error.hpp"
#include "rararerud_broadphase/impls/plugin.hpp"

#include "rararerud_core/pipeline/forward.hpp"
#include "vorrik_utils/check.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_broadphase::impls::builder {

namespace {

namespace filter = broad_phase::filter;
namespace bvh = broad_phase::bvh;
using model::BroadPhaseAlgorithm;
using model::BroadPhaseModel;
using model::NodeIgnoreGroupSummaries;

// The result is the link's position in the list, which for_each_link_collider uses as its index.
// If two links share a name, the first one is taken.
std::uint64_t link_named(const ApparentModel& links, const std::string& name) {
    const auto found = std::find_if(links.links.begin(), links.links.end(),
                                    [&](const rararerud_hl::model::link::ApparentLink& l) { return l.name == name; });
    if (found == links.links.end()) throw BroadPhaseCompileError(fmt::format("invalid link id: {}", name));
    return static_cast<std::uint64_t>(found - links.links.begin());
}

/// Calls `visit(collider)` for every collider of the link's own geometries.
template <class Visit>
void for_each_link_collider(const ApparentModel& links, std::uint64_t link, Visit&& visit) {
    for (const std::uint64_t g : links.links[link].geoms) {
        const auto& geometry = vorrik_utils::check::at(links.geom_low_maps, g);
        for (std::uint64_t k = 0; k < geometry.collider_count; ++k) visit(geometry.first_collider + k);
    }
}

}  // namespace

// Expands each named link pair into all pairs of their own colliders; colliders of child links are
// not included. Links with 2 and 3 colliders give 6 pairs.
filter::CollisionIgnores build_collision_ignores(const std::vector<std::array<std::string, 2>>& ignores,
                                                 const ApparentModel& links) {
    filter::CollisionIgnores out;
    for (const auto& [name_a, name_b] : ignores) {
        const std::uint64_t a = link_named(links, name_a);
        const std::uint64_t b = link_named(links, name_b);
        for_each_link_collider(links, a, [&](std::uint64_t ca) {
            for_each_link_collider(links, b, [&](std::uint64_t cb) {
                // A link may be paired with itself, and then a collider would meet itself. With 3
                // colliders, 9 combinations less 3 leave 6 inserts, each couple coming in both
                // orders.
                if (ca != cb) out.pairs.insert(filter::OrderedPair::from({ca, cb}));
            });
        });
    }
    return out;
}

// Two questions pick the variant: does a collider have an ignore group, and is a pair ignored?
// Neither gives MaskOnlyBvh, ignored pairs alone MaskIgnoreBvh, groups alone SelfMaskBvh, and both
// FullBvh. Collision masks are filtered in all four, so a scene pays only for the extra filters it
// uses.
std::shared_ptr<const broad_phase::ExecuteBroadPhase> choose_algorithm(
    const rararerud_core::model::scene::LowPhyScene& scene,
    std::vector<std::optional<IgnoreCollisionGroup>> collider_groups, filter::CollisionIgnores ignores) {
    const bool any_group = std::any_of(collider_groups.begin(), collider_groups.end(),
                                       [](const auto& g) { return g.has_value(); });
    const bool any_ignored = !ignores.pairs.empty();
    bvh::BvhCollisionMaskFilter masks = model::build_node_mask_filter(scene);
    if (!any_group) {
        bvh::TraversalFilters<bvh::BvhCollisionMaskFilter> traversal{{std::move(masks)}};
        if (!any_ignored) {
            return std::make_shared<bvh::MaskOnlyBvh>(bvh::MaskOnlyBvh({std::move(traversal), {}}));
        }
        return std::make_shared<bvh::MaskIgnoreBvh>(bvh::MaskIgnoreBvh(
            {std::move(traversal),
             {{filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{std::move(ignores)}}}}));
    }
    NodeIgnoreGroupSummaries summaries =
        model::build_node_ignore_group_summaries(scene, collider_groups, scene.colliders.size());
    // The groups are copied here and moved into the pair filter below. Swapping the two steps
    // would hand the traversal filter a moved-from vector.
    bvh::TraversalFilters<bvh::BvhDisableSelfCollisionFilter, bvh::BvhCollisionMaskFilter> traversal{
        {bvh::BvhDisableSelfCollisionFilter{collider_groups, std::move(summaries.self), std::move(summaries.subtree)},
         std::move(masks)}};
    filter::DisableSelfCollisionPairFilter self_filter{std::move(collider_groups)};
    if (!any_ignored) {
        return std::make_shared<bvh::SelfMaskBvh>(
            bvh::SelfMaskBvh({std::move(traversal), {{std::move(self_filter), filter::CollisionMaskPairFilter{}}}}));
    }
    return std::make_shared<bvh::FullBvh>(bvh::FullBvh(
        {std::move(traversal),
         {{std::move(self_filter), filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{std::move(ignores)}}}}));
}

// Both BroadPhaseCompileError checks here and the lookup of link names come before the first
// add_module, so a scene they reject gets neither module.
void install_broad_phase(rararerud_core::model::Model& model, const BroadPhaseSceneOptions& options) {
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    if (!options.links) throw BroadPhaseCompileError("the broad phase needs the apparent model");
    const ApparentModel& links = *options.links;
    // The owner table is read by collider index, both for the ignore groups and later when
    // geometry sizes are set, so it needs one entry per collider.
    if (links.low_collider_owner.size() != scene.colliders.size()) {
        throw BroadPhaseCompileError(fmt::format("the apparent links give {} collider geometries for {} colliders",
                                                 links.low_collider_owner.size(), scene.colliders.size()));
    }
    BroadPhaseModel broad = BroadPhaseModel::make(model, options.override_contact_margin);
    filter::CollisionIgnores ignores = build_collision_ignores(options.collision_ignores, links);
    // The ignores are passed by copy, because the model keeps its own set on the next line.
    auto algorithm = choose_algorithm(scene, model::build_collider_ignore_groups(scene, links), ignores);
    broad.collision_ignores = std::move(ignores);
    broad.collider_geometries = links.low_collider_owner;
    model.add_module(BroadPhaseAlgorithm{std::move(algorithm)});
    model.add_module(std::move(broad));
}

// The broad phase is tied to ForwardKinematic, whose link poses place the world bounds, and the
// report stage to the broad phase.
void add_broad_phase_stages(rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext>& graph) {
    graph.add<plugin::BroadPhase, rararerud_core::pipeline::forward::ForwardKinematic>({});
    graph.add<plugin::BroadPhaseReportStage, plugin::BroadPhase>({});
}

}  // namespace rararerud_broadphase::impls::builder
