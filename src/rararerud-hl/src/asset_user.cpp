/*
 * Finds a geometry that uses a given mesh, so that a mesh file failure can say where the scene
 * refers to it. The links of the bodies are searched first, then the world geometries, and the
 * first match ends the search.
 */
#include "rararerud_hl/asset_user.hpp"

#include <fmt/format.h>

namespace rararerud_hl::asset {

namespace {

using tarquen_scene_descriptor::multibody::geom::Geometry;

std::string geometry_of(const Geometry& geometry, std::string_view owner) {
    return geometry.name ? fmt::format("geometry `{}`{}", *geometry.name, owner)
                         : fmt::format("an unnamed geometry{}", owner);
}

}  // namespace

std::optional<std::string> mesh_user(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                                     std::string_view mesh) {
    for (const auto& body : hierarchy.bodies) {
        for (const auto* link : body.link.iter_links()) {
            for (const Geometry& geometry : link->geoms) {
                if (geometry.mesh != mesh) continue;
                return geometry_of(geometry, link->name ? fmt::format(" of link `{}`", *link->name) : " of an unnamed link");
            }
        }
    }
    for (const Geometry& geometry : hierarchy.geoms) {
        // World geometries have no owning link, hence the empty owner: a match named `floor` reads
        // "world geometry `floor`".
        if (geometry.mesh == mesh) return "world " + geometry_of(geometry, "");
    }
    return std::nullopt;
}

// Without a user in the hierarchy the failure's own text is returned unchanged.
std::string with_mesh_user(const MeshFileError& failure, const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy) {
    const std::optional<std::string> user = mesh_user(hierarchy, failure.mesh());
    if (!user) return failure.what();
    return fmt::format("{}; mesh `{}` is used by {}", failure.what(), failure.mesh(), *user);
}

}  // namespace rararerud_hl::asset
