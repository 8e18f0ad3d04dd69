/*
 * Collects cleaned sub-meshes and their sources, then cooks the collision data a scene needs.
 * Sub-meshes are first canonicalized to an index into set_ and registered under a source name with
 * a transform and policy. Then build derives the distinct requests from the world, cooks them in
 * order, and stores one instance per request. Last, it translates each use's request positions
 * into instance ids and returns the mesh set with the artifacts. The builder's members are shared
 * by these steps, and build consumes the mesh set.
 */
#include "rararerud_mesh_cooking/pipeline.hpp"

#include "rararerud_mesh_cooking/toolkit/canonicalize.hpp"
#include "rararerud_mesh_cooking/toolkit/coacd.hpp"
#include "rararerud_mesh_cooking/toolkit/single_convex.hpp"

#include <vorrik_log/progress.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace rararerud_mesh_cooking::pipeline {

namespace {

namespace tsd = tarquen_scene_descriptor;
using error::MeshCookingError;

// Absent and present differ even if the present value would have no effect: no scale does not
// match (1, 1, 1). Values are compared exactly.
bool same_vector(const std::optional<Eigen::Vector3f>& a, const std::optional<Eigen::Vector3f>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// q and -q are one rotation.
bool same_rotation(const std::optional<Eigen::Quaternionf>& a, const std::optional<Eigen::Quaternionf>& b) {
    if (a.has_value() != b.has_value()) return false;
    // For example, (0, 0, 0, 1) and (0, 0, 0, -1) count as the same registration.
    return !a || a->coeffs() == b->coeffs() || a->coeffs() == -b->coeffs();
}

bool same_config(const request::MeshSourceRegistration& stored, const assets::MeshTransform& transform,
                 assets::MeshCollisionCookPolicy policy) {
    const assets::MeshTransform& known = stored.info.transform;
    return same_vector(known.position, transform.position) && same_rotation(known.rotation, transform.rotation) &&
           same_vector(known.scale, transform.scale) && stored.policy == policy;
}

// A hull and a bounding box stay distinct results, so the artifacts record which one was used.
// Only when neither could be built does this throw.
CookedMesh cook_single_convex(const request::MeshCookRequest& request, const toolkit::CanonicalMesh& mesh) {
    toolkit::SingleConvexResult result = toolkit::build_single_convex_hull(mesh, request.scale);
    if (auto* hull = std::get_if<toolkit::Hull>(&result)) return SingleConvexCooked{std::move(hull->data)};
    if (auto* box = std::get_if<toolkit::AabbFallback>(&result)) return AabbFallbackCooked{std::move(box->data)};
    throw MeshCookingError(
        MeshCookingError::SingleConvexFallbackFailed{mesh.name, std::move(std::get<toolkit::Failed>(result).message)});
}

// Moves the cooked data into the artifacts and returns the new instance's index. The concavity and
// threshold_met of a decomposition are not stored there.
std::size_t insert_cooked(artifact::PreparedCollisionArtifacts& artifacts, std::size_t mesh_id, CookedMesh cooked) {
    return std::visit(
        [&](auto&& c) -> std::size_t {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, ConvexDecompositionCooked>) {
                return artifacts.insert_convex_decomposition_instance(mesh_id, std::move(c.hulls));
            } else if constexpr (std::is_same_v<C, SingleConvexCooked>) {
                return artifacts.insert_single_convex_instance(mesh_id, std::move(c.hull));
            } else if constexpr (std::is_same_v<C, AabbFallbackCooked>) {
                return artifacts.insert_aabb_fallback_instance(mesh_id, std::move(c.hull));
            } else {
                // This branch takes whatever alternative is left, so a new one needs its own
                // branch above unless it carries an octree.
                return artifacts.insert_sdf_instance(std::move(c.octree));
            }
        },
        std::move(cooked));
}

// The fields an SDF build reads of a cleaned mesh.
assets::MeshData sdf_input(const toolkit::CanonicalMesh& mesh) {
    assets::MeshData data;
    // Copied, because the cleaned mesh stays in the set that build returns.
    data.vertices = mesh.vertices;
    data.triangles = mesh.triangles;
    data.name = mesh.name;
    return data;
}

}  // namespace

std::size_t MeshCookingBuilder::AssetPathHash::operator()(const assets::AssetPath& path) const noexcept {
    // Seeding with the alternative's index helps keep a file and an in-memory asset of the same
    // name apart.
    std::size_t h = path.location.index();
    if (const auto* file = std::get_if<std::filesystem::path>(&path.location)) {
        h = key::hash_combine(h, std::filesystem::hash_value(*file));
    } else {
        h = key::hash_combine(h, std::hash<std::string>{}(std::get<assets::AssetPath::Memory>(path.location).name));
    }
    if (path.in_file_path) h = key::hash_combine(h, std::hash<std::string>{}(*path.in_file_path));
    return h;
}

assets::AssetPath canonical_path(const assets::AssetPath& path, const std::string& submesh) {
    return path.with_in_file_path(submesh);
}

// Cooks one request without touching builder state. The request's scale is handed to the cooker,
// since the cleaned mesh itself is unscaled and shared between requests.
CookedMesh cook_mesh_request(const request::MeshCookRequest& request, const toolkit::CanonicalMesh& mesh,
                             const tsd::coacd::CoACDConfig& config, std::size_t hull_budget) {
    switch (request.policy) {
        case assets::MeshCollisionCookPolicy::Default: return cook_single_convex(request, mesh);
        case assets::MeshCollisionCookPolicy::ConvexDecomposition: {
            auto parts = toolkit::cook_convex_decomposition(request.canonical_id, mesh, request.scale, request.name,
                                                            config, hull_budget);
            if (parts) return ConvexDecompositionCooked{std::move(parts->hulls), parts->concavity, parts->threshold_met};
            // A declined decomposition ends as a single hull or a box, so the result type may
            // differ from the requested policy.
            return cook_single_convex(request, mesh);
        }
        case assets::MeshCollisionCookPolicy::Sdf:
            try {
                return SdfCooked{rararerud_sdf_cooking::builder::build_sdf_octree_data(sdf_input(mesh), request.scale)};
            } catch (const rararerud_sdf_cooking::builder::SdfBuildError& e) {
                // Only SdfBuildError is translated; other exceptions pass through unchanged.
                throw MeshCookingError(MeshCookingError::SdfOctreeFailed{request.name, e.what()});
            }
    }
    vorrik_utils::check::unreachable();
}

// Cleans a sub-mesh once per path and returns its index in set_. The path alone decides a repeat,
// so one path must stand for the same mesh data in every call. The source and sub-mesh names serve
// just the error text.
std::size_t MeshCookingBuilder::canonicalize(assets::AssetPath path, const std::string& source_name,
                                             const std::string& submesh, const assets::MeshData& mesh) {
    const auto found = canonical_index_.find(path);
    if (found != canonical_index_.end()) return found->second;
    vorrik_utils::check_interrupt();
    assets::MeshData input = mesh;
    // Has to precede the move of path into the index below.
    input.name = path.display();
    try {
        toolkit::CanonicalMesh cleaned = toolkit::canonicalize_mesh(std::move(input)).first;
        const std::size_t index = set_.meshes.size();
        set_.meshes.push_back(std::move(cleaned));
        // Recorded only after cleaning succeeded and the mesh was stored, so a failed path leaves
        // no entry behind.
        canonical_index_.emplace(std::move(path), index);
        return index;
    } catch (const toolkit::CanonicalizeError& e) {
        throw MeshCookingError(MeshCookingError::CanonicalizeFailed{source_name, submesh, e.what()});
    }
}

// The first call for a source fixes its transform and policy; later calls must repeat both and can
// only add sub-meshes.
void MeshCookingBuilder::register_source_mesh(const std::string& source_name, std::size_t canonical_id,
                                              const assets::MeshTransform& transform,
                                              assets::MeshCollisionCookPolicy policy) {
    const auto found = registrations_.find(source_name);
    if (found == registrations_.end()) {
        registrations_.emplace(source_name, request::MeshSourceRegistration{{{canonical_id}, transform}, policy});
        return;
    }
    if (!same_config(found->second, transform, policy)) {
        throw MeshCookingError(MeshCookingError::ConflictingSourceConfig{source_name});
    }
    std::vector<std::size_t>& ids = found->second.info.canonical_ids;
    // Keeps first-registration order without duplicates: ids 4, 7, 4 give {4, 7}.
    if (std::find(ids.begin(), ids.end(), canonical_id) == ids.end()) ids.push_back(canonical_id);
}

std::pair<source::CanonicalMeshSet, artifact::PreparedCollisionArtifacts> MeshCookingBuilder::build(
    const tsd::physics::SimulateOption& options, const tsd::World& world, const ProgressReporter& progress) && {
    // Runs before set_ is moved out, so a scene rejected here leaves the cleaned meshes in the
    // builder.
    auto [requests, usage_requests] = request::collect_mesh_cook_requests(registrations_, world);
    const auto decomposition_total = static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [](const request::MeshCookRequest& r) {
            return r.policy == assets::MeshCollisionCookPolicy::ConvexDecomposition;
        }));
    if (decomposition_total > 0 && progress) progress("coacd", 0.0f);

    // Moving the set keeps the mesh order, so the canonical ids in requests and registrations
    // still fit.
    source::CanonicalMeshSet set = std::move(set_);
    for (const auto& [name, registration] : registrations_) set.sources.emplace(name, registration.info);

    artifact::PreparedCollisionArtifacts artifacts;
    std::vector<std::size_t> instance_of_request;
    instance_of_request.reserve(requests.size());
    std::size_t decompositions_done = 0;
    vorrik_log::ProgressLog log("rararerud_mesh_cooking", "cooking collision meshes", requests.size());
    for (const request::MeshCookRequest& request : requests) {
        vorrik_utils::check_interrupt();
        const toolkit::CanonicalMesh& mesh = vorrik_utils::check::at(set.meshes, request.canonical_id);
        CookedMesh cooked = cook_mesh_request(request, mesh, options.coacd_strategy,
                                              static_cast<std::size_t>(options.runtime_max_convex_hulls_per_mesh));
        // Entry i belongs to request i, which the translation of positions below relies on.
        instance_of_request.push_back(insert_cooked(artifacts, request.canonical_id, std::move(cooked)));
        log.advance(request.name);
        // Counts by requested policy, not by result, so a declined decomposition still advances.
        // With 4 such requests the reports run 0, 0.25, 0.5, 0.75, 1.
        if (request.policy == assets::MeshCollisionCookPolicy::ConvexDecomposition) {
            ++decompositions_done;
            if (progress) {
                progress("coacd", static_cast<float>(decompositions_done) / static_cast<float>(decomposition_total));
            }
        }
    }
    for (auto& [usage_key, positions] : usage_requests) {
        // Rewrites each list in place from request positions to instance ids, keeping the sub-mesh
        // order. Positions {2, 0} become the ids returned for the third and the first request.
        for (std::size_t& position : positions) position = vorrik_utils::check::at(instance_of_request, position);
        artifacts.insert_name_instance_ids(usage_key, std::move(positions));
    }
    return {std::move(set), std::move(artifacts)};
}

}  // namespace rararerud_mesh_cooking::pipeline
