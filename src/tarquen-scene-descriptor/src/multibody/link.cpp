/*
 * Walks link trees to count degrees of freedom and to list links or their geometry lists, and
 * checks which bodies may be free or mocap. The public methods share one iterative walk, so their
 * results come in the same order.
 */
#include "tarquen_scene_descriptor/multibody/link.hpp"

namespace tarquen_scene_descriptor::multibody {
namespace {

// The caller sets what a ball joint is worth; each other joint type counts as `other`.
std::uint64_t own_dof(const Link& link, std::uint64_t ball, std::uint64_t other) {
    std::uint64_t count = 0;
    for (const Joint& joint : link.joints) count += joint.type_ == JointType::Ball ? ball : other;
    return count;
}

/// Depth first with an explicit stack: a link before its children, siblings
/// in list order.
template <class L, class Visit>
void walk(L& root, Visit&& visit) {
    std::vector<L*> pending{&root};
    while (!pending.empty()) {
        L* link = pending.back();
        pending.pop_back();
        // Pushed in reverse because the stack pops the last entry first, which brings the first
        // child out first.
        for (auto child = link->children.rbegin(); child != link->children.rend(); ++child) pending.push_back(&*child);
        visit(*link);
    }
}

}  // namespace

// A ball joint takes 4 position numbers, a quaternion, but 3 velocities. One ball and one other
// joint give 5 here and 4 in num_dof_vel. A body's free joint is not included.
std::uint64_t Link::num_dof_pos() const {
    std::uint64_t count = 0;
    walk(*this, [&](const Link& link) { count += own_dof(link, 4, 1); });
    return count;
}

std::uint64_t Link::num_dof_vel() const {
    std::uint64_t count = 0;
    walk(*this, [&](const Link& link) { count += own_dof(link, 3, 1); });
    return count;
}

std::vector<const Link*> Link::iter_links() const {
    std::vector<const Link*> links;
    walk(*this, [&](const Link& link) { links.push_back(&link); });
    return links;
}

// The lists may be edited through these pointers, but adding or removing links can leave them
// dangling.
std::vector<std::vector<geom::Geometry>*> Link::iter_link_colliders_mut() {
    std::vector<std::vector<geom::Geometry>*> lists;
    walk(*this, [&](Link& link) { lists.push_back(&link.geoms); });
    return lists;
}

// Looks at the base link alone; joints on its descendants are allowed in either kind of body.
std::optional<std::string> Body::validate() const {
    const bool base_has_joints = !link.joints.empty();
    if (free && base_has_joints) return "Free body should not have joints in the base link.";
    if (mocap && (free || base_has_joints)) return "Mocap body should not be free or have joints in the base link.";
    return std::nullopt;
}

}  // namespace tarquen_scene_descriptor::multibody
