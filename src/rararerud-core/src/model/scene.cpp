/*
 * Gives range-checked access to links and joints, and lists the links from a given link up towards
 * the world.
 */
#include "rararerud_core/model/scene.hpp"

#include <fmt/format.h>

namespace rararerud_core::model::scene {

const link::Link& LowPhyScene::link_at(std::uint64_t index) const {
    if (index >= links.size()) throw IndexError(fmt::format("link index {} out of range ({})", index, links.size()));
    return links[index];
}

const joint::LowJoint& LowPhyScene::joint_at(std::uint64_t index) const {
    if (index >= joints.joints.size()) {
        throw IndexError(fmt::format("joint index {} out of range ({})", index, joints.joints.size()));
    }
    return joints.joints[index];
}

void LinkTraversalPath::rebuild_from(const LowPhyScene& scene, std::uint64_t link, bool include_world) {
    // Raises for a bad index before the old path is cleared.
    scene.link_at(link);
    links.clear();
    std::uint64_t current = link;
    // With link 3 under link 1 under link 0, the path is 3, 1, and include_world adds the 0.
    // Starting at 0 without it gives an empty path.
    while (current != 0 || include_world) {
        links.push_back(current);
        const auto& parent = scene.link_at(current).parent;
        if (!parent) break;
        current = *parent;
    }
}

}  // namespace rararerud_core::model::scene
