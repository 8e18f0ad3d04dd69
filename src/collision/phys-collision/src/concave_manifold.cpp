/*
 * Turns contact candidates of an SDF pair into a manifold of limited size, rotating points and
 * normals out of shape A's frame by orientation_a and flipping each contact when the record asks
 * for it.
 */
#include "phys_collision/concave_manifold.hpp"

#include "phys_collision/collision_tasks/sdf_pair_tester/contact_set.hpp"

#include <algorithm>

namespace phys_collision {

ConcaveManifold ConcaveManifold::from_contacts(
    std::span<const collision_tasks::sdf_pair_tester::SdfContactCandidate> contacts,
    const collision_tasks::SdfPair& record) {
    ConcaveManifold manifold;
    // Surplus candidates are dropped in input order, not by depth, so the caller's ordering
    // decides which contacts survive.
    manifold.count = std::min(contacts.size(), MAX_CONTACTS);
    for (std::size_t i = 0; i < manifold.count; ++i) {
        const auto& candidate = contacts[i];
        ConcaveContact contact{record.offset, -(record.orientation_a * candidate.normal),
                               record.orientation_a * candidate.point_a, candidate.depth,
                               static_cast<std::uint32_t>(i)};
        manifold.contacts[i] = record.flip != 0 ? collision_tasks::sdf_pair_tester::flip_sdf_contact(contact) : contact;
    }
    return manifold;
}

}  // namespace phys_collision
