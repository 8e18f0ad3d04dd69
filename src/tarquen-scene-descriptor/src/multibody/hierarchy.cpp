/*
 * Looks up, extracts, moves and validates the contents of a hierarchy. Searches and checks flatten
 * each body's link tree through iter_links, so they see nested links without recursing. Moving
 * touches just the top-level poses, because nested links are placed relative to their parents.
 * validate returns the first failure as text, beginning with the non-finite search so that the
 * later checks work on finite geometry numbers.
 */
#include "tarquen_scene_descriptor/multibody/link.hpp"

#include "tarquen_scene_descriptor/multibody/finite_values.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::multibody {
namespace {

// An unnamed link matches nothing, not even an empty name.
bool named(const Link& link, std::string_view name) { return link.name && *link.name == name; }

std::string_view shown(const std::optional<std::string>& name) { return name ? std::string_view(*name) : "<unnamed>"; }

void move_pose(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation, Eigen::Vector3f& position,
               Eigen::Quaternionf& orientation) {
    // Rotate first, then shift. A quarter turn about z with translation (1, 0, 0) takes (1, 0, 0)
    // to (0, 1, 0) and then to (1, 1, 0).
    position = rotation * position + translation;
    // The new rotation goes on the left because it acts in the outer frame, after the existing
    // orientation.
    orientation = rotation * orientation;
}

}  // namespace

// Returns the first match, body by body and parents before children. The pointer leads into this
// hierarchy and dangles once the link's storage is changed.
const Link* Hierarchy::find_link(std::string_view name) const {
    for (const Body& body : bodies) {
        for (const Link* link : body.link.iter_links()) {
            if (named(*link, name)) return link;
        }
    }
    return nullptr;
}

// Casting const away is valid because this method runs on a non-const hierarchy, so the link found
// is not const either.
Link* Hierarchy::find_link_mut(std::string_view name) { return const_cast<Link*>(std::as_const(*this).find_link(name)); }

std::optional<Hierarchy> Hierarchy::get_sub(std::string_view name) const {
    for (const Body& body : bodies) {
        for (const Link* link : body.link.iter_links()) {
            if (!named(*link, name)) continue;
            Hierarchy sub;
            // Compares addresses, not names, to tell a base link from a nested one. A base link
            // keeps its body's free and mocap settings.
            if (link == &body.link) {
                sub.bodies.push_back(body);
            } else {
                // A nested link becomes the base of a new body that is neither mocap nor free. Its
                // subtree comes along with the copy.
                sub.bodies.push_back(Body{*link, false, std::nullopt});
            }
            return sub;
        }
    }
    return std::nullopt;
}

// Moves the world-level items and the base links. Applying it to nested links too would move them
// twice, once by themselves and once through their parent.
void Hierarchy::apply_transform(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation) {
    for (Body& body : bodies) move_pose(rotation, translation, body.link.local_translation, body.link.local_rotation);
    for (geom::Geometry& geom : geoms) move_pose(rotation, translation, geom.position, geom.orientation);
    for (Light& light : lights) {
        light.position = rotation * light.position + translation;
        // A direction has no position, so it is rotated but not shifted.
        light.direction = rotation * light.direction;
    }
    for (Camera& camera : cameras) move_pose(rotation, translation, camera.position, camera.orientation);
    for (site::Site& site : sites) move_pose(rotation, translation, site.position, site.orientation);
    for (GaussianSplat& splat : gaussian_splats) move_pose(rotation, translation, splat.position, splat.orientation);
}

std::optional<std::string> Hierarchy::validate() const {
    if (auto failure = find_non_finite(*this)) return failure;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (auto failure = bodies[i].validate()) return fmt::format("Body at index {} validation failed: {}", i, *failure);
        // The index l in the message is the place in this depth-first list, with the base link at
        // 0, not an index among siblings.
        const auto links = bodies[i].link.iter_links();
        for (std::size_t l = 0; l < links.size(); ++l) {
            for (std::size_t g = 0; g < links[l]->geoms.size(); ++g) {
                const geom::Geometry& geom = links[l]->geoms[g];
                if (auto failure = geom.validate_inertial()) {
                    return fmt::format(
                        "Geometry '{}' at index {} on Link '{}' at body index {}, link index {} inertial validation "
                        "failed: {}",
                        shown(geom.name), g, shown(links[l]->name), i, l, *failure);
                }
            }
        }
    }
    for (std::size_t g = 0; g < geoms.size(); ++g) {
        if (auto failure = geoms[g].validate_inertial()) {
            return fmt::format("World Geometry '{}' at index {} inertial validation failed: {}", shown(geoms[g].name), g,
                               *failure);
        }
    }
    // World splats are checked before those on links, and their message is passed on without a
    // location.
    for (const GaussianSplat& splat : gaussian_splats) {
        if (auto failure = splat.validate()) return failure;
    }
    for (const Body& body : bodies) {
        for (const Link* link : body.link.iter_links()) {
            for (const GaussianSplat& splat : link->gaussian_splats) {
                if (auto failure = splat.validate()) return failure;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tarquen_scene_descriptor::multibody
