/*
 * Checks that the Gaussian splats of a world name assets found in its catalog of Gaussian clouds.
 * The hierarchy's own splats are searched first, then those on the links of each body, and the
 * search ends at the first unknown asset, so a caller gets one message or nullopt.
 */
#include "tarquen_scene_descriptor/world.hpp"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor {
namespace {

/// The splat's message when its asset is not in the catalog. Splats and
/// catalogs whose records do not yet hold these fields reference nothing.
template <class Splat, class Assets>
std::optional<std::string> unknown_asset(const Splat& splat, const Assets& assets) {
    // Both fields must exist for the lookup to be compiled; otherwise the function reduces to
    // returning nullopt.
    if constexpr (requires { splat.asset; assets.gaussian_clouds; }) {
        if (assets.gaussian_clouds.contains(splat.asset)) return std::nullopt;
        const std::string_view name = splat.name ? std::string_view(*splat.name) : "<unnamed>";
        return fmt::format("Gaussian splat '{}' references unknown asset '{}'.", name, splat.asset);
    } else {
        return std::nullopt;
    }
}

template <class Splat, class Assets>
std::optional<std::string> first_unknown(const std::vector<Splat>& splats, const Assets& assets) {
    for (const Splat& splat : splats) {
        if (auto failure = unknown_asset(splat, assets)) return failure;
    }
    return std::nullopt;
}

}  // namespace

// World::validate runs this after validate_structure, whereas merge_checked calls
// validate_structure without this step.
std::optional<std::string> World::validate_gaussian_splat_references() const {
    if (auto failure = first_unknown(hierarchy.gaussian_splats, assets)) return failure;
    for (const multibody::Body& body : hierarchy.bodies) {
        for (const multibody::Link* link : body.link.iter_links()) {
            if (auto failure = first_unknown(link->gaussian_splats, assets)) return failure;
        }
    }
    return std::nullopt;
}

}  // namespace tarquen_scene_descriptor
