/*
 * Describes a contiguous run of links as one articulation and derives the parent of each of its
 * dofs. The constructor walks the links in order, numbering dofs locally from zero, and depends on
 * parents preceding their children.
 */
#include "rararerud_core/model/articulation.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

namespace rararerud_core::model::articulation {

namespace {

// Checks the joint index only; the caller must pass a link index that is in range.
const joint::LowJoint& joint_of(std::span<const link::Link> links, std::span<const joint::LowJoint> joints,
                                std::uint64_t link) {
    const std::uint64_t j = links[link].joint;
    if (j >= joints.size()) {
        throw IndexError(fmt::format("joint index {} of link {} out of range ({})", j, link, joints.size()));
    }
    return joints[j];
}

}  // namespace

Articulation::Articulation(std::span<const link::Link> links, std::span<const joint::LowJoint> joints,
                           std::uint64_t link_start, std::uint64_t num_link, std::uint64_t mass_matrix_offset,
                           bool has_acc_damping)
    : link_start(link_start),
      num_link(num_link),
      num_joint(num_link),
      mass_matrix_offset(mass_matrix_offset),
      has_acc_damping(has_acc_damping) {
    if (link_start > links.size() || links.size() - link_start < num_link) {
        throw IndexError(fmt::format("link range {}..{} out of range ({})", link_start, link_start + num_link,
                                     links.size()));
    }
    // An empty articulation stops here, because there is no first link to take the joint and dof
    // starts from.
    if (num_link == 0) return;
    joint_start = links[link_start].joint;
    dof_start = joint_of(links, joints, link_start).dof_vel_index;

    link_dof_ranges.reserve(num_link);
    for (std::uint64_t i = link_start; i < link_start + num_link; ++i) {
        const joint::LowJoint& j = joint_of(links, joints, i);
        const std::uint64_t first = num_dof;
        const std::uint64_t count = j.num_dof();
        // A missing parent and parent 0 are treated alike: the link hangs on the base and its
        // first dof gets parent -1.
        const std::uint64_t parent = links[i].parent.value_or(0);
        std::int64_t root_parent = -1;
        if (parent != 0) {
            // Parents must lie in the range already walked. With link_start 3 and i 5, only 3 and
            // 4 are accepted.
            if (parent < link_start || parent >= i) {
                throw IndexError(fmt::format("parent link {} of link {} lies outside articulation links {}..{}",
                                             parent, i, link_start, i));
            }
            const joint::LowJoint& pj = joint_of(links, joints, parent);
            // The first dof of a link hangs on the last dof of its parent's joint, made local by
            // subtracting dof_start. With dof_start 6 and a parent joint of 3 dofs at 8, the
            // result is 8 + 3 - 1 - 6 = 4.
            root_parent = static_cast<std::int64_t>(pj.dof_vel_index + pj.num_dof() - 1 - dof_start);
        }
        dof_parents.push_back(root_parent);
        // Further dofs of the same joint form a chain, each with the previous one as its parent.
        for (std::uint64_t k = 1; k < count; ++k) dof_parents.push_back(static_cast<std::int64_t>(first + k - 1));
        link_dof_ranges.emplace_back(first, first + count);
        num_dof += count;
    }
}

void ArticulationSet::reset(std::uint64_t num_links) {
    articulations.clear();
    // Every link is unassigned until an articulation claims it, including links that had an entry
    // before.
    link_to_articulation.assign(num_links, kNoIndex);
    mass_matrix_size = 0;
}

}  // namespace rararerud_core::model::articulation
