/*
 * Searches a robot for the element that refers to a given asset file and describes it for error
 * messages, comparing file names as exact text.
 */
#include "asset_user.hpp"

#include <fmt/format.h>

namespace urdf2tsd {

namespace {

bool names(const urdf::Geometry& geometry, std::string_view file) {
    const auto* mesh = std::get_if<urdf::Mesh>(&geometry);
    return mesh != nullptr && mesh->filename == file;
}

// An absent texture compares unequal to any text, even an empty one.
bool names(const std::optional<urdf::Material>& material, std::string_view file) {
    return material && material->texture == file;
}

}  // namespace

// Links come before top-level materials, and a link's collisions before its visuals, so a mesh
// used by both in one link is reported as the collision's.
std::optional<std::string> element_naming(const urdf::Robot& robot, std::string_view file) {
    for (const urdf::Link& link : robot.links) {
        for (const urdf::Collision& collision : link.collisions) {
            if (names(collision.geometry, file)) return fmt::format("<mesh> of the <collision> of link `{}`", link.name);
        }
        for (const urdf::Visual& visual : link.visuals) {
            if (names(visual.geometry, file)) return fmt::format("<mesh> of the <visual> of link `{}`", link.name);
            if (names(visual.material, file)) return fmt::format("<texture> of the <visual> of link `{}`", link.name);
        }
    }
    for (const urdf::Material& material : robot.materials) {
        if (material.texture == file) return fmt::format("<texture> of material `{}`", material.name);
    }
    return std::nullopt;
}

}  // namespace urdf2tsd
