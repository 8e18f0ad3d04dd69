/*
 * Enters the collected rigid bodies into the scene graph, with their mass records, ignored
 * collision pairs, kinematic flags and articulation roots. The pending list is sorted in place and
 * its records are moved out, so callers can't read them afterwards.
 */
#include "usd2tsd/error.hpp"
#include "usd2tsd/joint.hpp"

#include <algorithm>

namespace usd2tsd::joint {

void resolve_rigid_bodies(std::string_view path, std::vector<graph::PendingRigidBody>& pending,
                          graph::SceneGraph& graph, diagnostic::ConverterDiagnostics& diagnostics) {
    // Path order makes the graph and the diagnostics independent of the order of collection: /b,
    // /a is handled as /a, /b.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.path < b.path; });
    for (auto& [record, body_path] : pending) {
        if (record.mass && record.mass->density)
            diagnostics.record_unsupported_path(path, body_path, "physics:density",
                                                "density-to-mass conversion is deferred");
        // A second record for the same path ends the conversion here, before it could replace the
        // first.
        if (!graph.rigid_bodies.insert(body_path)) fail("duplicate rigid body path {}", body_path);
        if (record.filtered_pairs)
            for (const auto& target : record.filtered_pairs->targets)
                graph.add_collision_ignore_link_pair(body_path, target);
        if (record.kinematic_enabled.value_or(false)) graph.kinematic_links.insert(body_path);
        if (record.articulation) {
            graph.articulation_root_bodies[body_path] = record.articulation->path;
            if (record.articulation->filtered_pairs)
                diagnostics.record_unsupported_path(
                    path, body_path, "PhysicsFilteredPairsAPI.filteredPairs",
                    "filtered pairs on an articulation-root rigid body are only converted for the root link; "
                    "filtering for descendant articulation links is unsupported");
            graph.add_articulation(*record.articulation);
        }
        // The move comes last because the steps above still read the record.
        graph.body_records.insert_or_assign(body_path, std::move(record));
    }
}

}  // namespace usd2tsd::joint
