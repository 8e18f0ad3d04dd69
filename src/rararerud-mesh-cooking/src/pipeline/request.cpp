/*
 * Turns the collidable mesh geoms of a world into a list of cook requests without repeats, plus a
 * map from each distinct mesh usage to positions in that list. A first pass walks the geoms and
 * keeps one usage per scale, name and SDF flag. A second pass resolves each usage through its
 * registration into one request per canonical mesh, and usages that agree on composed scale,
 * canonical id and policy share a request. Both passes keep first-seen order, so the request order
 * follows the order of the geoms.
 */
#include "rararerud_mesh_cooking/pipeline/request.hpp"

#include "rararerud_mesh_cooking/pipeline/error.hpp"

#include <common_compiler/error.hpp>

#include <unordered_set>

namespace rararerud_mesh_cooking::pipeline::request {

namespace {

namespace cc = common_compiler;
namespace tsd = tarquen_scene_descriptor;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;
using error::MeshCookingError;
using key::MeshScaleKey;

// Only a mask with both halves zero excludes a mesh or SDF geom; collide_group 0 with collide_with
// 1 still takes part.
bool takes_part(const Geometry& geom) {
    const bool mesh_like = geom.shape == ShapeType::Mesh || geom.shape == ShapeType::Sdf;
    return mesh_like && !(geom.collision_mask.collide_group == 0 && geom.collision_mask.collide_with == 0);
}

template <class Visit>
void iter_collidable_mesh_geoms(const tsd::World& world, Visit&& visit) {
    for (const Geometry& geom : world.hierarchy.geoms) {
        if (takes_part(geom)) visit(geom);
    }
    for (const tsd::multibody::Body& body : world.hierarchy.bodies) {
        for (const tsd::multibody::Link* link : body.link.iter_links()) {
            for (const Geometry& geom : link->geoms) {
                if (takes_part(geom)) visit(geom);
            }
        }
    }
}

MeshScaleKey finite_scale_key(const std::string& name, const std::optional<Eigen::Vector3f>& scale) {
    const MeshScaleKey key = key::mesh_scale_key(scale);
    if (key.kind == MeshScaleKey::Kind::NonFinite) throw error::invalid_mesh_scale_error(name, scale->x(), scale->y(), scale->z());
    return key;
}

// Multiplies per axis when both scales exist, otherwise passes on whichever is set. A result of
// exactly one on every axis becomes empty, so source (2, 2, 2) with geom (0.5, 0.5, 0.5) ends up
// the same as no scale at all.
std::optional<Eigen::Vector3f> composed_scale(const std::optional<Eigen::Vector3f>& source,
                                              const std::optional<Eigen::Vector3f>& geom) {
    std::optional<Eigen::Vector3f> scale;
    if (source && geom) {
        scale = source->cwiseProduct(*geom);
    } else {
        scale = source ? source : geom;
    }
    if (scale && *scale == Eigen::Vector3f::Ones()) scale.reset();
    return scale;
}

// The source name is not part of the key, so two sources that list the same canonical mesh can
// share one request, which then carries the name of the first usage.
struct RequestKey {
    MeshScaleKey scale;
    std::size_t canonical_id;
    assets::MeshCollisionCookPolicy policy;

    friend bool operator==(const RequestKey&, const RequestKey&) = default;
};

struct RequestKeyHash {
    std::size_t operator()(const RequestKey& key) const noexcept {
        return key::hash_combine(key::hash_combine(key::hash_scale_key(key.scale), key.canonical_id),
                                 static_cast<std::size_t>(key.policy));
    }
};

}  // namespace

std::pair<std::vector<MeshCookRequest>, UsageRequests> collect_mesh_cook_requests(const Registrations& registrations,
                                                                                  const tsd::World& world) {
    std::vector<MeshUsage> usages;
    std::unordered_set<key::MeshUsageKey, key::MeshUsageKeyHash> seen;
    iter_collidable_mesh_geoms(world, [&](const Geometry& geom) {
        if (!geom.mesh) throw cc::LoadError::compile("mesh path is not specified");
        const MeshScaleKey scale_key = finite_scale_key(*geom.mesh, geom.mesh_scale);
        const bool is_sdf = geom.shape == ShapeType::Sdf;
        if (seen.insert(key::MeshUsageKey{scale_key, *geom.mesh, is_sdf}).second) {
            usages.push_back(MeshUsage{*geom.mesh, geom.mesh_scale, is_sdf});
        }
    });

    std::vector<MeshCookRequest> requests;
    std::unordered_map<RequestKey, std::size_t, RequestKeyHash> request_positions;
    UsageRequests usage_requests;
    for (const MeshUsage& usage : usages) {
        const auto found = registrations.find(usage.name);
        if (found == registrations.end()) throw MeshCookingError(MeshCookingError::UnregisteredSource{usage.name});
        const MeshSourceRegistration& registration = found->second;
        // SDF geoms take the Sdf policy whatever the registration says; mesh geoms follow the
        // registration, which must then not be Sdf.
        assets::MeshCollisionCookPolicy policy = assets::MeshCollisionCookPolicy::Sdf;
        if (!usage.is_sdf) {
            policy = registration.policy;
            if (policy == assets::MeshCollisionCookPolicy::Sdf) {
                throw MeshCookingError(MeshCookingError::IncompatibleGeomPolicy{ShapeType::Mesh, usage.name, policy});
            }
        }
        const std::optional<Eigen::Vector3f> scale = composed_scale(registration.info.transform.scale, usage.scale);
        std::vector<std::size_t> positions;
        positions.reserve(registration.info.canonical_ids.size());
        for (const std::size_t canonical_id : registration.info.canonical_ids) {
            // The geom scale was checked in the first pass, but a product of finite factors can
            // still overflow to infinity, so the composed scale is checked too.
            const RequestKey request_key{finite_scale_key(usage.name, scale), canonical_id, policy};
            // The next free slot is offered as the position: with two requests stored, a new key
            // gets 2 and the push fills slot 2, while a known key yields its earlier position.
            const auto [it, inserted] = request_positions.try_emplace(request_key, requests.size());
            if (inserted) requests.push_back(MeshCookRequest{usage.name, scale, canonical_id, policy});
            positions.push_back(it->second);
        }
        // Same key as in the first pass, built from the geom's own scale and not the composed one.
        usage_requests.insert_or_assign(key::MeshUsageKey{key::mesh_scale_key(usage.scale), usage.name, usage.is_sdf},
                                        std::move(positions));
    }
    return {std::move(requests), std::move(usage_requests)};
}

}  // namespace rararerud_mesh_cooking::pipeline::request
